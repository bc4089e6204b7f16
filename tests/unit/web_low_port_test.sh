#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A port below 1024, asked for without the right to listen on one: the web
# server says why in plain words. The right is taken away from the server's
# process alone, whoever runs the test.
driver="$1"
folder="$(mktemp -d)"
trap 'rmdir "$folder"' EXIT
if ! setpriv --bounding-set -net_bind_service true 2>/dev/null; then
    echo "cannot take the right to listen on low ports away here"
    exit 77
fi
out="$(setpriv --bounding-set -net_bind_service --inh-caps -net_bind_service \
    "$driver" serve "$folder" --addr 127.0.0.1 --port 81 2>&1)"
status=$?
echo "$out"
[ "$status" -eq 1 ] &&
    echo "$out" | grep -q "The web server cannot listen on port 81: ports below 1024 need administrator rights. Choose a port from 1024 up, for example 8080."
