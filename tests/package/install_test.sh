#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Installs Tolvex into a staging folder under /usr, as a packager would with
# DESTDIR, and checks every installed file with the tool the desktop uses to
# read it: the menu entry, the software centre's description, the icons, the
# manual pages, the shell completion, and the programs' --help and --version.
# shellcheck source=tests/package/lib.sh
source "$(dirname "$0")/lib.sh"

build=$1
version=$2

need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need xmllint libxml2-utils
need man man-db
need groff groff-base
[ -f /usr/share/bash-completion/bash_completion ] || {
    echo "SKIP: bash-completion is missing (Debian package bash-completion, which scripts/setup installs)"
    exit "$SkipStatus"
}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$stage.log" 2>&1 || {
    cat "$stage.log" >&2
    rm -f "$stage.log"
    fail "cmake --install failed"
}
rm -f "$stage.log"

while read -r file; do
    [ -f "$stage/$file" ] || fail "not installed: /$file"
done < <(installed_files usr)

echo "-- menu entry"
desktop=$stage/usr/share/applications/$AppId.desktop
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx "Icon=$AppId" "$desktop" || fail "the menu entry's icon is not $AppId"
grep -qx "Exec=tolvex" "$desktop" || fail "the menu entry does not start tolvex"

echo "-- software centre description"
metainfo=$stage/usr/share/metainfo/$AppId.metainfo.xml
appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli rejects $metainfo"
grep -q "<id>$AppId</id>" "$metainfo" || fail "the metainfo's id is not $AppId"
grep -q "<launchable type=\"desktop-id\">$AppId.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $AppId.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"

echo "-- icons"
for size in "${IconSizes[@]}"; do
    icon=$stage/usr/share/icons/hicolor/${size}x${size}/apps/$AppId.png
    [ "$(png_size "$icon")" = "${size}x${size}" ] ||
        fail "the ${size}x${size} icon is $(png_size "$icon")"
done
svg=$stage/usr/share/icons/hicolor/scalable/apps/$AppId.svg
xmllint --noout "$svg" || fail "the scalable icon is no well-formed XML"
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "the scalable icon is no SVG"

echo "-- manual pages"
for page in tolvex tolvex-cli; do
    file=$stage/usr/share/man/man1/$page.1.gz
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) ||
        fail "man cannot show $page(1)"
    [ -z "$warnings" ] || fail "$page(1) renders with warnings: $warnings"
    warnings=$(zcat "$file" | LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page(1): $warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null)
    for words in "/etc/tolvex/tolvex.ini" "network that is not yours" "$version"; do
        grep -qF -- "$words" <<<"$text" || fail "$page(1) does not mention: $words"
    done
done
cli_page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$stage/usr/share/man/man1/tolvex-cli.1.gz" 2>/dev/null)
for command in say msg raw who listen online doctor help; do
    grep -qE "^ {7}$command( |$)" <<<"$cli_page" || fail "tolvex-cli(1) does not document $command"
done

echo "-- shell completion"
completion=$stage/usr/share/bash-completion/completions/tolvex-cli
bash -n "$completion" || fail "the completion is no valid bash"
# complete WORDS...: what the completion offers for the last word.
complete_line() {
    bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="${COMP_WORDS[*]}"
        COMP_POINT=${#COMP_LINE}
        _comp_tolvex_cli tolvex-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "
    ' bash "$completion" "$@"
}
expect_completion() {
    local expected=$1 offered
    shift
    offered=$(complete_line "$@")
    [ "$offered" = "$expected" ] || fail "completing [$*] offers [$offered], not [$expected]"
}
expect_completion "doctor " tolvex-cli d
expect_completion "say " tolvex-cli --nick ann s
expect_completion "--seconds " tolvex-cli doctor --s
expect_completion "--json " tolvex-cli doctor --seconds 1 --j
expect_completion "--help --json --seconds " tolvex-cli doctor --
expect_completion "--away " tolvex-cli online --aw
expect_completion "" tolvex-cli --nick d
expect_completion "who " tolvex-cli help wh

echo "-- the installed programs answer --help and --version without a display"
bin=$stage/usr/bin
# Should tolvex start after all, it finds no network to broadcast to.
if [ "$(id -u)" -eq 0 ]; then
    isolated=(unshare --net)
else
    isolated=(unshare --map-root-user --net)
fi
no_display=("${isolated[@]}" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
out=$("${no_display[@]}" "$bin/tolvex" --version) || fail "tolvex --version failed"
[ "$out" = "tolvex $version" ] || fail "tolvex --version printed [$out]"
out=$("${no_display[@]}" "$bin/tolvex" --help) || fail "tolvex --help failed"
grep -q "^Usage: tolvex" <<<"$out" || fail "tolvex --help printed [$out]"
grep -qF "/etc/tolvex/tolvex.ini" <<<"$out" || fail "tolvex --help does not name the settings file"
out=$("$bin/tolvex-cli" --version) || fail "tolvex-cli --version failed"
[ "$out" = "tolvex-cli $version" ] || fail "tolvex-cli --version printed [$out]"
if "${no_display[@]}" "$bin/tolvex" --version >/dev/full 2>/dev/null; then
    fail "tolvex --version into a full disk reported success"
fi

echo "-- anything else on tolvex's command line is refused, after Qt took its own"
status=0
# (A time limit, should the program start after all.)
err=$("${isolated[@]}" env QT_QPA_PLATFORM=offscreen timeout 20 "$bin/tolvex" -style Fusion --bogus 2>&1 >/dev/null) || status=$?
[ "$status" -eq 2 ] || fail "tolvex --bogus ended with status $status"
grep -qF "tolvex: unknown option '--bogus'" <<<"$err" || fail "tolvex --bogus said [$err]"
status=0
err=$("${isolated[@]}" env QT_QPA_PLATFORM=offscreen timeout 20 "$bin/tolvex" stray 2>&1 >/dev/null) || status=$?
[ "$status" -eq 2 ] || fail "tolvex stray ended with status $status"
grep -qF "tolvex: unexpected argument 'stray'" <<<"$err" || fail "tolvex stray said [$err]"
echo "PASS"
