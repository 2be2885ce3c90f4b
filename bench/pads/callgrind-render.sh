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
. bench/support/callgrind.sh

dir="${1:-build}"
bench="$dir/bench/pads/pads_bench"

callgrind_setup "$bench" pads_bench

printf "%-7s %-8s %14s\n" voices master "instr/call"

for voices in 16 0; do
    for cut in 0 6; do
        ONDREL_BENCH_CALLS=2000 callgrind_run -- \
            "$bench" --benchmark_filter="^BM_PadsRender/voices:$voices/masterCutDb:$cut/iterations:[0-9]+\$"
        per="$(callgrind_per "$(callgrind_measured "measured calls")" "no measured calls for $voices voices (master -$cut dB)")"
        printf "%-7s %-8s %14s\n" "$voices" "-$cut dB" "$per"
    done
done
