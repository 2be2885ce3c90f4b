#!/usr/bin/env bash
# Instructions per call under callgrind, for people (not run by CI).
#
#   bench/hardware/callgrind-callback.sh [build folder]
#
# Runs a bare 512-frame readTapRing and the shared output device's callback for one
# 512-frame block with 0, 1, 2 and 32 taps under callgrind, counts only the measured
# calls (the bench toggles collection around each one) and prints instructions per call.
# Needs valgrind (Debian package "valgrind") and a built hardware_bench
# (scripts/build hardware_bench).
set -euo pipefail
cd "$(dirname "$0")/../.."

dir="${1:-build}"
bench="$dir/bench/hardware/hardware_bench"

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is not installed (apt-get install valgrind)" >&2
    exit 1
fi

if [ ! -x "$bench" ]; then
    echo "no $bench: build it first (scripts/build hardware_bench)" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf "%-34s %14s\n" benchmark "instr/call"

for filter in 'BM_ReadTapRing' 'BM_SharedDeviceCallback/taps:0' 'BM_SharedDeviceCallback/taps:1' \
              'BM_SharedDeviceCallback/taps:2' 'BM_SharedDeviceCallback/taps:32'; do
    out="$work/callgrind.out"
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
        "$bench" --benchmark_filter="^${filter}\$" --benchmark_min_time=0.05 >"$work/stdout" 2>"$work/stderr" || {
        cat "$work/stderr" >&2
        exit 1
    }
    calls="$(sed -n 's/^measured calls: //p' "$work/stderr" | tail -1)"
    total="$(sed -n 's/^totals: *//p' "$out" | awk '{ print $1 }')"

    if [ -z "$calls" ] || [ "$calls" = 0 ] || [ -z "$total" ]; then
        echo "no measured calls for $filter" >&2
        exit 1
    fi

    printf "%-34s %14s\n" "$filter" "$(awk -v t="$total" -v c="$calls" 'BEGIN { printf "%.0f", t / c }')"
done
