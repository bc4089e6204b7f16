#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Only one program per computer listens on port 16667. A second listen, who or
# online fails with one clear line and status 1, the first keeps receiving, and
# the sending commands work beside it.
# shellcheck source=tests/system/lib.sh
source "$(dirname "$0")/lib.sh"
skip_unless_root
start_subnet 2

start alpha listen >"$Work/first.out" 2>"$Work/first.err"
wait_listening alpha

held="tolvex-cli: cannot listen on UDP port 16667: another copy of Tolvex on this computer holds it"
for command in "listen" "listen --json --seconds 5" "who --seconds 0.2" "online --seconds 5"; do
    step "a second $command"
    # shellcheck disable=SC2086 # the command's words
    cli alpha $command >"$Work/second.out" 2>"$Work/second.err"
    status=$?
    [ "$status" -eq 1 ] || fail "a second $command ended with status $status, not 1"
    [ "$(cat "$Work/second.err")" = "$held" ] ||
        fail "a second $command said: $(cat "$Work/second.err")"
    [ ! -s "$Work/second.out" ] || fail "a second $command printed: $(cat "$Work/second.out")"
done

step "the first one still receives, from the other host and from its own"
cli bravo say "still there?" || fail "say on bravo failed"
expect_line "$Work/first.out" 'public Source="bravo" PrivMessage="still there?"'
cli alpha msg bravo 'yes: "here"' || fail "msg beside the listener failed"
expect_line "$Work/first.out" 'privmsg Source="alpha" Destination="bravo" content="yes: \"here\""'
[ ! -s "$Work/first.err" ] || fail "the first listen wrote to stderr: $(cat "$Work/first.err")"
echo "PASS"
