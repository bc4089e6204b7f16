#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs a program in a Wayland session of its own: weston on its headless
# backend, with XWayland, as Debian ships them. Everything is private to the
# run: a network namespace (the program under test may broadcast; XWayland's
# abstract socket too), /tmp/.X11-unix (XWayland's socket), XDG_RUNTIME_DIR
# (the Wayland socket), HOME, and an empty /etc/tolvex. Weston's screenshot
# protocol is on.
#
# The program finds WAYLAND_DISPLAY and DISPLAY (XWayland) set, the screen's
# size in WESTON_SCREEN ("1024x768"), and QT_QPA_PLATFORM unset, unless
# --platform NAME sets it.
#
# Usage: on_weston.sh [--platform NAME] PROGRAM [ARGUMENT...]
# Exit status: the program's; 77 (skipped) when weston, Xwayland or the
# namespaces are missing.
set -uo pipefail

readonly Width=1024 Height=768

if [ -z "${TOLVEX_WESTON_INSIDE:-}" ]; then
    for tool in weston Xwayland unshare; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (scripts/setup installs weston and xwayland)"
            exit 77
        fi
    done
    namespaces=(unshare --net --mount --propagation private)
    [ "$(id -u)" -eq 0 ] || namespaces+=(--map-root-user)
    if ! "${namespaces[@]}" true 2>/dev/null; then
        echo "SKIP: cannot make network and mount namespaces of its own"
        exit 77
    fi
    TOLVEX_WESTON_INSIDE=1 exec "${namespaces[@]}" -- bash "$0" "$@"
fi

platform=
if [ "${1:-}" = --platform ]; then
    platform=$2
    shift 2
fi

ip link set lo up 2>/dev/null
# X servers make the folder when it is missing, as here; the one seen here is
# the run's own. (The display's lock file stays in the machine's /tmp, where
# it keeps other X servers off the number.)
[ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
mount -t tmpfs -o mode=1777 weston-test-sockets /tmp/.X11-unix || {
    echo "FAIL: cannot mount a /tmp/.X11-unix of its own" >&2
    exit 1
}
# The desktop program reads the machine's settings file: here it finds none.
if [ -d /etc/tolvex ]; then
    mount -t tmpfs -o mode=0755 weston-test-settings /etc/tolvex || exit 1
fi

work=$(mktemp -d)
mkdir -m 0700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime HOME=$work
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM XDG_SESSION_TYPE

weston=
cleanup() {
    if [ -n "$weston" ]; then
        kill "$weston" 2>/dev/null
        wait "$weston" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

weston --backend=headless-backend.so --use-pixman --xwayland --debug --no-config --idle-time=0 \
    --socket=tolvex-test --width=$Width --height=$Height --log="$work/weston.log" \
    >"$work/weston.out" 2>&1 &
weston=$!
for _ in $(seq 200); do
    [ -S "$XDG_RUNTIME_DIR/tolvex-test" ] && compgen -G "/tmp/.X11-unix/X*" >/dev/null && break
    kill -0 "$weston" 2>/dev/null || break
    sleep 0.05
done
if ! [ -S "$XDG_RUNTIME_DIR/tolvex-test" ] || ! compgen -G "/tmp/.X11-unix/X*" >/dev/null; then
    cat "$work/weston.log" "$work/weston.out" >&2
    echo "FAIL: weston did not start with XWayland" >&2
    exit 1
fi
socket=$(compgen -G "/tmp/.X11-unix/X*" | head -n1)
export WAYLAND_DISPLAY=tolvex-test DISPLAY=:${socket##*/X} WESTON_SCREEN=${Width}x$Height
[ -n "$platform" ] && export QT_QPA_PLATFORM=$platform

status=0
"$@" || status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    echo "-- weston's log" >&2
    tail -n 30 "$work/weston.log" >&2
fi
exit "$status"
