#!/usr/bin/env bash
# Instructions per analysis tick of the analyser editors under callgrind, for people (not
# run by CI).
#
#   bench/effectui/graphs/callgrind-ticks.sh [build folder]
#
# Runs 200 measured calls of each benchmark of effectui_graphs_bench under callgrind (the
# bench toggles collection around each call) and prints instructions per call: the
# transform alone at 4096, 8192 and 16384 points, the Spectrum tick at each resolution in
# smooth and bands mode, the EQ and EQ 32 ticks, one EQ graph paint, one curve view paint
# (760 x 300, 64 nodes), one Free-tool drag step of the curve view and one Meter tick with
# a full goniometer update. Needs valgrind
# (Debian package "valgrind") and a built effectui_graphs_bench (scripts/build effectui_graphs_bench).
set -euo pipefail
cd "$(dirname "$0")/../../.."

dir="${1:-build}"
bench="$dir/bench/effectui/graphs/effectui_graphs_bench"
calls=200

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is not installed (apt-get install valgrind)" >&2
    exit 1
fi

if [ ! -x "$bench" ]; then
    echo "no $bench: build it first (scripts/build effectui_graphs_bench)" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf "%-40s %14s\n" benchmark "instr/call"

for name in BM_TransformReference/order:12 BM_TransformReference/order:13 BM_TransformReference/order:14 \
            BM_SpectrumTick/res:0/mode:0 BM_SpectrumTick/res:1/mode:0 BM_SpectrumTick/res:2/mode:0 \
            BM_SpectrumTick/res:0/mode:1 BM_SpectrumTick/res:1/mode:1 BM_SpectrumTick/res:2/mode:1 \
            BM_EqTick BM_Eq32Tick BM_EqGraphPaint BM_CurveViewPaint BM_CurveViewFreeDragStep BM_MeterTick; do
    out="$work/callgrind.out"
    ONDREL_BENCH_CALLS=$calls valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
        "$bench" --benchmark_filter="^$name/iterations:[0-9]+\$" >"$work/stdout" 2>"$work/stderr" || {
        cat "$work/stderr" >&2
        exit 1
    }
    measured="$(sed -n 's/^measured calls: //p' "$work/stderr" | tail -1)"
    total="$(sed -n 's/^totals: *//p' "$out" | awk '{ print $1 }')"

    if [ -z "$measured" ] || [ "$measured" = 0 ] || [ -z "$total" ]; then
        echo "no measured calls for $name" >&2
        exit 1
    fi

    printf "%-40s %14s\n" "$name" "$(awk -v t="$total" -v c="$measured" 'BEGIN { printf "%.0f", t / c }')"
done
