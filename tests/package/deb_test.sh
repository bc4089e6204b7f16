#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Builds the Debian package from the built tree with CPack and checks what a
# Debian user gets: its metadata, dependencies that dpkg-shlibdeps computed,
# its files, maintainer scripts that create the settings file once and remove
# it on purge, and lintian's verdict.
# shellcheck source=tests/package/lib.sh
source "$(dirname "$0")/lib.sh"

build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)

need cpack cmake
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need dpkg-parsechangelog dpkg-dev
need lintian lintian

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "-- cpack -G DEB"
cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack failed"
}
grep -q "CMake Warning" "$work/cpack.log" && {
    cat "$work/cpack.log" >&2
    fail "cpack warned"
}
arch=$(dpkg --print-architecture)
deb=$work/out/tolvex_${version}_$arch.deb
[ -f "$deb" ] || fail "no package $deb; cpack made: $(ls "$work/out")"

echo "-- metadata"
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() { [ "$(field "$1")" = "$2" ] || fail "$1 is [$(field "$1")], not [$2]"; }
expect_field Package tolvex
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Section net
expect_field Priority optional
expect_field Maintainer "The Tolvex developers <bugs@tolvex.example>"
expect_field Homepage "https://www.tolvex.example/"
expect_field Suggests "nftables, qt6-wayland"
[ "$(field Description | head -1)" = "chat and presence messenger for one local network" ] ||
    fail "the summary is [$(field Description | head -1)]"
[ "$(field Description | wc -l)" -gt 5 ] || fail "the package has no long description"
# Computed by dpkg-shlibdeps from the binaries, with their versions.
depends=$(field Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6network6 libqt6widgets6; do
    [[ ", $depends" == *", $library (>= "* ]] || fail "Depends lacks $library: $depends"
done
# Qt's X11 platform plugin, which the program opens its windows with, comes
# with the package: the package that holds it here is a dependency.
xcb_plugin=$(dpkg-query -S '*/qt6/plugins/platforms/libqxcb.so' 2>/dev/null | head -n1)
[ -n "$xcb_plugin" ] || fail "no installed package holds Qt's X11 platform plugin"
xcb_owner=${xcb_plugin%%:*}
[[ ", $depends" == *", $xcb_owner"[\ ,]* || ", $depends," == *", $xcb_owner,"* ]] ||
    fail "Depends lacks $xcb_owner, which holds Qt's X11 platform plugin: $depends"
# The web server loads libmicrohttpd when it starts rather than linking it:
# the package that holds the library it loads is a dependency all the same.
mhd_library=$(dpkg-query -S '*/libmicrohttpd.so.[0-9]*' 2>/dev/null | grep -v -- '-dev' | head -n1)
[ -n "$mhd_library" ] || fail "no installed package holds libmicrohttpd"
mhd_owner=${mhd_library%%:*}
[[ ", $depends" == *", $mhd_owner"[\ ,]* || ", $depends," == *", $mhd_owner,"* ]] ||
    fail "Depends lacks $mhd_owner, which holds the web server's libmicrohttpd: $depends"
# The changelog's newest entry is this version.
dpkg-deb -x "$deb" "$work/root"
zcat "$work/root/usr/share/doc/tolvex/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's newest entry is not $version"

echo "-- files"
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||' | grep -v '/$' | sort >"$work/files"
installed_files usr | sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package's files differ from the expected ones"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { bad = 1; print } END { exit bad }' ||
    fail "files not owned by root"
grep -q '^etc/' "$work/files" && fail "the package ships files under /etc"
for program in tolvex tolvex-cli; do
    sections=$(readelf -SW "$work/root/usr/bin/$program")
    grep -qF '.debug_info' <<<"$sections" && fail "$program is not stripped"
    grep -qF '.tolvex_version' <<<"$sections" || fail "$program lost its version record"
done

echo "-- maintainer scripts"
dpkg-deb -e "$deb" "$work/control"
[ ! -e "$work/control/conffiles" ] || fail "the package has conffiles: $(cat "$work/control/conffiles")"
for script in postinst postrm; do
    [ "$(stat -c %a "$work/control/$script")" = 755 ] || fail "$script is not 0755"
    sh -n "$work/control/$script" || fail "$script is no valid sh"
    grep -qF "file='/etc/tolvex/tolvex.ini'" "$work/control/$script" ||
        fail "$script does not name /etc/tolvex/tolvex.ini"
done

# Played on a folder of their own: the scripts with the settings' paths moved.
# They run as root, as dpkg runs them (in a user namespace for anyone else).
fake=$work/etc-root
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        sh "$@"
    else
        unshare --map-root-user sh "$@"
    fi
}
relocate() {
    sed -e "s|'/etc/tolvex/tolvex.ini'|'$fake/tolvex/tolvex.ini'|" \
        -e "s|'/etc/tolvex'|'$fake/tolvex'|" "$work/control/$1" >"$work/$1"
}
relocate postinst
relocate postrm
mkdir -p "$fake"
settings=$fake/tolvex/tolvex.ini
as_root "$work/postinst" configure || fail "postinst configure failed"
[ "$(stat -c %a "$fake/tolvex")" = 755 ] || fail "postinst made the folder $(stat -c %a "$fake/tolvex")"
[ "$(stat -c %a "$settings")" = 666 ] || fail "postinst made the file $(stat -c %a "$settings")"
[ "$(stat -c %U:%G "$settings")" = "$(id -un):$(id -gn)" ] || fail "the file is not root's"
[ -s "$settings" ] && fail "postinst wrote into the settings file"

