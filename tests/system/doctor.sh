#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# `doctor` in the situations a user meets: alone on the network, with a peer,
# with the port held by another copy on the same computer, with a firewall
# rule that drops the port, without a route for broadcasts, with a peer that
# uses the same nickname, and with the nickname and the web share's port in
# the settings.
# shellcheck source=tests/system/lib.sh
source "$(dirname "$0")/lib.sh"
skip_unless_root
command -v nft >/dev/null || {
    echo "SKIP: nft is missing (Debian package nftables, which scripts/setup installs)"
    exit "$SkipStatus"
}
start_subnet 2

report=$Work/report

# doctor EXPECTED_STATUS [ARGUMENT...]: runs doctor on alpha, its report in
# $report, and checks its exit status.
doctor() {
    local expected=$1 status=0
    shift
    cli alpha doctor --seconds 1 "$@" >"$report" 2>"$Work/doctor.err" || status=$?
    echo "--- doctor on alpha (status $status):"
    cat "$report"
    [ "$status" -eq "$expected" ] || fail "doctor ended with status $status, not $expected"
    [ ! -s "$Work/doctor.err" ] || fail "doctor wrote to stderr: $(cat "$Work/doctor.err")"
}

# says LINE: the report has exactly this line.
says() { grep -qxF -- "$1" "$report" || fail "the report lacks the line: $1"; }

# says_like REGEX: a line of the report matches.
says_like() { grep -qE -- "$1" "$report" || fail "no line of the report matches: $1"; }

step "alone: nobody answering is no failure"
doctor 0
says 'ok       computer name: "alpha"'
says 'ok       nickname: "alpha" (the computer name; there is no settings file /etc/tolvex/tolvex.ini)'
says_like '^ok       interfaces: [^ ]+ 10\.213\.0\.1/24 broadcast 10\.213\.0\.255$'
says_like '^ok       broadcast route: broadcasts to 255\.255\.255\.255 leave through [^ ]+ \(10\.213\.0\.1/24\)$'
says 'ok       UDP port: UDP port 16667 is free: no other program on this computer listens on it'
says 'ok       own broadcast: the probe sent to 255.255.255.255 came back through the listener'
says 'unknown  answers: nobody answered within 1 second: either no other copy of Tolvex is online on this network, or their answers do not reach this computer'
says_like '^ok       firewall: nftables( and iptables)?: no rule drops UDP port 16667$'
says 'ok       web share port: no web share port in the settings; nothing to check'
says 'No problem found; 1 check could not tell.'

step "with a peer online on bravo"
start bravo online >"$Work/bravo.out" 2>&1
bravo=$Started
wait_listening bravo
doctor 0
says 'ok       answers: 1 peer answered within 1 second: "bravo" (online)'
says 'No problem found.'
doctor 0 --json
[ "$(wc -l <"$report")" -eq 1 ] || fail "--json printed more than one line"
grep -qF '"name":"answers","peers":[{"nick":"bravo","state":"online"}],"verdict":"ok"' "$report" ||
    fail "the JSON report does not list bravo"
grep -qF '"problems":0}' "$report" || fail "the JSON report counts problems"

step "the port held by another copy on the same computer"
start alpha listen >"$Work/listen.out" 2>&1
listener=$Started
wait_listening alpha
doctor 1
says "problem  UDP port: another copy of Tolvex holds UDP port 16667: tolvex-cli (pid $listener)"
says 'unknown  own broadcast: not checked: without UDP port 16667 doctor cannot hear its own probe'
says 'unknown  answers: not checked: no probe was sent'
kill -TERM "$listener"
wait "$listener"

