#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The desktop program started where it cannot open a window: no display, a
# display nobody serves, one that refuses it, a Wayland display that is not
# there. Each time it says so in one plain line and ends with status 1, never
# with Qt's abort; a wrong command line is refused with status 2 before any
# display is asked for; --help and --version need none.
#
# Usage: start_without_display.sh TOLVEX
# Exit status: 0 when all holds, 1 on a failure, 77 (skipped) when Xvfb or
# xauth is missing or no network namespace can be made.
set -uo pipefail

tolvex=${1:?the path of the desktop program}

# Should the program start after all, it finds no network to broadcast to.
if [ -z "${TOLVEX_ISOLATED:-}" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        isolate=(unshare --net)
    else
        isolate=(unshare --map-root-user --net)
    fi
    TOLVEX_ISOLATED=1 exec "${isolate[@]}" -- bash "$0" "$@" || {
        echo "SKIP: cannot make a network namespace of its own"
        exit 77
    }
fi

for tool in Xvfb xauth xdpyinfo mcookie; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/setup installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run ENVIRONMENT... -- ARGUMENT...: runs the program with exactly this
# environment (and PATH, HOME), its status in $status, stderr in $err.
run() {
    local environment=()
    while [ "$1" != -- ]; do
        environment+=("$1")
        shift
    done
    shift
    status=0
    err=$(env -i PATH="$PATH" HOME="$work" "${environment[@]}" \
        timeout 20 "$tolvex" "$@" 2>&1 >/dev/null) || status=$?
}

# expect STATUS LINE WHAT: the last run ended with STATUS and said exactly LINE.
expect() {
    if [ "$status" -ne "$1" ] || [ "$err" != "$2" ]; then
        fail "$3: status $status, said [$err]; expected status $1 and [$2]"
    else
        echo "ok: $3"
    fi
}

# A display number that no server has here.
unused_display() {
    local number=4711
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
        number=$((number + 1))
    done
    echo ":$number"
}
nobody=$(unused_display)
mkdir -m 0700 "$work/runtime"

echo "-- no window can be opened: one line, status 1"
run -- 
expect 1 "tolvex: cannot open a window: no display (DISPLAY is not set)" "no DISPLAY"
run DISPLAY= -- 
expect 1 "tolvex: cannot open a window: no display (DISPLAY is not set)" "an empty DISPLAY"
run QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR="$work/runtime" -- 
expect 1 "tolvex: cannot open a window: no display (DISPLAY is not set)" "X11 chosen, no DISPLAY"
run DISPLAY="$nobody" -- 
expect 1 "tolvex: cannot open a window: cannot connect to display $nobody" "a display nobody serves"
run -- -display "$nobody"
expect 1 "tolvex: cannot open a window: cannot connect to display $nobody" "-display nobody serves"
run WAYLAND_DISPLAY=bogus XDG_RUNTIME_DIR="$work/runtime" -- 
if [ -n "$(find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-generic.so' 2>/dev/null)" ]; then
    expect 1 "tolvex: cannot open a window: no display (DISPLAY is not set) and cannot connect to Wayland display bogus" \
        "no DISPLAY, a Wayland display that is not there"
    run QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=bogus XDG_RUNTIME_DIR="$work/runtime" -- 
    expect 1 "tolvex: cannot open a window: cannot connect to Wayland display bogus" \
        "Wayland chosen, its display not there"
else
    expect 1 "tolvex: cannot open a window: no display (DISPLAY is not set) and Qt's platform plugin \"wayland\" is not installed (Debian package qt6-wayland)" \
        "no DISPLAY, no Wayland platform plugin"
fi

echo "-- a display that refuses the program: one line, status 1"
# (Every tool with a time limit: a test that hangs says nothing of why.)
cookie=$(timeout 10 mcookie)
timeout 10 xauth -f "$work/server-authority" add :0 MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null ||
    fail "xauth cannot write the server's authority"
Xvfb -displayfd 3 -nolisten tcp -auth "$work/server-authority" 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 200); do
    grep -q '^[0-9]' "$work/display" 2>/dev/null && break
    sleep 0.05
done
if ! grep -q '^[0-9]' "$work/display"; then
    cat "$work/xvfb.log" >&2
    fail "Xvfb did not start"
else
    refusing=:$(head -n1 "$work/display")
    timeout 10 xauth -f "$work/client-authority" add "$refusing" MIT-MAGIC-COOKIE-1 "$cookie" \
        2>/dev/null || fail "xauth cannot write the client's authority"
    touch "$work/no-authority"
    # The display works for a client with the cookie and refuses one without.
    XAUTHORITY=$work/client-authority timeout 20 xdpyinfo -display "$refusing" >/dev/null 2>&1 ||
        fail "the display $refusing refuses a client with its cookie"
    if XAUTHORITY=$work/no-authority timeout 20 xdpyinfo -display "$refusing" >/dev/null 2>&1; then
        fail "the display $refusing lets in a client without its cookie"
    fi
    # With the server's reason, which the X library would print on a line of
    # its own.
    run DISPLAY="$refusing" XAUTHORITY="$work/no-authority" -- 
    expect 1 "tolvex: cannot open a window: cannot connect to display $refusing (Authorization required, but no authorization protocol specified)" \
        "a display that refuses"
fi

echo "-- a wrong command line: status 2, whatever the display"
run -- --bogus
expect 2 "tolvex: unknown option '--bogus'
Try 'tolvex --help' for more information." "--bogus without a display"
run DISPLAY="$nobody" -- -platform xcb -style Fusion stray
expect 2 "tolvex: unexpected argument 'stray'
Try 'tolvex --help' for more information." "a stray argument among Qt's options"
run -- -reverse -style
expect 2 "tolvex: option '-style' needs a value
Try 'tolvex --help' for more information." "a Qt option without its value"

echo "-- --help and --version need no display"
run -- --version
expect 0 "" "--version"
run -- --help
expect 0 "" "--help"

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
