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
. bench/support/callgrind.sh

dir="${1:-build}"
bench="$dir/bench/hardware/hardware_bench"

callgrind_setup "$bench" hardware_bench

printf "%-34s %14s\n" benchmark "instr/call"

for filter in 'BM_ReadTapRing' 'BM_SharedDeviceCallback/taps:0' 'BM_SharedDeviceCallback/taps:1' \
              'BM_SharedDeviceCallback/taps:2' 'BM_SharedDeviceCallback/taps:32'; do
    callgrind_run -- "$bench" --benchmark_filter="^${filter}\$" --benchmark_min_time=0.05
    per="$(callgrind_per "$(callgrind_measured "measured calls")" "no measured calls for $filter")"
    printf "%-34s %14s\n" "$filter" "$per"
done