step "a firewall rule on alpha drops the port"
on_host alpha nft -f - <<'RULES' || fail "nft refused the rules"
table inet doctor_test {
    chain input {
        type filter hook input priority 0; policy accept;
        udp dport 16667 counter drop
    }
}
RULES
doctor 1
says_like '^problem  firewall: nftables: the rule "udp dport 16667 counter packets [0-9]+ bytes [0-9]+ drop \(handle [0-9]+\)" in chain inet doctor_test input drops incoming datagrams to UDP port 16667$'
says '         hint: let the port through: sudo nft insert rule inet doctor_test input udp dport 16667 accept (with ufw: sudo ufw allow 16667/udp; with firewalld: sudo firewall-cmd --add-port=16667/udp)'
says 'problem  own broadcast: the probe sent to 255.255.255.255 did not come back within 1 second: this computer does not receive broadcasts on UDP port 16667'
says_like '^unknown  answers: nobody answered'

step "the firewall drops by its policy"
on_host alpha nft flush ruleset
on_host alpha nft -f - <<'RULES' || fail "nft refused the rules"
table inet doctor_test {
    chain input {
        type filter hook input priority 0; policy drop;
        iifname "lo" accept
        ct state established,related accept
        tcp dport 22 accept
    }
}
RULES
doctor 1
says 'problem  firewall: nftables: the policy of chain inet doctor_test input drops incoming datagrams to UDP port 16667, and no rule accepts them'
on_host alpha nft add rule inet doctor_test input udp dport 16667 accept
doctor 0
says_like '^ok       firewall: nftables( and iptables)?: no rule drops UDP port 16667$'
says 'ok       answers: 1 peer answered within 1 second: "bravo" (online)'
on_host alpha nft flush ruleset

step "no route for broadcasts"
on_host alpha ip route del default
doctor 1
says_like '^problem  broadcast route: there is no route for broadcasts to 255\.255\.255\.255 \(Network is unreachable\): Tolvex cannot send anything$'
says_like '^         hint: connect to a network that gives this computer a default route, or give broadcasts a way out: sudo ip route add 255\.255\.255\.255/32 dev [^ ]+$'
says_like '^problem  own broadcast: the probe could not be sent: .*Network is unreachable'
# The hint, followed, mends it.
device=$(sed -nE 's/.* dev ([^ ]+)$/\1/p' "$report")
on_host alpha ip route add 255.255.255.255/32 dev "$device"
doctor 0
says_like "^ok       broadcast route: broadcasts to 255\.255\.255\.255 leave through $device "

step "a peer that uses this computer's nickname"
kill -TERM "$bravo"
wait "$bravo"
start bravo --nick Alpha online >"$Work/bravo.out" 2>&1
bravo=$Started
wait_listening bravo
doctor 1
says 'problem  answers: 1 peer answered within 1 second: "Alpha" (online); another computer answers with this computer'"'"'s nickname "alpha", so every peer list shows the two as one'

step "the web share's port in the settings"
on_host alpha sh -c 'printf "[Common]\nNickname=ann\nPort=80\n" >/etc/tolvex/tolvex.ini'
doctor 1
says 'ok       nickname: "ann" (from /etc/tolvex/tolvex.ini)'
says 'problem  web share port: the web share'"'"'s TCP port 80 is below 1024: only root may listen there, and Tolvex runs with the rights of its user'
on_host alpha sh -c 'printf "[Common]\nNickname=ann\nPort=8080\n" >/etc/tolvex/tolvex.ini'
doctor 0
says "ok       web share port: the web share's TCP port 8080 can be listened on"

step "a nickname that peers would cut, and port 0, in the settings"
on_host alpha sh -c 'printf "[Common]\nNickname=a+b\nPort=0\n" >/etc/tolvex/tolvex.ini'
doctor 1
says "problem  nickname: the nickname \"a+b\" (from /etc/tolvex/tolvex.ini) holds '+', where peers would cut every message: they would see another name, and private messages would go astray, so Tolvex uses the computer name \"alpha\" instead"
says "         hint: choose a nickname without ':' and '+' in the options dialog (Handle) and press Ok"
says "problem  web share port: the web share's port in the settings: \"0\" is not a port number (a whole number from 1 to 65535, such as 8080)"
echo "PASS"
