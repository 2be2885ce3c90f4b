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

dir="${1:-build}"
calls="${2:-60}"
bench="$dir/bench/effectui/panels/effectui_panels_bench"

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is not installed (apt-get install valgrind)" >&2
    exit 1
fi

if [ ! -x "$bench" ]; then
    echo "no $bench: build it first (scripts/build effectui_panels_bench)" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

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
    out="$work/callgrind.$name"
    ONDREL_BENCH_CALLS="$calls" valgrind --tool=callgrind --collect-atstart=no \
        --toggle-collect="ondrel::$function(*" --callgrind-out-file="$out" \
        "$bench" --benchmark_filter="^BM_$name/iterations:[0-9]+\$" \
        >"$work/stdout" 2>"$work/stderr" || {
        cat "$work/stderr" >&2
        exit 1
    }
    total="$(sed -n 's/^totals: *//p' "$out" | awk '{ print $1 }')"

    if [ -z "$total" ] || [ "$total" = 0 ]; then
        echo "nothing collected for BM_$name" >&2
        exit 1
    fi

    printf "%-18s %14s\n" "BM_$name" "$(awk -v t="$total" -v c="$calls" 'BEGIN { printf "%.0f", t / c }')"
done
