#!/usr/bin/env bash
# Instructions per engine block under callgrind, for people (not run by CI).
#
#   bench/engine/callgrind-block.sh [--inserts] [build folder] [channel counts] [frames]
#
# Runs BM_EngineBlock of engine_bench under callgrind for each channel count with the
# strip filters off, both on and the high-pass alone ("hp"), and BM_EngineBlockNoSource
# (the bare strips with the input "None", "none"); counts only the measured blocks (the
# bench toggles collection around each one) and prints instructions per block. With
# --inserts it runs BM_EngineBlockInserts instead (the high-pass on and an EQ, a
# Compressor and a Limiter on each channel), on silence, on noise and without a source,
# by default for 8 and 64 channels in 256-frame blocks. Needs valgrind (Debian package "valgrind") and a built engine_bench
# (scripts/build engine_bench). ONDREL_BENCH_SSE2=1 in the environment measures the SSE2
# code instead of the AVX code.
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/support/callgrind.sh

inserts=0
if [ "${1:-}" = "--inserts" ]; then
    inserts=1
    shift
fi

dir="${1:-build}"
if [ "$inserts" = 1 ]; then
    counts="${2:-8 64}"
    frames="${3:-256}"
    column=input
else
    counts="${2:-8 64 256}"
    frames="${3:-128}"
    column=filters
fi
bench="$dir/bench/engine/engine_bench"

callgrind_setup "$bench" engine_bench

printf "%-9s %-8s %-7s %14s\n" channels "$column" frames "instr/block"

for n in $counts; do
    for f in 0 1 2 3; do
        if [ "$inserts" = 1 ]; then
            [ "$f" = 3 ] && continue
            filter="^BM_EngineBlockInserts/channels:$n/frames:$frames/input:$f\$"
            label="$(case "$f" in 0) echo silence ;; 1) echo noise ;; *) echo none ;; esac)"
        elif [ "$f" = 3 ]; then
            filter="^BM_EngineBlockNoSource/channels:$n/frames:$frames\$"
            label=none
        else
            filter="^BM_EngineBlock/channels:$n/filters:$f/frames:$frames\$"
            label="$(case "$f" in 0) echo off ;; 1) echo on ;; *) echo hp ;; esac)"
        fi

        callgrind_run -- "$bench" --benchmark_filter="$filter" --benchmark_min_time=0.05
        per="$(callgrind_per "$(callgrind_measured "measured blocks")" "no measured blocks for $n channels ($column $label)")"
        printf "%-9s %-8s %-7s %14s\n" "$n" "$label" "$frames" "$per"
    done
done
