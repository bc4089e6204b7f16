#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The desktop program on host alpha, seen from bravo with tolvex-cli: it
# answers probes (under the computer name when the stored nickname holds "+"), takes an away announcement for its own nickname, obeys a kill
# only for its exact nickname, and a second copy on alpha leaves the first
# answering.
# shellcheck source=tests/system/lib.sh
source "$(dirname "$0")/lib.sh"
skip_unless_root
start_subnet 2

# who_sees EXPECTED: `who` on bravo prints exactly EXPECTED (tried for a while:
# the program may still be starting).
who_prints() { [ "$(cli bravo who --seconds 0.5)" = "$1" ]; }
who_sees() {
    wait_for 15 who_prints "$1" || fail "who printed [$(cli bravo who --seconds 0.5)], not [$1]"
}

step "the desktop program starts on alpha and answers, under the computer name"
# A stored nickname that peers would cut at its "+" gives way to the
# computer name.
on_host alpha sh -c 'printf "[Common]\nNickname=a+b\n" >/etc/tolvex/tolvex.ini'
start_desktop alpha
desktop=$Started
wait_listening alpha
who_sees $'alpha\tonline'

step "a second copy on alpha keeps running; the first keeps answering"
start_desktop alpha
second=$Started
sleep 1
kill -0 "$second" 2>/dev/null || fail "the second copy ended"
who_sees $'alpha\tonline'
kill -TERM "$second"

step "an away announcement for its nickname makes it answer as away"
start bravo listen >"$Work/bravo-listen.out" 2>&1
listener=$Started
wait_listening bravo
cli bravo raw saway://alpha || fail "raw failed"
# who needs the port that the listener holds: stop the listener first
kill -TERM "$listener"
wait "$listener"
who_sees $'alpha\taway'

step "a kill for another letter case leaves it online"
start bravo listen >"$Work/bravo-listen.out" 2>&1
listener=$Started
wait_listening bravo
cli bravo raw kill://ALPHA || fail "raw failed"
cli bravo raw probe:// || fail "raw failed"
# Datagrams are handled in order: once the answer to the probe is here, so
# would be a goodbye for the kill.
expect_line "$Work/bravo-listen.out" 'join status="1" Source="alpha"'
! contains "$Work/bravo-listen.out" 'quit Source="alpha"' ||
    fail "the desktop program said goodbye on kill://ALPHA"

step "a kill for its nickname makes it say goodbye"
cli bravo raw kill://alpha || fail "raw failed"
expect_line "$Work/bravo-listen.out" 'quit Source="alpha"'
kill -TERM "$listener"

step "stopped by SIGTERM, it says goodbye too"
kill -TERM "$desktop" # it still shows the "Killed" box
wait_for 10 process_ended "$desktop" || fail "the killed program did not end on SIGTERM"
start_desktop alpha
desktop=$Started
wait_listening alpha
start bravo listen >"$Work/bravo-listen.out" 2>&1
listener=$Started
wait_listening bravo
kill -TERM "$desktop"
wait_for 10 process_ended "$desktop" || fail "the desktop program did not end on SIGTERM"
expect_line "$Work/bravo-listen.out" 'quit Source="alpha"'
echo "PASS"
