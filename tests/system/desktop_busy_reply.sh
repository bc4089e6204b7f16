#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The desktop program on one host and tolvex-cli as the user bob on another,
# over real broadcast: once a saway names the desktop user, every private
# message to it is answered with its busy text, and probes with an away join.
# shellcheck source=tests/system/lib.sh
source "$(dirname "$0")/lib.sh"
skip_unless_root
start_subnet 2

seen=$Work/bob.out
busy='away Source="alpha" destination="bob" Reason="User is busy"'

start bravo --nick bob online >"$seen" 2>"$Work/bob.err"
wait_listening bravo

step "the desktop program starts and joins"
start_desktop alpha
wait_listening alpha
expect_line "$seen" 'join status="0" Source="alpha"'

step "while not away, a private message gets no answer"
cli bravo --nick bob msg alpha "hello" || fail "msg failed"

step "a saway naming it makes it answer every private message with its busy text"
cli bravo raw "saway://alpha" || fail "raw failed"
cli bravo --nick bob msg alpha "are you there?" || fail "msg failed"
expect_line "$seen" "$busy"
cli bravo --nick bob msg ALPHA "still there?" || fail "msg failed"
expect_line "$seen" "$busy" 2

step "and it answers probes as away"
cli bravo raw "probe://" || fail "raw failed"
expect_line "$seen" 'join status="1" Source="alpha"'
[ "$(count_of "$seen" "$busy")" -eq 2 ] || fail "a busy reply before the saway: $(cat "$seen")"
[ ! -s "$Work/bob.err" ] || fail "online wrote to stderr: $(cat "$Work/bob.err")"
echo "PASS"
