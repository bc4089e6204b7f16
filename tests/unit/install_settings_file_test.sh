#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Installs the settings file into a staging folder, as a packager would with
# DESTDIR, and checks what every user of the machine needs: a folder they can
# enter, a file they can write, and settings that survive a second install.
set -euo pipefail

build=$1
settings=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

real_before=absent
[ -e "$settings" ] && real_before=present

DESTDIR=$stage cmake --install "$build" --component config >/dev/null

folder=$stage$(dirname "$settings")
file=$stage$settings
[ -d "$folder" ] || fail "no folder $folder"
[ "$(stat -c %a "$folder")" = 755 ] || fail "folder mode $(stat -c %a "$folder"), not 755"
[ -f "$file" ] || fail "no settings file $file"
[ "$(stat -c %a "$file")" = 666 ] || fail "file mode $(stat -c %a "$file"), not 666"
[ -s "$file" ] && fail "the installed settings file is not empty"

# What a user stored, and a mode the administrator chose, survive a reinstall.
printf '[Common]\nNickname=ann\n' >"$file"
chmod 664 "$file"
DESTDIR=$stage cmake --install "$build" --component config >/dev/null
[ "$(cat "$file")" = $'[Common]\nNickname=ann' ] || fail "a reinstall changed the settings"
[ "$(stat -c %a "$file")" = 664 ] || fail "a reinstall changed the file's mode"

# Nothing went outside the staging folder.
real_after=absent
[ -e "$settings" ] && real_after=present
[ "$real_before" = "$real_after" ] || fail "the install touched $settings"
echo "settings file installs into DESTDIR as expected"
