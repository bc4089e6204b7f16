#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The desktop program across a router: alpha (the desktop program) and bravo
# on 10.213.0.0/24, charlie (tolvex-cli online) and delta on 10.213.1.0/24,
# behind a router that forwards directed broadcasts. Without other networks
# in alpha's settings file the segments stay apart; with each side listing the
# other, alpha's probe and join reach charlie, a `who` from charlie's segment
# that asks alpha's network gets alpha's answer back, and alpha's goodbye
# arrives once. An entry in alpha's own network is left out, said on its
# standard error.
# shellcheck source=tests/system/lib.sh
source "$(dirname "$0")/lib.sh"
skip_unless_root
start_subnet 2,2

# delta_sees EXPECTED [OPTION...]: `who` on delta prints exactly EXPECTED (tried
# a few times: the program may still be starting).
delta_prints() {
    local expected=$1
    shift
    [ "$(cli delta "$@" who --seconds 0.5)" = "$expected" ]
}
delta_sees() {
    wait_for 5 delta_prints "$@" ||
        fail "who on delta printed [$(cli delta "${@:2}" who --seconds 0.5)], not [$1]"
}

step "without other networks the router keeps the desktop program to its segment"
other_networks charlie 10.213.0.255
start charlie online >"$Work/charlie.out" 2>"$Work/charlie.err"
charlie=$Started
wait_listening charlie
start_desktop alpha
alpha=$Started
wait_listening alpha
[ "$(cli bravo who --seconds 1)" = $'alpha\tonline' ] || fail "bravo does not see alpha alone"
# Asked from charlie's segment, alpha answers on its own segment only.
delta_sees $'charlie\tonline' --network 10.213.0.255
! contains "$Work/charlie.out" 'Source="alpha"' || fail "alpha's datagrams crossed the router"
stop "$alpha"
stop "$charlie"

step "alpha lists charlie's network (and its own, which it leaves out)"
other_networks alpha "10.213.1.255, 10.213.0.255"
start charlie online >"$Work/charlie2.out" 2>"$Work/charlie2.err"
charlie=$Started
wait_listening charlie
start_desktop alpha
alpha=$Started
wait_listening alpha
# alpha's first probe reaches charlie, and alpha's own answer to it too.
expect_line "$Work/charlie2.out" 'probe Source=""'
expect_line "$Work/charlie2.out" 'join status="0" Source="alpha"'
# A probe from charlie's segment that reaches alpha gets alpha's answer back
# across the router.
delta_sees $'alpha\tonline\ncharlie\tonline' --network 10.213.0.255
grep -qF "tolvex: other network 10.213.0.255: left out: it lies in this computer's own network 10.213.0.0/24" \
    "$Work/alpha-desktop.log" || fail "alpha's own network was not refused: $(cat "$Work/alpha-desktop.log")"

step "a goodbye from the desktop program crosses the router"
stop "$alpha"
expect_line "$Work/charlie2.out" 'quit Source="alpha"'
sleep 0.5
[ "$(count_of "$Work/charlie2.out" 'quit Source="alpha"')" -eq 1 ] || fail "the goodbye arrived twice"
stop "$charlie"
echo "PASS"
