#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Two segments behind a router that forwards directed broadcasts: alpha and
# bravo on 10.213.0.0/24, charlie and delta on 10.213.1.0/24. Without other
# networks in the settings they do not see each other; with each side listing
# the other (by broadcast address, and one host by its name) they see each
# other's joins, a private message arrives once, board lines arrive, and a web
# share's address is the one the asker reaches across the router. Entries that
# would bring datagrams twice are left out, with the reason on stderr.
# shellcheck source=tests/system/lib.sh
source "$(dirname "$0")/lib.sh"
skip_unless_root
start_subnet 2,2

# after_marker HOST FILE: a board line from delta, on charlie's segment, is
# sent after whatever was sent before; once it is in FILE, anything that was
# going to arrive there is there too.
marker=0
after_marker() {
    marker=$((marker + 1))
    cli "$1" say "marker $marker" || fail "say failed on $1"
    expect_text "$2" "PrivMessage=\"marker $marker\""
}

step "without other networks the router keeps the segments apart"
start alpha online >"$Work/alpha.out" 2>"$Work/alpha.err"
alpha=$Started
start charlie online >"$Work/charlie.out" 2>"$Work/charlie.err"
charlie=$Started
wait_listening alpha
wait_listening charlie
[ "$(cli bravo who --seconds 0.5)" = $'alpha\tonline' ] || fail "bravo sees more than alpha"
[ "$(cli delta who --seconds 0.5)" = $'charlie\tonline' ] || fail "delta sees more than charlie"
cli bravo say "anyone over there?" || fail "say failed"
after_marker delta "$Work/charlie.out"
if contains "$Work/charlie.out" "anyone over there?"; then fail "a broadcast crossed the router"; fi
stop "$alpha"
stop "$charlie"

step "each side lists the other: by broadcast address, and alpha by its name"
other_networks alpha 10.213.1.255
other_networks bravo 10.213.1.255
other_networks charlie 10.213.0.255
other_networks delta alpha
start alpha online >"$Work/alpha.out" 2>"$Work/alpha.err"
alpha=$Started
wait_listening alpha
start charlie online >"$Work/charlie.out" 2>"$Work/charlie.err"
charlie=$Started
expect_line "$Work/alpha.out" 'join status="0" Source="charlie"'
[ "$(cli bravo who --seconds 1)" = $'alpha\tonline\ncharlie\tonline' ] ||
    fail "bravo does not see alpha and charlie"
[ "$(cli delta who --seconds 1)" = $'alpha\tonline\ncharlie\tonline' ] ||
    fail "delta, listing alpha by name, does not see alpha and charlie"

step "a private message across the router arrives once, and once on the sender's segment"
cli bravo msg charlie "across the router" || fail "msg failed"
privmsg='privmsg Source="bravo" Destination="charlie" content="across the router"'
expect_line "$Work/charlie.out" "$privmsg"
after_marker delta "$Work/charlie.out"
after_marker delta "$Work/alpha.out"
[ "$(count_of "$Work/charlie.out" "$privmsg")" -eq 1 ] || fail "charlie got it more than once"
[ "$(count_of "$Work/alpha.out" "$privmsg")" -eq 1 ] || fail "alpha got it more than once"

step "board lines both ways"
cli charlie say "from segment two" || fail "say failed"
expect_line "$Work/alpha.out" 'public Source="charlie" PrivMessage="from segment two"'
cli alpha say "from segment one" || fail "say failed"
expect_line "$Work/charlie.out" 'public Source="alpha" PrivMessage="from segment one"'
after_marker delta "$Work/alpha.out"
[ "$(count_of "$Work/alpha.out" 'public Source="charlie" PrivMessage="from segment two"')" -eq 1 ] ||
    fail "a board line arrived twice"

step "entries that would bring datagrams twice are left out, with the reason"
cli bravo --network 10.213.0.255 --network 10.213.1.7 --network nowhere.invalid \
    say "said once" 2>"$Work/bravo.err" || fail "say with refused entries failed"
