#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Both programs live through a storm of hostile traffic (a small part of the
# one bench/flood sends): forged joins and senders, datagrams of the largest
# size, busy replies and errors, malformed datagrams of every kind. Afterwards
# they still run, answer `who` from another host, and end cleanly on SIGTERM.
# Only liveness is asserted here; bench/flood measures the cost.
#
# Called with tolvex-cli, the desktop program and tolvex-flood.
# shellcheck source=tests/system/lib.sh
source "$(dirname "$0")/lib.sh"
FLOOD=${3:?the path of tolvex-flood}
skip_unless_root
start_subnet 3

# who_sees NICK...: `who` on charlie lists every one of them (tried for a
# while: a program may still be working through the storm).
who_lists() {
    local seen
    seen=$(cli charlie who --seconds 0.5 | cut -f1) || return 1
    for nick in "$@"; do
        grep -qxF -- "$nick" <<<"$seen" || return 1
    done
}
who_sees() {
    wait_for 60 who_lists "$@" || fail "who on charlie does not list: $*"
}

step "the desktop program on alpha and tolvex-cli online on bravo come up"
start_desktop alpha
desktop=$Started
start bravo online >"$Work/bravo.out" 2>&1
online=$Started
wait_listening alpha
wait_listening bravo
who_sees alpha bravo

step "charlie floods both"
on_host charlie "$FLOOD" send --to alpha --to bravo --scale 0.05 ||
    fail "the storm could not be sent"

step "both still run and answer who from charlie"
kill -0 "$desktop" 2>/dev/null || fail "the desktop program ended during the storm"
kill -0 "$online" 2>/dev/null || fail "tolvex-cli online ended during the storm"
who_sees alpha bravo

step "both end cleanly on SIGTERM"
kill -TERM "$desktop" "$online"
wait_for 20 process_ended "$desktop" || fail "the desktop program did not end on SIGTERM"
wait_for 20 process_ended "$online" || fail "tolvex-cli online did not end on SIGTERM"
wait "$desktop" || fail "the desktop program ended with status $?: $(tail -n 20 "$Work/alpha-desktop.log")"
wait "$online" || fail "tolvex-cli online ended with status $?: $(tail -n 20 "$Work/bravo.out")"
echo "PASS"
