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

dir="${1:-build}"
counts="${2:-8 64 256}"
frames="${3:-128}"
bench="$dir/bench/engine/engine_bench"

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is not installed (apt-get install valgrind)" >&2
    exit 1
fi

if [ ! -x "$bench" ]; then
    echo "no $bench: build it first (scripts/build engine_bench)" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf "%-9s %-8s %-7s %14s\n" channels filters frames "instr/block"

for n in $counts; do
    for f in 0 1; do
        out="$work/callgrind.$n.$f"
        valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
            "$bench" --benchmark_filter="^BM_EngineBlock/channels:$n/filters:$f/frames:$frames\$" \
            --benchmark_min_time=0.05 >"$work/stdout" 2>"$work/stderr" || {
            cat "$work/stderr" >&2
            exit 1
        }
        blocks="$(sed -n 's/^measured blocks: //p' "$work/stderr" | tail -1)"
        total="$(sed -n 's/^totals: *//p' "$out" | awk '{ print $1 }')"

        if [ -z "$blocks" ] || [ "$blocks" = 0 ] || [ -z "$total" ]; then
            echo "no measured blocks for $n channels (filters $f)" >&2
            exit 1
        fi

        printf "%-9s %-8s %-7s %14s\n" "$n" "$([ "$f" = 1 ] && echo on || echo off)" "$frames" \
            "$(awk -v t="$total" -v b="$blocks" 'BEGIN { printf "%.0f", t / b }')"
    done
done
