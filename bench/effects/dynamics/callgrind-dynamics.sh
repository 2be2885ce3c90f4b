#!/usr/bin/env bash
# Instructions per process call of the dynamics effects under callgrind, for people (not
# run by CI).
#
#   bench/effects/dynamics/callgrind-dynamics.sh [build folder] [benchmark names...]
#
# Runs each benchmark of effects_dynamics_bench (by default the dynamics effects and
# their siblings) for one second of 48 kHz signal in 128-frame blocks (375 calls) under
# callgrind, counts only the process calls (the bench toggles collection around each one)
# and prints instructions per call. Needs valgrind (Debian package "valgrind") and a
# built effects_dynamics_bench (scripts/build effects_dynamics_bench).
set -euo pipefail
cd "$(dirname "$0")/../../.."
. bench/support/callgrind.sh

dir="${1:-build}"
shift || true
bench="$dir/bench/effects/dynamics/effects_dynamics_bench"

names=("$@")
if [ "${#names[@]}" -eq 0 ]; then
    names=(BM_Compressor BM_Compressor_Quiet BM_Compressor_Tail BM_Limiter BM_Limiter_Limiting BM_Limiter_Tail
           BM_Gate BM_Gate_Tail BM_Expander BM_Expander_Expanding BM_Expander_KeyFiltered
           BM_Compound/Ducking BM_Compound/Multiband BM_Compound/MultibandSoloed BM_Compound/BusComp
           BM_Compound/BusCompAutoAnalog BM_Periphery/DeEsser BM_Eq BM_Eq_EightSections)
fi

callgrind_setup "$bench" effects_dynamics_bench

printf "%-30s %14s\n" benchmark "instr/call"

for name in "${names[@]}"; do
    ONDREL_BENCH_CALLS=375 callgrind_run -- "$bench" --benchmark_filter="^${name}(/iterations:[0-9]+)?\$"
    per="$(callgrind_per "$(callgrind_measured "measured calls")" "no measured calls for $name")"
    printf "%-30s %14s\n" "$name" "$per"
done
