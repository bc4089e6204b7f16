#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A share on one host, a real browser on another: alpha publishes a folder of
# files with awkward and hostile names, with its index page, through
# tolvex-cli; bravo asks alpha for its web address over real broadcast, and
# Chromium on bravo opens it. Every name must show as text, never as markup,
# and every link must lead to its file.
# shellcheck source=tests/system/lib.sh
source "$(dirname "$0")/lib.sh"
skip_unless_root
command -v chromium >/dev/null || {
    echo "SKIP: chromium is not installed (scripts/setup installs it)"
    exit "$SkipStatus"
}
start_subnet 2

# name | the link target the page must hold | the link text as a browser
# serialises it again (the page itself writes references, the browser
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
share=$Work/share
mkdir -p "$share/subfolder"
for entry in "${files[@]}"; do
    name=${entry%%|*}
    printf 'the file %s\n' "$name" >"$share/$name"
done
chmod -R a+rX "$share"

step "alpha shares the folder with its index page"
start alpha --nick alpha online --share "$share" --index --port 80 \
    >"$Work/alpha.out" 2>"$Work/alpha.err"
alpha=$Started
serving() { [ -n "$(on_host alpha ss -Hltn 'sport = :80')" ]; }
wait_for 10 serving || fail "alpha does not listen on port 80: $(cat "$Work/alpha.err")"
[ -f "$share/index.html" ] || fail "no index page was written"

step "bravo asks alpha for its address and gets the one on their subnet"
start bravo listen >"$Work/bravo.out" 2>"$Work/bravo.err"
wait_listening bravo
cli bravo raw "http://bob:alpha" || fail "raw failed"
address=http://10.213.0.1:80/
expect_line "$Work/bravo.out" "https source=\"alpha\" Destination=\"bob\" address=\"$address\""

step "Chromium on bravo opens the address"
profile=$(mktemp -d "$Work/chromium.XXXXXX")
on_host bravo timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic \
    --no-first-run --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --dump-dom "$address" >"$Work/page.html" 2>"$Work/chromium.err" ||
    fail "chromium failed: $(tail -5 "$Work/chromium.err")"
contains "$Work/page.html" "TWS - Tolvex Web Sharing" || fail "not the index page: $(head -c 2000 "$Work/page.html")"
contains "$Work/page.html" "Total files shared: ${#files[@]}<" ||
    fail "the page does not count ${#files[@]} files: $(grep -o 'Total files shared: [0-9]*' "$Work/page.html")"
# Markup in a name would have become an element of the page.
grep -qi '<img\|<script' "$Work/page.html" && fail "a file name became markup"

step "every name is shown as text and its link leads to its file"
for entry in "${files[@]}"; do
    name=${entry%%|*}
    rest=${entry#*|}
    href=${rest%%|*}
    text=${rest#*|}
    contains "$Work/page.html" "<a href=\"$href\">$text</a>" || fail "no link $href showing $text"
    on_host bravo curl -sf --max-time 10 -o "$Work/got" "$address$href" || fail "the link $href does not work"
    cmp -s "$Work/got" "$share/$name" || fail "the link $href gives another file: $(head -c 200 "$Work/got")"
done
contains "$Work/page.html" "subfolder" && fail "the subfolder was listed"

step "alpha goes offline and says goodbye"
kill "$alpha"
wait_for 10 process_ended "$alpha" || fail "alpha did not end"
expect_line "$Work/bravo.out" 'quit Source="alpha"'
[ ! -s "$Work/alpha.err" ] || fail "alpha wrote to stderr: $(cat "$Work/alpha.err")"
echo "PASS"
