#!/usr/bin/env bash
# Instructions per 480-frame packet under callgrind, for people (not run by CI).
#
#   bench/hardware/callgrind-delivery.sh [build folder]
#
# Runs the benchmarks of hardware_bench under callgrind, collecting only inside the
# measured calls (TapRing::write for the bare write, CaptureSum::addFrames for the
# delivery path, which includes its ring write), and divides by the fixed packet count.
# Needs valgrind (Debian package "valgrind") and a built hardware_bench
# (scripts/build hardware_bench).
set -euo pipefail
cd "$(dirname "$0")/../.."

dir="${1:-build}"
bench="$dir/bench/hardware/hardware_bench"
packets=20000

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

printf "%-32s %14s\n" benchmark "instr/packet"

run() {
    local filter="$1" collect="$2" out="$work/callgrind.out"
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect="$collect" --callgrind-out-file="$out" \
        "$bench" --benchmark_filter="$filter" >"$work/stdout" 2>"$work/stderr" || {
        cat "$work/stderr" >&2
        exit 1
    }
    local total
    total="$(sed -n 's/^totals: *//p' "$out" | awk '{ print $1 }')"
    printf "%-32s %14s\n" "$3" "$(awk -v t="$total" -v p="$packets" 'BEGIN { printf "%.0f", t / p }')"
}

run '^BM_TapRingWrite' 'ondrel::TapRing::write*' "TapRing::write"
run '^BM_CaptureDelivery/streams:1' 'ondrel::appcap::CaptureSum::addFrames*' "delivery, one stream"
run '^BM_CaptureDelivery/streams:2' 'ondrel::appcap::CaptureSum::addFrames*' "delivery, two streams summed"
