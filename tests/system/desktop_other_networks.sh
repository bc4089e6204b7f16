#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The desktop program across a router: alpha (the desktop program) and bravo
# on 10.213.0.0/24, charlie (tolvex-cli online) and delta on 10.213.1.0/24,
# behind a router that forwards directed broadcasts. Without other networks
# in alpha's settings file the segments stay apart; with each side listing the
# other, alpha and charlie see each other's joins, once each, and delta's `who`
# finds alpha. An entry in alpha's own network is left out, said on its
# standard error.
# shellcheck source=tests/system/lib.sh
source "$(dirname "$0")/lib.sh"
skip_unless_root
start_subnet 2,2

# settings HOST ENTRIES: the settings file of HOST lists these other networks.
settings() {
    on_host "$1" sh -c 'printf "[Common]\nOtherNetworks=%s\n" "$1" >/etc/tolvex/tolvex.ini' \
        settings "$2" || fail "cannot write the settings of $1"
}

# stop PID: ends a program with SIGTERM and waits for it to end.
stop() {
    kill -TERM "$1"
    wait_for 10 process_ended "$1" || fail "$1 did not end on SIGTERM"
}

delta_prints() { [ "$(cli delta who --seconds 0.5)" = "$1" ]; }
delta_sees() {
    wait_for 15 delta_prints "$1" ||
        fail "who on delta printed [$(cli delta who --seconds 0.5)], not [$1]"
}

step "without other networks the router keeps the desktop program to its segment"
settings charlie 10.213.0.255
start charlie online >"$Work/charlie.out" 2>"$Work/charlie.err"
charlie=$Started
wait_listening charlie
start_desktop alpha
alpha=$Started
wait_listening alpha
[ "$(cli bravo who --seconds 1)" = $'alpha\tonline' ] || fail "bravo does not see alpha alone"
# charlie's join reaches alpha's segment, alpha's answers do not reach charlie.
delta_sees $'charlie\tonline'
! contains "$Work/charlie.out" 'Source="alpha"' || fail "alpha's datagrams crossed the router"
stop "$alpha"
stop "$charlie"

step "alpha lists charlie's network (and its own, which it leaves out)"
settings alpha "10.213.1.255, 10.213.0.255"
start charlie online >"$Work/charlie2.out" 2>"$Work/charlie2.err"
charlie=$Started
wait_listening charlie
start_desktop alpha
alpha=$Started
wait_listening alpha
# alpha's first probe reaches charlie, and alpha's own answer to it too.
expect_line "$Work/charlie2.out" 'probe Source=""'
expect_line "$Work/charlie2.out" 'join status="0" Source="alpha"'
delta_sees $'alpha\tonline\ncharlie\tonline'
[ "$(cli bravo who --seconds 1)" = $'alpha\tonline\ncharlie\tonline' ] ||
    fail "bravo, on alpha's segment, does not see charlie"
grep -qF "tolvex: other network 10.213.0.255: left out: it lies in this computer's own network 10.213.0.0/24" \
    "$Work/alpha-desktop.log" || fail "alpha's own network was not refused: $(cat "$Work/alpha-desktop.log")"

step "a goodbye from the desktop program crosses the router"
stop "$alpha"
expect_line "$Work/charlie2.out" 'quit Source="alpha"'
sleep 0.5
[ "$(count_of "$Work/charlie2.out" 'quit Source="alpha"')" -eq 1 ] || fail "the goodbye arrived twice"
stop "$charlie"
echo "PASS"
