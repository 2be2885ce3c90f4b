#!/usr/bin/env bash
# Instructions per classification under callgrind, for people (not run by CI).
#
#   bench/plugins/callgrind-classify.sh [build folder]
#
# Runs the automatic-category benchmarks of plugin_search_bench under callgrind (2,000
# entries through classifyPlugin, the host's cached categoryFor over the same entries, and
# one name of 1,000 and 10,000 characters), counts only the measured calls (the bench
# toggles collection around each one) and prints instructions per entry and per long
# name. Needs valgrind (Debian package "valgrind") and a built plugin_search_bench
# (scripts/build plugin_search_bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/support/callgrind.sh

dir="${1:-build}"
bench="$dir/bench/plugins/plugin_search_bench"

callgrind_setup "$bench" plugin_search_bench

perCall() {
    ONDREL_BENCH_CALLS=3 callgrind_run -- "$bench" --benchmark_filter="^${1}(/iterations:[0-9]+)?$" --benchmark_min_time=0.01
    callgrind_per "$(callgrind_measured "measured calls")" "no measured calls for $1"
}

entries="$(perCall BM_ClassifyEntries)"
cached="$(perCall BM_CategoryForCached)"
printf "%-34s %14s\n" case "instr/entry"
printf "%-34s %14s\n" "classifyPlugin, 2000 entries" "$((entries / 2000))"
printf "%-34s %14s\n" "categoryFor (cached), 2000 entries" "$((cached / 2000))"
printf "%-34s %14s\n" case "instr/name"

for length in 1000 10000; do
    printf "%-34s %14s\n" "one name of $length characters" "$(perCall "BM_ClassifyLongName/$length")"
done
