#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The layers the build is meant to keep: a rules library includes no widget or
# GUI header and no header of a form, only headers of rules libraries and of
# the platform's interfaces.
#
# Usage: layers_test.sh QT_INCLUDE_DIR SOURCE_DIR -- ALLOWED_HEADER... -- CHECKED_FILE...
set -uo pipefail

qt=$1 src=$2
shift 2
[ "$1" = "--" ] && shift
allowed=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    allowed+=("$(realpath -m "$1")")
    shift
done
shift

failed=0
for file in "$@"; do
    case $file in *.h | *.cpp) ;; *) continue ;; esac
    while IFS= read -r line; do
        header=${line#*[<\"]}
        header=${header%%[>\"]*}
        case $line in
        *'<'*)
            if [ -e "$qt/QtWidgets/$header" ] || [ -e "$qt/QtGui/$header" ]; then
                echo "$file: includes the GUI header <$header>"
                failed=1
            fi
            ;;
        *)
            here=$(dirname "$file")
            if [ -e "$here/$header" ]; then
                target=$(realpath -m "$here/$header")
            else
                target=$(realpath -m "$src/$header")
            fi
            found=0
            for ok in "${allowed[@]}"; do
                [ "$ok" = "$target" ] && found=1 && break
            done
            if [ $found -eq 0 ]; then
                echo "$file: includes \"$header\", which belongs to no rules library"
                failed=1
            fi
            ;;
        esac
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
done
[ $failed -eq 0 ] && echo "every rules library keeps to its layer ($# files)"
exit $failed