printf '[Common]\nNickname=ann\n' >"$settings"
chmod 0664 "$settings"
as_root "$work/postinst" configure || fail "a second postinst configure failed"
[ "$(cat "$settings")" = $'[Common]\nNickname=ann' ] || fail "an upgrade changed the settings"
[ "$(stat -c %a "$settings")" = 664 ] || fail "an upgrade changed the file's mode"

as_root "$work/postrm" remove || fail "postrm remove failed"
[ -f "$settings" ] || fail "removing (not purging) deleted the settings"
as_root "$work/postrm" purge || fail "postrm purge failed"
[ ! -e "$settings" ] || fail "purging kept the settings file"
[ ! -e "$fake/tolvex" ] || fail "purging kept the empty settings folder"

# A link left where the file belongs is not written through.
mkdir -p "$fake/tolvex"
ln -s "$work/elsewhere" "$settings"
as_root "$work/postinst" configure || fail "postinst configure failed over a dangling link"
[ ! -e "$work/elsewhere" ] || fail "postinst wrote through a link"
rm "$settings"

# A folder holding other files stays on purge.
touch "$fake/tolvex/notes"
as_root "$work/postrm" purge || fail "postrm purge failed"
[ -f "$fake/tolvex/notes" ] || fail "purging removed a file of the administrator"

echo "-- hardening"
# lintian reads from the binaries what the linker did (PIE, relro, bind-now)
# and the stack protector, but fortification only where the compiler left a
# check for run time; where it could check every call while compiling, the
# binary looks unfortified. So every unit of the programs must have been
# compiled with it.
source_root=$(cd "$here/../.." && pwd)
units=0
unfortified=()
while IFS=$'\t' read -r file command; do
    [[ "$file" == "$source_root/src/"* ]] || continue
    units=$((units + 1))
    [[ "$command" =~ -D_FORTIFY_SOURCE=[23]\  && "$command" =~ \ -O[123s]\  ]] || unfortified+=("$file")
done < <(awk '/"command":/ { command = $0 }
              /"file":/ { file = $0; sub(/^ *"file": *"/, "", file); sub(/",? *$/, "", file)
                          print file "\t" command }' "$build/compile_commands.json")
[ "$units" -gt 0 ] || fail "no unit of the programs in $build/compile_commands.json"
[ ${#unfortified[@]} -eq 0 ] || fail "compiled without fortified calls: ${unfortified[*]}"

echo "-- lintian"
# lintian-accepted names a tag alone (accepted everywhere) or a tag and the
# file in brackets, as lintian prints them (accepted there only).
grep -vE '^[[:space:]]*(#|$)' "$here/lintian-accepted" | grep -v '\[' >"$work/accepted-tags" || true
grep -vE '^[[:space:]]*(#|$)' "$here/lintian-accepted" | grep '\[' >"$work/accepted-lines" || true
# Root is fine here: lintian only unpacks the package into a folder of its own.
status=0
lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
    --suppress-tags-from-file "$work/accepted-tags" "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges is not recommended!$' "$work/lintian.log" || true
case $status in
0) ;;
2)
    # Tags reported: only the ones accepted for their file may be among them.
    reported=$(grep -E '^[EWIPX]: ' "$work/lintian.log" | sed -E 's/^[EWIPX]: [^ ]+: //' || true)
    [ -n "$reported" ] || fail "lintian failed without naming a tag (status $status)"
    left=$(grep -vxF -f "$work/accepted-lines" <<<"$reported" || true)
    [ -z "$left" ] || fail "lintian reported the tags above (status $status)"
    echo "(accepted above for the files named in lintian-accepted)"
    ;;
*) fail "lintian did not run (status $status)" ;;
esac
echo "PASS"
