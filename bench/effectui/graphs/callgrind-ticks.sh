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
. bench/support/callgrind.sh

dir="${1:-build}"
bench="$dir/bench/effectui/graphs/effectui_graphs_bench"
calls=200

callgrind_setup "$bench" effectui_graphs_bench

printf "%-40s %14s\n" benchmark "instr/call"

for name in BM_TransformReference/order:12 BM_TransformReference/order:13 BM_TransformReference/order:14 \
            BM_SpectrumTick/res:0/mode:0 BM_SpectrumTick/res:1/mode:0 BM_SpectrumTick/res:2/mode:0 \
            BM_SpectrumTick/res:0/mode:1 BM_SpectrumTick/res:1/mode:1 BM_SpectrumTick/res:2/mode:1 \
            BM_EqTick BM_Eq32Tick BM_EqGraphPaint BM_CurveViewPaint BM_CurveViewFreeDragStep BM_MeterTick; do
    ONDREL_BENCH_CALLS=$calls callgrind_run -- "$bench" --benchmark_filter="^$name/iterations:[0-9]+\$"
    per="$(callgrind_per "$(callgrind_measured "measured calls")" "no measured calls for $name")"
    printf "%-40s %14s\n" "$name" "$per"
done