said_once='public Source="bravo" PrivMessage="said once"'
expect_line "$Work/alpha.out" "$said_once"
expect_line "$Work/charlie.out" "$said_once"
after_marker delta "$Work/alpha.out"
after_marker delta "$Work/charlie.out"
[ "$(count_of "$Work/alpha.out" "$said_once")" -eq 1 ] || fail "alpha got it twice"
[ "$(count_of "$Work/charlie.out" "$said_once")" -eq 1 ] || fail "charlie got it twice"
cat "$Work/bravo.err"
grep -qxF "tolvex-cli: other network 10.213.0.255: left out: it lies in this computer's own network 10.213.0.0/24, where every broadcast arrives anyway: its copies would get every datagram twice" "$Work/bravo.err" ||
    fail "the own network's broadcast address was not refused"
grep -qxF "tolvex-cli: other network 10.213.1.7: left out: it lies in the network 10.213.1.0/24, whose broadcast address 10.213.1.255 is listed: its copies would get every datagram twice" "$Work/bravo.err" ||
    fail "a host in a listed network was not refused"
grep -qE '^tolvex-cli: other network nowhere\.invalid: it cannot be resolved \(.+\); it is looked up again every 3 minutes$' "$Work/bravo.err" ||
    fail "the name that cannot be resolved was not reported"
[ "$(wc -l <"$Work/bravo.err")" -eq 3 ] || fail "more was said than the three entries"

step "a settings entry that lies in the own network is refused there too"
other_networks delta "10.213.1.255, alpha"
cli delta say "from delta" 2>"$Work/delta.err" || fail "say failed"
grep -qF "tolvex-cli: other network 10.213.1.255: left out: it lies in this computer's own network 10.213.1.0/24" "$Work/delta.err" ||
    fail "delta's own network was not refused: $(cat "$Work/delta.err")"
expect_line "$Work/alpha.out" 'public Source="delta" PrivMessage="from delta"'
after_marker delta "$Work/charlie.out"
[ "$(count_of "$Work/charlie.out" 'public Source="delta" PrivMessage="from delta"')" -eq 1 ] ||
    fail "charlie got delta's line twice"
other_networks delta alpha

step "a web share's address is the one the asker reaches across the router"
stop "$charlie"
# charlie has a second network, and its own name stands for the address there:
# the first address of the host is not the one that alpha's segment reaches.
on_host charlie sh -c 'ip link add extra type veth peer name extra-end &&
    ip addr add 10.213.99.3/24 dev extra && ip link set extra-end up && ip link set extra up' ||
    fail "cannot give charlie a second network"
printf '127.0.0.1\tlocalhost\n10.213.99.3\tcharlie\n' >"$Work/charlie-hosts"
on_host charlie mount --bind "$Work/charlie-hosts" /etc/hosts || fail "cannot change charlie's hosts"
[ "$(on_host charlie getent ahostsv4 charlie | head -n 1)" = "10.213.99.3     STREAM charlie" ] ||
    fail "charlie's name does not stand for its second address"
share=$Work/share
mkdir -p "$share" && echo "shared across the router" >"$share/note.txt" && chmod -R a+rX "$share"
start charlie online --share "$share" --port 8080 >"$Work/charlie.out" 2>"$Work/charlie.err"
charlie=$Started
charlie_serving() { [ -n "$(on_host charlie ss -Hltn 'sport = :8080')" ]; }
wait_for 10 charlie_serving || fail "charlie does not serve: $(cat "$Work/charlie.err")"
# First from charlie's own segment (which also gives charlie's resolver time
# to answer for its name), then from across the router.
cli delta raw "http://dan:charlie" || fail "raw failed"
expect_line "$Work/alpha.out" 'https source="charlie" Destination="dan" address="http://10.213.1.3:8080/"'
cli bravo raw "http://bob:charlie" || fail "raw failed"
expect_line "$Work/alpha.out" 'https source="charlie" Destination="bob" address="http://10.213.1.3:8080/"'
[ "$(on_host alpha curl -sf --max-time 10 http://10.213.1.3:8080/note.txt)" = \
    "shared across the router" ] || fail "alpha cannot open the address from its segment"

stop "$alpha"
stop "$charlie"
for host in alpha charlie; do
    [ ! -s "$Work/$host.err" ] || fail "$host wrote to stderr: $(cat "$Work/$host.err")"
done
echo "PASS"
