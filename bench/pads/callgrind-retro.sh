#!/usr/bin/env bash
# Instructions under callgrind of the recorder's write, the player's render and the
# waveform's peaks (from the take, and from its overview), for people (not run by CI).
#
#   bench/pads/callgrind-retro.sh [build folder]
#
# Runs each benchmark of pads_views_bench's RetroBench under callgrind for a fixed number of
# calls, counts only the measured calls (the bench toggles collection around each one)
# and prints instructions per call and per frame. Needs valgrind (Debian package
# "valgrind") and a built pads_views_bench (scripts/build pads_views_bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/support/callgrind.sh

dir="${1:-build}"
bench="$dir/bench/pads/pads_views_bench"

callgrind_setup "$bench" pads_views_bench

printf "%-34s %14s %14s\n" benchmark "instr/call" "instr/frame"

for name in BM_RetroRecorderWrite:2000 BM_RetroPlayerRender:2000 BM_RetroWaveformPeaks:2 BM_RetroWaveformPeaksFromOverview:2; do
    bm="${name%%:*}"
    calls_wanted="${name##*:}"
    ONDREL_BENCH_CALLS="$calls_wanted" callgrind_run -- "$bench" --benchmark_filter="^$bm/iterations:[0-9]+\$"
    perCall="$(callgrind_per "$(callgrind_measured "retro measured calls")" "no measured calls for $bm")"
    perFrame="$(callgrind_per "$(callgrind_measured "retro measured frames")" "no measured frames for $bm" 2)"
    printf "%-34s %14s %14s\n" "$bm" "$perCall" "$perFrame"
done
