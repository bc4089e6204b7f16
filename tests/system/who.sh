#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# `who` on one host lists the `online` presences on the others, online or away.
# shellcheck source=tests/system/lib.sh
source "$(dirname "$0")/lib.sh"
skip_unless_root
start_subnet 3

# who_sees EXPECTED: `who` on bravo prints exactly EXPECTED.
who_sees() {
    local seen
    seen=$(cli bravo who --seconds 0.5) || fail "who failed"
    [ "$seen" = "$1" ] || fail "who printed [$seen], not [$1]"
}

step "nobody there"
who_sees ""

step "an online peer"
start alpha online >"$Work/alpha.out" 2>&1
alpha=$Started
wait_listening alpha
who_sees $'alpha\tonline'

step "an away peer with a nickname of its own, sorted before alpha"
start charlie --nick 'Zoë Lee' online --away >"$Work/charlie.out" 2>&1
wait_listening charlie
who_sees $'Zoë Lee\taway\nalpha\tonline'

step "gone after its quit"
kill -TERM "$alpha"
wait "$alpha" || fail "online ended with status $?"
who_sees $'Zoë Lee\taway'

step "away from the start"
start alpha online --away >"$Work/alpha.out" 2>&1
wait_listening alpha
who_sees $'Zoë Lee\taway\nalpha\taway'
echo "PASS"
