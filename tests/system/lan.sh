#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The private subnet itself: hosts with their own name, address and settings
# folder, and nothing left behind after a normal end, a failure or Ctrl-C.
# shellcheck source=tests/system/lib.sh
source "$(dirname "$0")/lib.sh"
skip_unless_root

# left_behind ID: prints what is left of subnet ID (namespaces, interfaces here)
left_behind() {
    ip netns list | grep -- "^tolvex-$1-"
    ip -o link show | grep -- "tv$1"
    ps -eo args | grep -- "^lan-test-$1"
    ls -d "/run/tolvex-lan/$1" 2>/dev/null
    return 0
}

is_clean() { [ -z "$(left_behind "$1")" ]; }

expect_clean() {
    wait_for 5 is_clean "$1" || fail "left behind by subnet $1: $(left_behind "$1")"
}

step "up: hosts with their own name, address, route and settings folder"
start_subnet 3
host=0
for name in alpha bravo charlie; do
    host=$((host + 1))
    seen=$(on_host "$host" sh -c 'hostname; ip -4 -o addr show; ip route show default')
    [ "$(head -n 1 <<<"$seen")" = "$name" ] || fail "host $host is not called $name: $seen"
    grep -q "inet 10.213.0.$host/24 brd 10.213.0.255 " <<<"$seen" ||
        fail "host $host has not the address 10.213.0.$host: $seen"
    grep -qx "default dev tv${LanId}h$host scope link " <<<"$seen" ||
        fail "host $host has no default route through its veth: $seen"
done
[ "$(on_host charlie sh -c 'echo "$LAN_ID $LAN_HOST $LAN_INDEX $LAN_ADDRESS $LAN_HOSTS"')" = \
    "$LanId charlie 3 10.213.0.3 alpha bravo charlie" ] || fail "wrong LAN_ variables"
on_host alpha sh -c 'echo "[Common]" >/etc/tolvex/tolvex.ini' || fail "cannot write settings on alpha"
on_host alpha grep -q Common /etc/tolvex/tolvex.ini || fail "alpha's settings did not stay"
on_host bravo test ! -e /etc/tolvex/tolvex.ini || fail "bravo sees alpha's settings"
[ ! -e /etc/tolvex/tolvex.ini ] || ! grep -q Common /etc/tolvex/tolvex.ini ||
    fail "alpha's settings reached this machine"
on_host bravo sh -c 'exit 7'
[ $? -eq 7 ] || fail "exec does not pass on the command's status"

step "down removes everything"
"$LAN" down "$LanId" || fail "down failed"
expect_clean "$LanId"
LanId=

step "a subnet whose owner ended without down goes with the next up, run or clean"
sleep 60 &
owner=$!
orphan=$("$LAN" up --owner "$owner" 1) || fail "up --owner failed"
kept=$("$LAN" up --owner $$ 1) || fail "up --owner failed"
[ -n "$(left_behind "$orphan")" ] || fail "up removed a subnet whose owner still runs"
kill -KILL "$owner"
wait "$owner" 2>/dev/null
"$LAN" clean 2>"$Work/err" || fail "clean failed: $(cat "$Work/err")"
grep -qx "lan: removed subnet $orphan, left behind by process $owner, which has ended" "$Work/err" ||
    fail "clean said: $(cat "$Work/err")"
expect_clean "$orphan"
[ -n "$(left_behind "$kept")" ] || fail "clean removed a subnet whose owner still runs"
# A run killed outright leaves its subnet, and the commands on it, running.
rm -f "$Work/id.alpha"
"$LAN" run 1 -- bash -c 'echo "$LAN_ID" >"$0.$LAN_HOST"; exec -a "lan-test-$LAN_ID" sleep 60' \
    "$Work/id" >/dev/null &
