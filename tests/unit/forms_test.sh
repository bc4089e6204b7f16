#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# How the program's files may include one another:
# - a form (a Frm* file) includes no other form's header: the forms meet
#   through the application object's small interface;
# - no two units include each other, directly or round a circle (a unit is a
#   header with its source: Foo.h and Foo.cpp).
#
# Usage: forms_test.sh SOURCE_DIR
set -uo pipefail

src=$1
failed=0

for file in "$src"/gui/Frm*.h "$src"/gui/Frm*.cpp; do
    [ -e "$file" ] || continue
    own=$(basename "$file")
    own=${own%.*}
    while IFS= read -r header; do
        [ "$header" = "$own" ] && continue
        echo "$file: a form includes the form header $header.h"
        failed=1
    done < <(grep -oE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*/)?Frm[A-Za-z]+\.h"' "$file" |
        grep -oE 'Frm[A-Za-z]+' | sort -u)
done

# The units and what they include, as "unit included-unit" pairs, both as
# paths below SOURCE_DIR without the extension.
declare -A edges
while IFS= read -r file; do
    rel=${file#"$src"/}
    unit=${rel%.*}
    dir=$(dirname "$file")
    while IFS= read -r header; do
        if [ -e "$dir/$header" ]; then
            target=$(realpath -m --relative-to="$src" "$dir/$header")
        elif [ -e "$src/$header" ]; then
            target=$(realpath -m --relative-to="$src" "$src/$header")
        else
            continue
        fi
        target=${target%.*}
        [ "$target" = "$unit" ] && continue
        edges[$unit]+=" $target"
    done < <(grep -oE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$file" |
        sed -E 's/.*"([^"]+)"/\1/')
done < <(find "$src" -name '*.h' -o -name '*.cpp')

# Depth-first search; a unit met again while it is on the path closes a circle.
declare -A state # 1: on the path, 2: done
path=()
visit() {
    local unit=$1 next
    state[$unit]=1
    path+=("$unit")
    for next in ${edges[$unit]:-}; do
        case ${state[$next]:-0} in
        1)
            local circle=() i started=0
            for i in "${path[@]}"; do
                [ "$i" = "$next" ] && started=1
                [ $started -eq 1 ] && circle+=("$i")
            done
            echo "include circle: ${circle[*]} $next" | sed 's/ / -> /g; s/include -> circle: -> /include circle: /'
            failed=1
            ;;
        0) visit "$next" ;;
        esac
    done
    unset 'path[${#path[@]}-1]'
    state[$unit]=2
}
for unit in "${!edges[@]}"; do
    [ "${state[$unit]:-0}" -eq 0 ] && visit "$unit"
done

[ $failed -eq 0 ] && echo "no form includes another, and no units include each other"
exit $failed
