#!/usr/bin/env bash
# Instructions per SamplePads::render call under callgrind, for people (not run by CI).
#
#   bench/pads/callgrind-render.sh [build folder]
#
# Runs 2000 calls of BM_PadsRender of pads_bench under callgrind for 16 playing pads and
# for idle pads, with the master at 0 dB and at -6 dB, counts only the measured calls (the
# bench toggles collection around each one) and prints instructions per call. Needs valgrind (Debian
# package "valgrind") and a built pads_bench (scripts/build pads_bench).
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

printf "%-7s %-8s %14s\n" voices master "instr/call"

for voices in 16 0; do
    for cut in 0 6; do
        out="$work/callgrind.$voices.$cut"
        ONDREL_BENCH_CALLS=2000 valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
            "$bench" --benchmark_filter="^BM_PadsRender/voices:$voices/masterCutDb:$cut/iterations:[0-9]+\$" \
            >"$work/stdout" 2>"$work/stderr" || {
            cat "$work/stderr" >&2
            exit 1
        }
        calls="$(sed -n 's/^measured calls: //p' "$work/stderr" | tail -1)"
        total="$(sed -n 's/^totals: *//p' "$out" | awk '{ print $1 }')"

        if [ -z "$calls" ] || [ "$calls" = 0 ] || [ -z "$total" ]; then
            echo "no measured calls for $voices voices (master -$cut dB)" >&2
            exit 1
        fi

        printf "%-7s %-8s %14s\n" "$voices" "-$cut dB" \
            "$(awk -v t="$total" -v c="$calls" 'BEGIN { printf "%.0f", t / c }')"
    done
done
