#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The desktop program in a Wayland session with Qt's Wayland platform installed
# and no platform chosen (run by on_weston.sh). With XWayland there it opens
# its windows on X11, where it docks the main window at the right edge of the
# screen, from top to bottom; without XWayland it runs on Wayland, says once
# that it cannot dock, and never asks for an opacity that Wayland cannot show.
#
# Weston shows an X window where it placed it when the window first appeared,
# and what X reports of that place can differ from it: the place is checked on
# weston's own picture of the screen, by the colour of the main window's peer
# list.
#
# Usage: on_weston.sh wayland_session.sh TOLVEX COLOUR_BOX
set -uo pipefail

tolvex=${1:?the path of the desktop program}
colour_box=${2:?the path of colour_box}
: "${WAYLAND_DISPLAY:?run through on_weston.sh}" "${DISPLAY:?run through on_weston.sh}"
for tool in xdotool xwininfo weston-screenshooter; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/setup installs it)"
        exit 77
    fi
done
if [ -z "$(find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-generic.so' 2>/dev/null)" ]; then
    echo "SKIP: Qt's Wayland platform is not installed (scripts/setup installs qt6-wayland)"
    exit 77
fi
[ -z "${QT_QPA_PLATFORM:-}" ] || {
    echo "FAIL: QT_QPA_PLATFORM is set" >&2
    exit 1
}
screen_width=${WESTON_SCREEN%x*}
screen_height=${WESTON_SCREEN#*x}

work=$(mktemp -d)
program=
cleanup() {
    if [ -n "$program" ]; then
        kill "$program" 2>/dev/null
        wait "$program" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/stderr" ] && sed 's/^/  tolvex: /' "$work/stderr" >&2
    exit 1
}

# wait_for SECONDS COMMAND...: until COMMAND succeeds or the time is up.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

# The program's main window on the X display, once shown.
main_window() {
    window=$(xdotool search --onlyvisible --pid "$program" --name '^Tolvex' 2>/dev/null | head -n1)
    [ -n "$window" ]
}

# The peer list's background (red 113, green 131, blue 159) on the screen as
# weston shows it: "LEFT TOP RIGHT BOTTOM COUNT" in $list, or "none".
PeerListColour=71839f
look_at_screen() {
    local shot
    rm -rf "$work/shots" && mkdir "$work/shots"
    (cd "$work/shots" && timeout 10 weston-screenshooter >/dev/null 2>&1)
    shot=$(compgen -G "$work/shots/*.png" | head -n1)
    [ -n "$shot" ] || { list="no screenshot"; return 1; }
    list=$("$colour_box" "$shot" "$PeerListColour")
}

# Docked: the list (inside the window's frame and the list's bevel) reaches
# the screen's right edge, starts near its top below the title bar, menus and
# tabs, and ends above its bottom with the status bar below it on the screen.
# Weston's frame includes a shadow that the program counts as frame, so the
# window ends short of the bottom by about that much.
StatusBarHeight=19
docked_on_screen() {
    look_at_screen || return 1
    [ "$list" != none ] || return 1
    read -r left top right bottom _ <<<"$list"
    [ "$right" -ge $((screen_width - 1 - 20)) ] && [ "$left" -ge $((screen_width / 2)) ] &&
        [ "$top" -le 120 ] && [ "$bottom" -le $((screen_height - 1 - StatusBarHeight)) ] &&
        [ "$bottom" -ge $((screen_height - 1 - StatusBarHeight - 120)) ]
}

echo "-- with XWayland the program runs on X11 and docks at the right edge"
"$tolvex" 2>"$work/stderr" >/dev/null &
program=$!
wait_for 20 main_window ||
    fail "no window of the program on XWayland's display (did it choose Wayland?)"
wait_for 20 docked_on_screen ||
    fail "the main window is not docked at the right edge of the ${WESTON_SCREEN} screen: its peer list is at [$list] (left top right bottom pixels)"
grep -q "on Wayland" "$work/stderr" && fail "it said it runs on Wayland"
kill -TERM "$program"
wait "$program"
status=$?
program=
[ "$status" -eq 0 ] || fail "stopped by SIGTERM it ended with status $status"
echo "ok: its peer list shows at $left,$top to $right,$bottom on the ${WESTON_SCREEN} screen"

echo "-- without XWayland it runs on Wayland, docks nothing and says so once"
: >"$work/stderr"
env -u DISPLAY "$tolvex" 2>"$work/stderr" >/dev/null &
program=$!
said_so() { grep -q "cannot place its windows" "$work/stderr"; }
wait_for 20 said_so || fail "it did not say that it cannot dock"
# Shown, activated by the compositor, faded in: every step of a fade would
# ask for an opacity, were translucency offered.
sleep 3
kill -0 "$program" 2>/dev/null || fail "it ended on Wayland"
[ "$(grep -c "cannot place its windows" "$work/stderr")" -eq 1 ] || fail "it said so more than once"
grep -qx "tolvex: on Wayland the program cannot place its windows, so nothing is docked at a screen edge; it can on X11 or XWayland" "$work/stderr" ||
    fail "it said it in other words"
grep -q "does not support setting window opacity" "$work/stderr" &&
    fail "it asked Wayland for an opacity"
[ -z "$(xdotool search --pid "$program" 2>/dev/null)" ] || fail "it opened a window on X11"
kill -TERM "$program"
wait "$program"
status=$?
program=
[ "$status" -eq 0 ] || fail "stopped by SIGTERM it ended with status $status"
echo "PASS"
