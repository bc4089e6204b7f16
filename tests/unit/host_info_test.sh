#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the host address test in a scene of its own: namespaces for the mounts,
# the host name and the network, a host name that no file knows, a resolver
# that asks 127.0.0.1 (where the test runs its own name server) and waits long
# for an answer, and two interfaces besides loopback (one end of a pair each):
# 10.77.1.1/24, and 10.77.2.1/24 with a router to 10.88.0.0/16 behind it.
test_program="$1"
scene="$(mktemp -d)"
trap 'rm -rf "$scene"' EXIT
printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:5\n' >"$scene/resolv.conf"
printf '127.0.0.1 localhost\n' >"$scene/hosts"
printf 'hosts: files dns\n' >"$scene/nsswitch.conf"
if ! unshare --mount --uts --net true 2>/dev/null; then
    echo "cannot make namespaces here"
    exit 77
fi
unshare --mount --uts --net -- sh -ec '
    scene="$1"
    shift
    mount --bind "$scene/resolv.conf" /etc/resolv.conf
    mount --bind "$scene/hosts" /etc/hosts
    mount --bind "$scene/nsswitch.conf" /etc/nsswitch.conf
    hostname tolvex-resolver-test
    ip link set lo up
    ip link add tolvex-test type veth peer name tolvex-peer
    ip link set tolvex-peer up
    ip addr add 10.77.1.1/24 dev tolvex-test
    ip link set tolvex-test up
    ip link add tolvex-test2 type veth peer name tolvex-peer2
    ip link set tolvex-peer2 up
    ip addr add 10.77.2.1/24 dev tolvex-test2
    ip link set tolvex-test2 up
    ip route add 10.88.0.0/16 via 10.77.2.254
    "$@"
' sh "$scene" "$test_program"
