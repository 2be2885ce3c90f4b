#!/usr/bin/env bash
# Instructions per engine block under callgrind, for people (not run by CI).
#
#   bench/engine/callgrind-block.sh [build folder] [channel counts] [frames]
#
# Runs BM_EngineBlock of engine_bench under callgrind for each channel count with the
# strip filters off and on, counts only the measured blocks (the bench toggles collection
# around each one) and prints instructions per block. Needs valgrind (Debian package
# "valgrind") and a built engine_bench (scripts/build engine_bench). ONDREL_BENCH_SSE2=1
# in the environment measures the SSE2 code instead of the AVX code.
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/support/callgrind.sh

dir="${1:-build}"
counts="${2:-8 64 256}"
frames="${3:-128}"
bench="$dir/bench/engine/engine_bench"

callgrind_setup "$bench" engine_bench

printf "%-9s %-8s %-7s %14s\n" channels filters frames "instr/block"

for n in $counts; do
    for f in 0 1; do
        callgrind_run -- "$bench" --benchmark_filter="^BM_EngineBlock/channels:$n/filters:$f/frames:$frames\$" \
            --benchmark_min_time=0.05
        per="$(callgrind_per "$(callgrind_measured "measured blocks")" "no measured blocks for $n channels (filters $f)")"
        printf "%-9s %-8s %-7s %14s\n" "$n" "$([ "$f" = 1 ] && echo on || echo off)" "$frames" "$per"
    done
done
