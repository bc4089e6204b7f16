#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# `online` as a peer sees it: its join, its busy replies while away, its quit
# when stopped (SIGTERM, Ctrl-C, --seconds) or killed from the network, and
# none on a hang-up that nohup ignores.
# shellcheck source=tests/system/lib.sh
source "$(dirname "$0")/lib.sh"
skip_unless_root
start_subnet 2

start bravo listen >"$Work/bravo.out" 2>"$Work/bravo.err"
wait_listening bravo
seen=$Work/bravo.out
quit='quit Source="alpha"'
busy='away Source="alpha" destination="bravo" Reason="User is busy"'

step "joins on start and prints what it receives"
start alpha online >"$Work/alpha.out" 2>"$Work/alpha.err"
alpha=$Started
expect_line "$seen" 'join status="0" Source="alpha"'
cli bravo say "hello: all + you" || fail "say failed"
expect_line "$Work/alpha.out" 'public Source="bravo" PrivMessage="hello: all + you"'

step "a saway naming it makes it answer private messages with the busy text"
cli bravo msg alpha "before" || fail "msg failed"
cli bravo raw "saway://alpha" || fail "raw failed"
cli bravo msg ALPHA "are you there?" || fail "msg failed"
expect_line "$seen" "$busy"
expect_line "$Work/alpha.out" 'privmsg Source="bravo" Destination="ALPHA" content="are you there?"'
[ "$(count_of "$seen" "$busy")" -eq 1 ] || fail "a busy reply while not away"

step "SIGTERM sends the quit"
kill -TERM "$alpha"
wait "$alpha" || fail "online ended with status $? after SIGTERM"
expect_line "$seen" "$quit"
[ ! -s "$Work/alpha.err" ] || fail "online wrote to stderr: $(cat "$Work/alpha.err")"

step "away from the start, with its own busy text"
start alpha online --away --busy "at lunch: back at 2" >"$Work/alpha.out" 2>"$Work/alpha.err"
alpha=$Started
expect_line "$seen" 'join status="1" Source="alpha"'
cli bravo msg alpha "lunch?" || fail "msg failed"
expect_line "$seen" 'away Source="alpha" destination="bravo" Reason="at lunch: back at 2"'

step "a kill naming it: quit and status 0"
cli bravo raw "kill://alpha" || fail "raw failed"
wait_for 10 process_ended "$alpha" || fail "online did not end on a kill"
wait "$alpha" || fail "online ended with status $? after a kill"
expect_line "$seen" "$quit" 2
[ "$(cat "$Work/alpha.err")" = "tolvex-cli: Killed: You have been terminated from the network." ] ||
    fail "online said on a kill: $(cat "$Work/alpha.err")"

step "Ctrl-C sends the quit"
# Started as a terminal starts a program, in a process group of its own: a
# script's background jobs ignore Ctrl-C, and online leaves that as it is.
set -m
start alpha online >"$Work/alpha.out" 2>"$Work/alpha.err"
alpha=$Started
set +m
expect_line "$seen" 'join status="0" Source="alpha"' 2
kill -INT "$alpha"
wait "$alpha" || fail "online ended with status $? after SIGINT"
expect_line "$seen" "$quit" 3

step "a hang-up ignored from the start (nohup) leaves it online"
"$LAN" exec "$LanId" alpha -- nohup "$CLI" online >"$Work/alpha.out" 2>"$Work/alpha.err" &
alpha=$!
expect_line "$seen" 'join status="0" Source="alpha"' 3
kill -HUP "$alpha"
cli bravo raw "probe://" || fail "raw failed"
expect_line "$seen" 'join status="0" Source="alpha"' 4
process_ended "$alpha" && fail "online ended on a hang-up that nohup ignores"
[ "$(count_of "$seen" "$quit")" -eq 3 ] || fail "online said goodbye on an ignored hang-up"
kill -TERM "$alpha"
wait "$alpha" || fail "online ended with status $? after SIGTERM"
expect_line "$seen" "$quit" 4

step "--seconds ends it with its quit"
cli alpha online --seconds 0.5 >"$Work/alpha.out" 2>"$Work/alpha.err" || fail "online --seconds failed"
expect_line "$seen" "$quit" 5
[ ! -s "$Work/bravo.err" ] || fail "listen wrote to stderr: $(cat "$Work/bravo.err")"
echo "PASS"
