#!/usr/bin/env bash
# Instructions per timer tick and per paint of the metering editors open in their frames,
# under callgrind, for people (not run by CI).
#
#   bench/effectui/panels/callgrind-editors.sh [build folder] [calls]
#
# Runs each benchmark of OpenEditorsBench.cpp (the Spectrum, Meter, VU Meter and Channel
# Strip editors at the 1.28 scale their windows open at on a large display, pink noise
# through their effects) under callgrind for a fixed number of calls, twice: once collecting
# only inside the editor's timer tick, once only inside the paint of what that tick asked
# to repaint. Prints instructions per call of each, the pixels repainted per tick and the
# boxes they come in (each costs a window a clear, a pass of its paint and a copy to the
# display), and the instructions per second of both together at the editor's tick rate
# (16 ms for the VU Meter, 33 ms for the others). Needs valgrind (Debian package "valgrind") and a built
# effectui_panels_bench (scripts/build effectui_panels_bench).
set -euo pipefail
cd "$(dirname "$0")/../../.."
. bench/support/callgrind.sh

dir="${1:-build}"
calls="${2:-120}"
bench="$dir/bench/effectui/panels/effectui_panels_bench"

callgrind_setup "$bench" effectui_panels_bench

printf "%-22s %14s %14s %10s %8s %14s\n" benchmark "tick instr" "paint instr" pixels boxes "instr/s"

for pair in OpenSpectrum:30 OpenMeter:30 OpenVuMeter:60 OpenChannelStrip:30; do
    name="${pair%%:*}"
    rate="${pair#*:}"
    filter="--benchmark_filter=^BM_$name/iterations:[0-9]+\$"

    ONDREL_BENCH_CALLS="$calls" callgrind_run --toggle-collect="ondrel::benchEditorTick(*" -- "$bench" "$filter"
    tick="$(callgrind_per "$calls" "nothing collected for the tick of BM_$name")"
    pixels="$(grep -o 'pixels=[0-9.]*k\?' "$work/stdout" | tail -1 | sed 's/pixels=//')"
    boxes="$(grep -o 'areas=[0-9.]*' "$work/stdout" | tail -1 | sed 's/areas=//')"

    ONDREL_BENCH_CALLS="$calls" callgrind_run --toggle-collect="ondrel::benchEditorPaint(*" -- "$bench" "$filter"
    paint="$(callgrind_per "$calls" "nothing collected for the paint of BM_$name")"

    printf "%-22s %14s %14s %10s %8s %14s\n" "BM_$name" "$tick" "$paint" "$pixels" "${boxes:-?}" \
        "$(awk -v t="$tick" -v p="$paint" -v r="$rate" 'BEGIN { printf "%.0f", (t + p) * r }')"
done
