#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Shares on two hosts, a real browser on a third. On alpha the desktop program
# runs on a virtual display and is driven like a user drives it, with the mouse
# and the keyboard: the options dialog from the menu, a port typed, "Enable
# Web" ticked, the share path typed, "Generate" pressed. On charlie,
# tolvex-cli shares a folder with its index page. bravo asks each for its web
# address over real broadcast, and Chromium on bravo opens it. Every file
# name, awkward and hostile ones included, must show as text, never as markup,
# and every link must lead to its file.
# shellcheck source=tests/system/lib.sh
source "$(dirname "$0")/lib.sh"
skip_unless_root
for tool in chromium Xvfb openbox xdotool xprop; do
    command -v "$tool" >/dev/null || {
        echo "SKIP: $tool is not installed (scripts/setup installs it)"
        exit "$SkipStatus"
    }
done
[ -n "$TOLVEX" ] || fail "the desktop program's path was not given"

# name | the link target the page must hold | the link text as a browser
# writes it out again (the page writes character references; the browser
# decodes them)
files=(
    'plain.txt|plain.txt|plain.txt'
    'two words.txt|two%20words.txt|two words.txt'
    'a"quote.txt|a%22quote.txt|a"quote.txt'
    "it's.txt|it%27s.txt|it's.txt"
    '<img src=x onerror=alert(1)>.html|%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E.html|&lt;img src=x onerror=alert(1)&gt;.html'
    '<script>alert(1)<\script>.txt|%3Cscript%3Ealert%281%29%3C%5Cscript%3E.txt|&lt;script&gt;alert(1)&lt;\script&gt;.txt'
    '100% & more.txt|100%25%20%26%20more.txt|100% &amp; more.txt'
    'what?#not-a-fragment.txt|what%3F%23not-a-fragment.txt|what?#not-a-fragment.txt'
    'café naïve.txt|caf%C3%A9%20na%C3%AFve.txt|café naïve.txt'
    '日本語のファイル.txt|%E6%97%A5%E6%9C%AC%E8%AA%9E%E3%81%AE%E3%83%95%E3%82%A1%E3%82%A4%E3%83%AB.txt|日本語のファイル.txt'
)
# make_share FOLDER: the files above, each holding its own name, and a subfolder.
make_share() {
    local entry name
    mkdir -p "$1/subfolder"
    for entry in "${files[@]}"; do
        name=${entry%%|*}
        printf 'the file %s\n' "$name" >"$1/$name"
    done
    chmod -R a+rX "$1"
}