run=$!
wait_for 10 test -s "$Work/id.alpha" || fail "run did not start its host"
orphan=$(cat "$Work/id.alpha")
kill -KILL "$run"
wait "$run" 2>/dev/null
[ -n "$(left_behind "$orphan")" ] || fail "nothing left by a killed run: the check proves nothing"
LanId=$("$LAN" up --owner $$ 1 2>"$Work/err") || fail "up failed: $(cat "$Work/err")"
expect_clean "$orphan"
[ -n "$(left_behind "$kept")" ] || fail "up removed a subnet whose owner still runs"
"$LAN" down "$kept" && "$LAN" down "$LanId" || fail "down failed"
expect_clean "$kept"
LanId=

step "up N,M: a second segment behind a router, names known across the subnet"
start_subnet 2,2
expected=("alpha 10.213.0.1 10.213.0.254 1 10.213.0.255 10.213.1.255"
          "bravo 10.213.0.2 10.213.0.254 1 10.213.0.255 10.213.1.255"
          "charlie 10.213.1.3 10.213.1.254 2 10.213.1.255 10.213.0.255"
          "delta 10.213.1.4 10.213.1.254 2 10.213.1.255 10.213.0.255")
for line in "${expected[@]}"; do
    read -r name address router segment broadcast other <<<"$line"
    seen=$(on_host "$name" sh -c 'echo "$LAN_HOST $LAN_ADDRESS $LAN_SEGMENT $LAN_BROADCAST $LAN_OTHER_BROADCAST"
        ip -4 -o addr show; ip route show default; getent hosts alpha delta')
    [ "$(head -n 1 <<<"$seen")" = "$name $address $segment $broadcast $other" ] ||
        fail "wrong LAN_ variables on $name: $seen"
    grep -q "inet $address/24 brd $broadcast " <<<"$seen" || fail "$name is not $address: $seen"
    grep -q "^default via $router dev " <<<"$seen" || fail "$name has no route through $router: $seen"
    grep -qx "10.213.0.1 *alpha" <<<"$seen" && grep -qx "10.213.1.4 *delta" <<<"$seen" ||
        fail "$name does not know the subnet's names: $seen"
done
SECONDS=0
on_host alpha getent hosts nowhere.invalid && fail "a name outside the subnet was found"
((SECONDS <= 2)) || fail "looking up a name outside the subnet took ${SECONDS}s"
for setting in ip_forward conf/all/forwarding conf/all/bc_forwarding \
    "conf/tv${LanId}q1/bc_forwarding" "conf/tv${LanId}q2/bc_forwarding"; do
    [ "$(ip netns exec "tolvex-$LanId-router" cat "/proc/sys/net/ipv4/$setting")" = 1 ] ||
        fail "the router does not have $setting"
done
# The router forwards unicast and directed broadcasts, and keeps the limited
# broadcast on its segment: raw datagrams from bash, counted by listen.
start charlie listen >"$Work/charlie.out" 2>&1
charlie=$Started
start delta listen >"$Work/delta.out" 2>&1
delta=$Started
wait_listening charlie
wait_listening delta
on_host alpha bash -c 'printf a >/dev/udp/10.213.1.3/16667 && printf b >/dev/udp/10.213.1.255/16667' ||
    fail "alpha cannot send across the router"
cli alpha raw "public://alpha:limited" || fail "raw failed"
lines_of() { [ "$(wc -l <"$1")" -eq "$2" ]; }
wait_for 10 lines_of "$Work/charlie.out" 2 || fail "charlie heard: $(cat "$Work/charlie.out")"
wait_for 10 lines_of "$Work/delta.out" 1 || fail "delta heard: $(cat "$Work/delta.out")"
sleep 0.5
lines_of "$Work/charlie.out" 2 && lines_of "$Work/delta.out" 1 ||
    fail "a limited broadcast crossed the router: $(cat "$Work/charlie.out" "$Work/delta.out")"
"$LAN" down "$LanId" || fail "down failed"
expect_clean "$LanId"
LanId=

step "run: a normal end"
"$LAN" run 2 -- sh -c 'echo "$LAN_ID" >"$0"; echo "I am $(hostname)"' "$Work/id" >"$Work/run.out"
status=$?
[ "$status" -eq 0 ] || fail "run ended with status $status"
grep -qxF "[alpha] I am alpha" "$Work/run.out" && grep -qxF "[bravo] I am bravo" "$Work/run.out" ||
    fail "run printed: $(cat "$Work/run.out")"
expect_clean "$(cat "$Work/id")"

step "run: every host, started at once, gets the caller's X cookie"
xauth -f "$Work/Xauthority" add :7 MIT-MAGIC-COOKIE-1 0123456789abcdef0123456789abcdef 2>/dev/null ||
    fail "cannot write an X cookie"
DISPLAY=:7 XAUTHORITY=$Work/Xauthority "$LAN" run 8 -- sh -c \
    'xauth -f "$XAUTHORITY" list | grep -c 0123456789abcdef' >"$Work/run.out" 2>&1
status=$?
[ "$status" -eq 0 ] && [ "$(grep -cx '\[[a-z]*\] 1' "$Work/run.out")" -eq 8 ] &&
    [ "$(wc -l <"$Work/run.out")" -eq 8 ] || fail "run with a display printed: $(cat "$Work/run.out")"

step "run: a failing host"
"$LAN" run 3 -- sh -c 'echo "$LAN_ID" >"$0"; [ "$LAN_HOST" = alpha ] || exit "$((LAN_INDEX + 2))"' \
    "$Work/id" >/dev/null
status=$?
[ "$status" -eq 4 ] || fail "run ended with status $status, not that of bravo (4)"
expect_clean "$(cat "$Work/id")"

step "run: Ctrl-C"
rm -f "$Work/id"
set -m # a process group of its own, which Ctrl-C signals as a whole
"$LAN" run 2 -- bash -c 'echo "$LAN_ID" >"$0.$LAN_HOST"; exec -a "lan-test-$LAN_ID" sleep 60' \
    "$Work/id" >/dev/null &
run=$!
set +m
wait_for 10 test -s "$Work/id.bravo" -a -s "$Work/id.alpha" || fail "run did not start its hosts"
id=$(cat "$Work/id.alpha")
[ -n "$(left_behind "$id")" ] || fail "no subnet $id while run runs"
kill -INT -- "-$run"
wait "$run"
status=$?
[ "$status" -eq 130 ] || fail "run ended with status $status after Ctrl-C, not 130"
expect_clean "$id"

step "refusals: wrong usage, no root, a missing tool"
"$LAN" up 0 2>"$Work/err"
[ $? -eq 2 ] && grep -q "between 1 and 26" "$Work/err" || fail "up 0: $(cat "$Work/err")"
"$LAN" up 20,7 2>"$Work/err"
[ $? -eq 2 ] && grep -q "at most 26" "$Work/err" || fail "up 20,7: $(cat "$Work/err")"
"$LAN" run 2,0 -- true 2>"$Work/err"
[ $? -eq 2 ] && grep -q "each segment needs a host" "$Work/err" || fail "run 2,0: $(cat "$Work/err")"
"$LAN" exec 123456 alpha -- true 2>"$Work/err"
[ $? -eq 1 ] && grep -qx "lan: no subnet 123456" "$Work/err" || fail "exec: $(cat "$Work/err")"
"$LAN" up --owner x1 1 2>"$Work/err"
[ $? -eq 2 ] && grep -q "takes a process id" "$Work/err" || fail "up --owner x1: $(cat "$Work/err")"
"$LAN" up --owner 999999999 1 2>"$Work/err"
[ $? -eq 1 ] && grep -qx "lan: no process 999999999 to own the subnet" "$Work/err" ||
    fail "up --owner of no process: $(cat "$Work/err")"
setpriv --reuid=65534 --regid=65534 --clear-groups "$LAN" up 2 2>"$Work/err"
[ $? -eq 3 ] && grep -q "needs root" "$Work/err" || fail "as nobody: $(cat "$Work/err")"
env PATH=/nonexistent /bin/bash "$LAN" up 1 2>"$Work/err"
[ $? -eq 4 ] && grep -q "needs the tool 'ip'" "$Work/err" || fail "without tools: $(cat "$Work/err")"
echo "PASS"
