# SPDX-License-Identifier: GPL-3.0-or-later
#
# What bench/receive and bench/peers share: a private subnet of network
# namespaces (tests/system/lan), the small C tools built beside it, and
# readings of a process's CPU time, memory and UDP counters from /proc.
# Sourced, not run.

bench_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bench_root="$(dirname "$bench_here")"
lan="$bench_root/tests/system/lan"
Port=16667
PortHex=411B

bench_require_root() { # name
    if [ "$(id -u)" -ne 0 ]; then
        echo "$1: needs root (it builds a private subnet of network namespaces)" >&2
        exit 1
    fi
}

bench_start() { # build-dir -> sets work, tools, subnet; removes both on exit
    for program in "$1/src/gui/tolvex" "$1/src/cli/tolvex-cli"; do
        if [ ! -x "$program" ]; then
            echo "bench: $program is missing; build first (cmake --build --preset default)" >&2
            exit 1
        fi
    done
    work="$(mktemp -d /tmp/tolvex-bench.XXXXXX)"
    bench_pids=()
    subnet=""
    trap bench_cleanup EXIT
    tools="$work/udp-tools"
    cc -O2 -Wall -o "$tools" "$bench_here/udp-tools.c"
}

# The desktop program's own files (its history, its user settings) go below
# the benchmark's folder, not into the home of whoever runs it. With "off" the
# history is not kept. Sets desktop_home: assignments for env.
bench_desktop_home() { # on|off
    mkdir -p "$work/data" "$work/config/tolvex"
    if [ "$1" = off ]; then
        printf '[History]\nKeep=false\n' >"$work/config/tolvex/history.conf"
    fi
    desktop_home=(HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config")
}

bench_cleanup() {
    local pid
    for pid in "${bench_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -n "$subnet" ] && "$lan" down "$subnet" >/dev/null 2>&1
    rm -rf "$work"
}

bench_subnet() { # hosts -> sets subnet
    subnet="$("$lan" up --owner $$ "$1")"
}

# Starts a command on a host of the subnet in the background, its output to
# the given file; sets started_pid (the command's own pid).
start_on() { # host output-file command...
    local host="$1" output="$2"
    shift 2
    "$lan" exec "$subnet" "$host" -- "$@" >"$output" 2>"$output.err" &
    started_pid=$!
    bench_pids+=("$started_pid")
}

run_on() { # host command... (in the foreground)
    local host="$1"
    shift
    "$lan" exec "$subnet" "$host" -- "$@"
}

stop_pid() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Nanoseconds on the CPU, summed over the process's threads.
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ total += $1 } END { printf "%.0f", total }'
}

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

# The highest RSS since the process started or since "5" was written to its
# clear_refs.
peak_rss_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }

# Datagrams the kernel handed to sockets in the process's network namespace,
# and those it dropped for want of room in a receive buffer.
udp_counters() { # pid -> "in rcvbuf-errors"
    awk '/^Udp:/ { if (!header) { for (i = 1; i <= NF; ++i) column[$i] = i; header = 1 }
                  else { print $column["InDatagrams"], $column["RcvbufErrors"] } }' \
        "/proc/$1/net/snmp"
}

# Bytes waiting in the receive queue of the listening port.
queued_bytes() {
    local queue
    queue="$(awk -v port=":$PortHex" '$2 ~ port"$" { split($5, q, ":"); print q[2]; exit }' \
        "/proc/$1/net/udp")"
    if [ -z "$queue" ]; then echo -1; else echo $((16#$queue)); fi
}

wait_listening() { # pid name
    for _ in $(seq 200); do
        if [ "$(queued_bytes "$1" 2>/dev/null || echo -1)" != -1 ]; then
            return 0
        fi
        kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    echo "bench: $2 did not start listening" >&2
    exit 1
}

# Waits until the receive queue is empty and the process has used less than
# 2 ms of CPU in 300 ms: it has handled everything that came.
wait_idle() { # pid
    local before after
    for _ in $(seq 600); do
        before="$(cpu_ns "$1")"
        sleep 0.3
        after="$(cpu_ns "$1")"
        if [ "$(queued_bytes "$1")" = 0 ] && [ $((after - before)) -lt 2000000 ]; then
            return 0
        fi
    done
    echo "bench: the receiver never became idle" >&2
}

median() { # values... -> median
    printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'; }
