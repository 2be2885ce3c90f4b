#!/usr/bin/env bash
# Instructions per PluginSearch::filter call under callgrind, for people (not run by CI).
#
#   bench/plugins/callgrind-search.sh [build folder]
#
# Runs BM_SearchFilter of plugin_search_bench (2,000 entries, the query "comp acme") under
# callgrind, counts only the measured calls (the bench toggles collection around each one)
# and prints instructions per call. Needs valgrind (Debian package "valgrind") and a built
# plugin_search_bench (scripts/build plugin_search_bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/support/callgrind.sh

dir="${1:-build}"
bench="$dir/bench/plugins/plugin_search_bench"

callgrind_setup "$bench" plugin_search_bench

callgrind_run -- "$bench" --benchmark_filter='^BM_SearchFilter$' --benchmark_min_time=0.01
per="$(callgrind_per "$(callgrind_measured "measured calls")" "no measured calls")"
printf "%-28s %14s\n" case "instr/call"
printf "%-28s %14s\n" "2000 entries, \"comp acme\"" "$per"
