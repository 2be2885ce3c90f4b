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
. bench/support/callgrind.sh

dir="${1:-build}"
bench="$dir/bench/hardware/hardware_bench"
packets=20000

callgrind_setup "$bench" hardware_bench

printf "%-32s %14s\n" benchmark "instr/packet"

run() {
    callgrind_run --toggle-collect="$2" -- "$bench" --benchmark_filter="$1"
    local per
    per="$(callgrind_per "$packets" "nothing collected for $3")"
    printf "%-32s %14s\n" "$3" "$per"
}

run '^BM_TapRingWrite' 'ondrel::TapRing::write*' "TapRing::write"
run '^BM_CaptureDelivery/streams:1' 'ondrel::appcap::CaptureSum::addFrames*' "delivery, one stream"
run '^BM_CaptureDelivery/streams:2' 'ondrel::appcap::CaptureSum::addFrames*' "delivery, two streams summed"
