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

dir="${1:-build}"
bench="$dir/bench/plugins/plugin_search_bench"

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is not installed (apt-get install valgrind)" >&2
    exit 1
fi

if [ ! -x "$bench" ]; then
    echo "no $bench: build it first (scripts/build plugin_search_bench)" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

out="$work/callgrind.out"
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
    "$bench" --benchmark_filter='^BM_SearchFilter$' --benchmark_min_time=0.01 >"$work/stdout" 2>"$work/stderr" || {
    cat "$work/stderr" >&2
    exit 1
}
calls="$(sed -n 's/^measured calls: //p' "$work/stderr" | tail -1)"
total="$(sed -n 's/^totals: *//p' "$out" | awk '{ print $1 }')"

if [ -z "$calls" ] || [ "$calls" = 0 ] || [ -z "$total" ]; then
    echo "no measured calls" >&2
    exit 1
fi

printf "%-28s %14s\n" case "instr/call"
printf "%-28s %14s\n" "2000 entries, \"comp acme\"" "$(awk -v t="$total" -v c="$calls" 'BEGIN { printf "%.0f", t / c }')"
