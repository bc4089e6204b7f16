#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A fuzz target as a test whose verdict depends on the code alone, never on
# luck, on the machine's speed or on where the tree was checked out:
#
#   fuzz_test.sh inputs PROGRAM SUPPRESSIONS FOLDER...
#       every file in the folders (the seed corpus and the past findings) once,
#       whole, in name order;
#   fuzz_test.sh seeded PROGRAM SUPPRESSIONS RUNS FINDINGS FOLDER...
#       RUNS inputs made by libFuzzer from a fixed seed, starting from the
#       files in the folders; an input that breaks a property is kept in
#       FINDINGS.
#
# SUPPRESSIONS is the folder of the sanitizers' suppression files.
#
# The seeded run makes the same inputs every time, wherever the tree is and
# whoever starts it. It learns from coverage alone, not from the values the
# code compares (-use_cmp=0): those include addresses and file descriptors,
# which differ with where the program was built and what its starter had
# open. And the target runs alike every time: addresses not randomised, Qt's
# hashes seeded alike, the same environment, arguments and file names, no
# inherited files. Random exploration, comparisons included, is scripts/fuzz.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mode=$1
program=$(realpath "$2")
suppressions=$(realpath "$3")
shift 3

# The targets write their files below TMPDIR: in memory where there is room,
# since the settings target syncs every file it writes.
scratch_base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_base=/dev/shm
scratch=$(mktemp -d -p "$scratch_base" tolvex-fuzz-test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tmp" "$scratch/corpus" "$scratch/found" "$scratch/inputs"
ln -s "$program" "$scratch/target"
cp "$suppressions/lsan.supp" "$scratch/lsan.supp"
cp "$suppressions/ubsan.supp" "$scratch/ubsan.supp"

same_addresses=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    same_addresses=(setarch "$(uname -m)" -R)
else
    echo "NOTE: setarch -R is refused here: addresses are randomised, so the seeded run may vary"
fi

# run ARGUMENTS...: the target in the scratch folder with this environment
# alone and no open file but its standard ones, so that the files it opens
# get the same numbers whoever starts it; what it prints goes to
# $scratch/log.
run() {
    (
        cd "$scratch"
        for open in /proc/"$BASHPID"/fd/*; do
            fd=${open##*/}
            if [ "$fd" -gt 2 ]; then
                eval "exec $fd>&-"
            fi
        done
        exec env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 TMPDIR="$scratch/tmp" QT_HASH_SEED=0 \
            ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:check_initialization_order=1:print_stacktrace=1 \
            LSAN_OPTIONS=suppressions=lsan.supp:print_suppressions=0 \
            UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=ubsan.supp:print_suppressions=0 \
            "${same_addresses[@]}" ./target "$@"
    ) </dev/null >"$scratch/log" 2>&1
}

# The files of the folders, in name order.
files=()
for folder in "$@"; do
    [ -d "$folder" ] || continue
    while IFS= read -r -d '' file; do
        files+=("$(realpath "$file")")
    done < <(find "$folder" -type f -print0 | sort -z)
done
[ ${#files[@]} -gt 0 ] || fail "no inputs in $*"

case $mode in
inputs)
    echo "-- ${#files[@]} inputs from $*"
    # Files given one by one run whole, however long (a corpus folder would
    # be cut to -max_len).
    run -timeout=120 "${files[@]}" || {
        cat "$scratch/log" >&2
        fail "an input above broke a property or crashed"
    }
    executed=$(grep -c '^Executed ' "$scratch/log" || true)
    [ "$executed" -eq ${#files[@]} ] || {
        cat "$scratch/log" >&2
        fail "only $executed of ${#files[@]} inputs ran"
    }
    echo "PASS: every input kept the properties"
    ;;
seeded)
    runs=$1
    findings=$2
    # The starting inputs as copies named by their place in name order, in a
    # list: libFuzzer would take a folder's files in the order the file
    # system lists them, which differs between machines, and equal sizes
    # keep that order.
    seeds=()
    for file in "${files[@]}"; do
        copy=inputs/$(printf '%05d' ${#seeds[@]})
        cp "$file" "$scratch/$copy"
        seeds+=("$copy")
    done
    (IFS=,; printf '%s' "${seeds[*]}") >"$scratch/seeds"
    echo "-- $runs inputs from seed 1, starting from the ${#files[@]} inputs in $*"
    # New inputs go to the scratch folder, never into the source tree. No
    # reload of the corpus from disk: that one goes by the clock.
    status=0
    run -seed=1 -runs="$runs" -max_len=4096 -timeout=120 -reload=0 -use_cmp=0 -print_final_stats=1 \
        -artifact_prefix=found/ -seed_inputs=@seeds corpus || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 80 "$scratch/log" >&2
        mkdir -p "$findings"
        for found in "$scratch"/found/*; do
            [ -e "$found" ] || continue
            cp "$found" "$findings/"
            echo "kept: $findings/$(basename "$found")" >&2
        done
        fail "an input made from seed 1 broke a property or crashed (status $status); run it again with: $program FILE"
    fi
    # What the run reached: the same on every run of the same code.
    grep -E '^#[0-9]+[[:space:]]+DONE ' "$scratch/log" | sed -E 's/ (exec\/s|rss): [^ ]+//g'
    echo "PASS: every input kept the properties"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
