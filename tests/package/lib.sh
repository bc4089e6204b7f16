# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
#
# Shared by the package tests. Sourced, not run.
set -euo pipefail

readonly SkipStatus=77
readonly AppId=net.tolvex.Tolvex
readonly IconSizes=(16 22 24 32 48 64 128 256)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# need COMMAND PACKAGE: skips the test when COMMAND is missing.
need() {
    command -v "$1" >/dev/null 2>&1 || {
        echo "SKIP: $1 is missing (Debian package $2, which scripts/setup installs)"
        exit "$SkipStatus"
    }
}

# png_size FILE: "WIDTHxHEIGHT" from the PNG header.
png_size() {
    local bytes
    read -r -a bytes < <(od -An -v -tu1 -j16 -N8 "$1")
    echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))x$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}

# The files an installation under PREFIX (relative, "usr") must hold.
installed_files() {
    local prefix=$1 size
    echo "$prefix/bin/tolvex"
    echo "$prefix/bin/tolvex-cli"
    echo "$prefix/share/applications/$AppId.desktop"
    echo "$prefix/share/metainfo/$AppId.metainfo.xml"
    for size in "${IconSizes[@]}"; do
        echo "$prefix/share/icons/hicolor/${size}x${size}/apps/$AppId.png"
    done
    echo "$prefix/share/icons/hicolor/scalable/apps/$AppId.svg"
    echo "$prefix/share/man/man1/tolvex.1.gz"
    echo "$prefix/share/man/man1/tolvex-cli.1.gz"
    echo "$prefix/share/bash-completion/completions/tolvex-cli"
    echo "$prefix/share/doc/tolvex/copyright"
    echo "$prefix/share/doc/tolvex/changelog.gz"
}
