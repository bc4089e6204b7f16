# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
#
# Shared by the system tests: a private subnet from `lan`, the real binaries on
# its hosts, and bounded waits. Sourced, not run. Every test is called with the
# path of tolvex-cli as its first argument.
set -uo pipefail

readonly SystemDir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly LAN=$SystemDir/lan
readonly SkipStatus=77
CLI=${1:?the path of tolvex-cli}
# The desktop program, for the tests that run it (on the offscreen platform).
TOLVEX=${2:-}
LanId=
Work=$(mktemp -d)

# Network namespaces need root, and root of a user namespace is not enough.
skip_unless_root() {
    local inside outside count
    read -r inside outside count </proc/self/uid_map
    if [ "$EUID" -ne 0 ] || [ "$inside $outside $count" != "0 0 4294967295" ]; then
        echo "SKIP: system tests need root to create network namespaces (run scripts/test as root)"
        exit "$SkipStatus"
    fi
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

step() { echo "-- $* (at ${SECONDS}s)"; }

cleanup() {
    local status=$?
    # `lan down` stops whatever still runs on the hosts.
    [ -n "$LanId" ] && "$LAN" down "$LanId"
    rm -rf "$Work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start_subnet() {
    LanId=$("$LAN" up --owner $$ "$1") || fail "cannot create a subnet of $1 hosts"
}

on_host() {
    local host=$1
    shift
    "$LAN" exec "$LanId" "$host" -- "$@"
}

cli() {
    local host=$1
    shift
    on_host "$host" "$CLI" "$@"
}

# start HOST ARGUMENT...: starts tolvex-cli on HOST in the background, with the
# caller's redirections; its pid (lan exec becomes the program) in $Started.
start() {
    local host=$1
    shift
    "$LAN" exec "$LanId" "$host" -- "$CLI" "$@" &
    # shellcheck disable=SC2034 # read by the tests
    Started=$!
}

# start_desktop HOST: starts the desktop program on HOST in the background, its
# output in $Work/HOST-desktop.log; its pid in $Started.
start_desktop() {
    local host=$1
    [ -n "$TOLVEX" ] || fail "the desktop program's path was not given"
    "$LAN" exec "$LanId" "$host" -- env QT_QPA_PLATFORM=offscreen "$TOLVEX" \
        >>"$Work/$host-desktop.log" 2>&1 &
    # shellcheck disable=SC2034 # read by the tests
    Started=$!
}

# wait_for SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds;
# fails when the time is up.
wait_for() {
    local tries=$(($1 * 20))
    shift
    while ! "$@"; do
        ((tries-- > 0)) || return 1
        sleep 0.05
    done
}

port_bound() { [ -n "$(on_host "$1" ss -Hlun 'sport = :16667')" ]; }

wait_listening() {
    wait_for 10 port_bound "$1" || fail "nothing listens on port 16667 on $1"
}

# other_networks HOST ENTRIES: HOST's settings file lists ENTRIES as other
# networks, and nothing else.
other_networks() {
    on_host "$1" sh -c 'printf "[Common]\nOtherNetworks=%s\n" "$1" >/etc/tolvex/tolvex.ini' \
        settings "$2" || fail "cannot write the settings of $1"
}

# stop PID: ends a program started by start or start_desktop with SIGTERM,
# waits for it and fails unless it ended well.
stop() {
    kill -TERM "$1"
    wait_for 10 process_ended "$1" || fail "$1 did not end on SIGTERM"
    wait "$1" || fail "$1 ended with status $?"
}

# contains FILE TEXT: a line of FILE holds TEXT
contains() { grep -qF -- "$2" "$1"; }

# count_of FILE LINE: how many lines of FILE are exactly LINE
count_of() { grep -cxF -- "$2" "$1"; }

at_least() { [ "$(count_of "$1" "$2")" -ge "$3" ]; }

# expect_text FILE TEXT: waits until a line of FILE holds TEXT
expect_text() {
    wait_for 10 contains "$1" "$2" || {
        echo "--- $1:" >&2
        cat "$1" >&2
        fail "no line holding: $2"
    }
}

# expect_line FILE LINE [COUNT]: waits until FILE has COUNT (default 1) lines
# that are exactly LINE
expect_line() {
    wait_for 10 at_least "$1" "$2" "${3:-1}" || {
        echo "--- $1:" >&2
        cat "$1" >&2
        fail "not ${3:-1} line(s): $2"
    }
}

process_ended() { ! kill -0 "$1" 2>/dev/null; }

# The clear bytes of a text in lower-case hex, as `listen --json` writes them.
hex_of() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }
