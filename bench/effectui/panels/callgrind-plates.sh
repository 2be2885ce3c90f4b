#!/usr/bin/env bash
# Instructions per call of the face plates' message-thread work under callgrind, for
# people (not run by CI).
#
#   bench/effectui/panels/callgrind-plates.sh [build folder] [calls]
#
# Runs each benchmark of effectui_panels_bench under callgrind for a fixed number of calls,
# collects only inside the measured function and prints instructions per call: the Bass
# Contour plate's 16 ms tick, its full control sync, the needle meter's paint, the strip one
# needle step repaints, the plate's
# paint with its texture already made, the making of a 1000 x 490 texture, the bus and
# multiband compressor editors' ticks and paints (DynamicsPanelsBench.cpp), one full
# evaluation of the Channel Strip editor's response curve (14 sections, 384 px), and the VU
# Meter editor's tick, a whole VU face's paint and the paint of one needle step's area, the
# Tape Stop graph's paint and the Vinyl Noise record's paint (PanelEditorsBench.cpp). Needs
# valgrind (Debian package "valgrind") and a built effectui_panels_bench
# (scripts/build effectui_panels_bench).
set -euo pipefail
cd "$(dirname "$0")/../../.."
. bench/support/callgrind.sh

dir="${1:-build}"
calls="${2:-60}"
bench="$dir/bench/effectui/panels/effectui_panels_bench"

callgrind_setup "$bench" effectui_panels_bench

printf "%-18s %14s\n" benchmark "instr/call"

for pair in FaceTick:benchFaceTick FaceSync:benchFaceSync NeedlePaint:benchNeedlePaint \
            NeedleStepPaint:benchNeedleStepPaint \
            PlatePaint:benchPlatePaint StreakTexture:benchStreakTexture BusTick:benchBusTick \
            GrFacePaint:benchGrFacePaint MultibandTick:benchMultibandTick MbGraphPaint:benchMbGraphPaint \
            GrMeterPaint:benchGrMeterPaint StripGCurve:benchStripGCurve VuTick:benchVuTick \
            VuFacePaint:benchVuFacePaint VuNeedleStepPaint:benchVuNeedleStepPaint \
            TapeGraphPaint:benchTapeGraphPaint VinylRecordPaint:benchVinylRecordPaint; do
    name="${pair%%:*}"
    function="${pair#*:}"
    ONDREL_BENCH_CALLS="$calls" callgrind_run --toggle-collect="ondrel::$function(*" -- \
        "$bench" --benchmark_filter="^BM_$name/iterations:[0-9]+\$"
    per="$(callgrind_per "$calls" "nothing collected for BM_$name")"
    printf "%-18s %14s\n" "BM_$name" "$per"
done
