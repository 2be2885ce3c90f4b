#!/usr/bin/env bash
# Instructions under callgrind of the recorder's write, the player's render and the
# waveform's peaks, for people (not run by CI).
#
#   bench/pads/callgrind-retro.sh [build folder]
#
# Runs each benchmark of pads_bench's RetroBench under callgrind for a fixed number of
# calls, counts only the measured calls (the bench toggles collection around each one)
# and prints instructions per call and per frame. Needs valgrind (Debian package
# "valgrind") and a built pads_bench (scripts/build pads_bench).
set -euo pipefail
cd "$(dirname "$0")/../.."

dir="${1:-build}"
bench="$dir/bench/pads/pads_bench"

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is not installed (apt-get install valgrind)" >&2
    exit 1
fi

if [ ! -x "$bench" ]; then
    echo "no $bench: build it first (scripts/build pads_bench)" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf "%-24s %14s %14s\n" benchmark "instr/call" "instr/frame"

for name in BM_RetroRecorderWrite:2000 BM_RetroPlayerRender:2000 BM_RetroWaveformPeaks:2; do
    bm="${name%%:*}"
    calls_wanted="${name##*:}"
    out="$work/callgrind.$bm"
    ONDREL_BENCH_CALLS="$calls_wanted" valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
        "$bench" --benchmark_filter="^$bm/iterations:[0-9]+\$" >"$work/stdout" 2>"$work/stderr" || {
        cat "$work/stderr" >&2
        exit 1
    }
    calls="$(sed -n 's/^retro measured calls: //p' "$work/stderr" | tail -1)"
    frames="$(sed -n 's/^retro measured frames: //p' "$work/stderr" | tail -1)"
    total="$(sed -n 's/^totals: *//p' "$out" | awk '{ print $1 }')"

    if [ -z "$calls" ] || [ "$calls" = 0 ] || [ -z "$total" ]; then
        echo "no measured calls for $bm" >&2
        exit 1
    fi

    printf "%-24s %14s %14s\n" "$bm" \
        "$(awk -v t="$total" -v c="$calls" 'BEGIN { printf "%.0f", t / c }')" \
        "$(awk -v t="$total" -v f="$frames" 'BEGIN { printf "%.2f", t / f }')"
done