# A virtual display with a window manager, for the desktop program. Every host
# reaches it through its socket in /tmp.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$Work/display" >"$Work/xvfb.log" 2>&1 &
xvfb=$!
openbox_pid=
stop_display() {
    [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null
    kill "$xvfb" 2>/dev/null
}
cleanup_with() {
    (exit "$1")
    cleanup
}
trap 'status=$?; stop_display; cleanup_with "$status"' EXIT
wait_for 10 grep -q '^[0-9]' "$Work/display" || fail "Xvfb did not start: $(cat "$Work/xvfb.log")"
export DISPLAY=:$(head -n1 "$Work/display")
HOME=$Work openbox --sm-disable >"$Work/openbox.log" 2>&1 &
openbox_pid=$!
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 20 wm_ready || fail "openbox did not take over the display"

start_subnet 3

step "the desktop program starts on alpha"
"$LAN" exec "$LanId" alpha -- env QT_QPA_PLATFORM=xcb "$TOLVEX" >"$Work/alpha-desktop.log" 2>&1 &
wait_listening alpha
find_window() { Window=$(xdotool search --name "$1" 2>/dev/null | head -n1); [ -n "$Window" ]; }
wait_for 20 find_window '^Tolvex, Build' || fail "no main window"
main_window=$Window

# The dialog's controls stand where the dialog puts them: each page's panel at
# 4,23 of the dialog, and on it, "Enable Web" at 8,72 and the port box at 8,88
# ("General options"), the share path box at 8,24 and "Generate" at 8,48
# ("Web"); the "Web" tab is the third, at about 192,12.
screenshot() { ffmpeg -loglevel error -y -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 "$1" 2>/dev/null; }
click() { xdotool mousemove --window "$dialog" "$1" "$2" click 1 && sleep 0.3; }
type_into() { # x y text: replaces the text of the box at x,y
    click "$1" "$2"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 5 "$3"
    sleep 0.2
}
dialog_failed() {
    screenshot /tmp/tolvex-web-share-dialog.png
    fail "$1 (the screen is in /tmp/tolvex-web-share-dialog.png)"
}

step "its options dialog switches the web share on and generates the page"
alpha_share=$Work/alpha-share
make_share "$alpha_share"
xdotool windowactivate --sync "$main_window"
sleep 0.3
xdotool key --clearmodifiers alt+t
sleep 0.3
xdotool key o Return
wait_for 10 find_window '^Options - Tolvex' || dialog_failed "the options dialog did not open"
dialog=$Window
sleep 0.5
type_into 32 121 8080
click 20 103
alpha_serving() { [ -n "$(on_host alpha ss -Hltn 'sport = :8080')" ]; }
wait_for 10 alpha_serving || dialog_failed "alpha does not listen on port 8080"
click 192 12
type_into 212 57 "$alpha_share"
click 56 79
wait_for 10 test -f "$alpha_share/index.html" || dialog_failed "no index page was written"

step "charlie shares a folder with tolvex-cli"
charlie_share=$Work/charlie-share
make_share "$charlie_share"
start charlie --nick charlie online --share "$charlie_share" --index --port 80 \
    >"$Work/charlie.out" 2>"$Work/charlie.err"
charlie=$Started
charlie_serving() { [ -n "$(on_host charlie ss -Hltn 'sport = :80')" ]; }
wait_for 10 charlie_serving || fail "charlie does not listen on port 80: $(cat "$Work/charlie.err")"

step "bravo asks both for their addresses and gets the ones on their subnet"
start bravo listen >"$Work/bravo.out" 2>"$Work/bravo.err"
wait_listening bravo
cli bravo raw "http://bob:alpha" || fail "raw failed"
cli bravo raw "http://bob:charlie" || fail "raw failed"
expect_line "$Work/bravo.out" 'https source="alpha" Destination="bob" address="http://10.213.0.1:8080/"'
expect_line "$Work/bravo.out" 'https source="charlie" Destination="bob" address="http://10.213.0.3:80/"'

# opens_in_browser ADDRESS SHARE: Chromium on bravo shows the index page at
# ADDRESS with every file of SHARE as text with a working link.
opens_in_browser() {
    local address=$1 share=$2 page=$Work/page.html profile entry name rest href text
    profile=$(mktemp -d "$Work/chromium.XXXXXX")
    on_host bravo timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic \
        --no-first-run --disable-background-networking --disable-component-update \
        --disable-sync --user-data-dir="$profile" --dump-dom "$address" \
        >"$page" 2>"$Work/chromium.err" || fail "chromium failed: $(tail -5 "$Work/chromium.err")"
    contains "$page" "TWS - Tolvex Web Sharing" || fail "not the index page: $(head -c 2000 "$page")"
    contains "$page" "Total files shared: ${#files[@]}<" ||
        fail "the page does not count ${#files[@]} files: $(grep -o 'Total files shared: [0-9]*' "$page")"
    # Markup in a name would have become an element of the page.
    if grep -qi '<img\|<script' "$page"; then fail "a file name became markup"; fi
    if contains "$page" subfolder; then fail "the subfolder was listed"; fi
    for entry in "${files[@]}"; do
        name=${entry%%|*}
        rest=${entry#*|}
        href=${rest%%|*}
        text=${rest#*|}
        contains "$page" "<a href=\"$href\">$text</a>" || fail "no link $href showing $text"
        on_host bravo curl -sf --max-time 10 -o "$Work/got" "$address$href" ||
            fail "the link $href does not work"
        cmp -s "$Work/got" "$share/$name" ||
            fail "the link $href gives another file: $(head -c 200 "$Work/got")"
    done
}

step "Chromium on bravo opens alpha's share"
opens_in_browser http://10.213.0.1:8080/ "$alpha_share"

step "Chromium on bravo opens charlie's share"
opens_in_browser http://10.213.0.3:80/ "$charlie_share"

step "charlie goes offline and says goodbye"
kill "$charlie"
wait_for 10 process_ended "$charlie" || fail "charlie did not end"
expect_line "$Work/bravo.out" 'quit Source="charlie"'
[ ! -s "$Work/charlie.err" ] || fail "charlie wrote to stderr: $(cat "$Work/charlie.err")"
xdotool key --window "$dialog" Escape 2>/dev/null
echo "PASS"
