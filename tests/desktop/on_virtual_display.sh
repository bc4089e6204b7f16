#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs a test program on a virtual X display of its own, for what only a real
# window system shows. With --window-manager, a window manager frames the
# windows too.
#
# Usage: on_virtual_display.sh [--window-manager] PROGRAM [ARGUMENT...]
# Exit status: the program's; 77 (skipped) when Xvfb, openbox or xprop is missing.
set -uo pipefail

tools=(Xvfb)
window_manager=false
if [ "${1:-}" = --window-manager ]; then
    window_manager=true
    tools+=(openbox xprop)
    shift
fi
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/setup installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    grep -q '^[0-9]' "$work/display" 2>/dev/null && break
    sleep 0.05
done
if ! grep -q '^[0-9]' "$work/display"; then
    cat "$work/xvfb.log" >&2
    echo "FAIL: Xvfb did not start" >&2
    exit 1
fi
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY

if $window_manager; then
    # The window manager keeps its settings and caches in a home of its own.
    # It has taken over the screen once it names itself on the root window; a
    # window shown before that may be left unframed on a busy machine.
    HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 400); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
    if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        cat "$work/openbox.log" >&2
        echo "FAIL: openbox did not take over the display" >&2
        exit 1
    fi
fi

QT_QPA_PLATFORM=xcb "$@"
