#!/usr/bin/env bash
# Instructions per build of the trim strip's peak cache under callgrind, for people (not run by CI).
#
#   bench/pads/callgrind-peaks.sh [build folder]
#
# Runs 50 builds of BM_PeakCacheBuild of pads_views_bench (120 s of a 48 kHz sample over
# 712 columns, recomputed each time) under callgrind, counts only the measured builds (the
# bench toggles collection around each one) and prints instructions per build. Needs
# valgrind (Debian package "valgrind") and a built pads_views_bench (scripts/build pads_views_bench).
set -euo pipefail
cd "$(dirname "$0")/../.."

dir="${1:-build}"
bench="$dir/bench/pads/pads_views_bench"

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is not installed (apt-get install valgrind)" >&2
    exit 1
fi

if [ ! -x "$bench" ]; then
    echo "no $bench: build it first (scripts/build pads_views_bench)" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

out="$work/callgrind.peaks"
ONDREL_BENCH_CALLS=50 valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
    "$bench" --benchmark_filter='^BM_PeakCacheBuild/iterations:[0-9]+$' >"$work/stdout" 2>"$work/stderr" || {
    cat "$work/stderr" >&2
    exit 1
}
calls="$(sed -n 's/^measured calls: //p' "$work/stderr" | tail -1)"
total="$(sed -n 's/^totals: *//p' "$out" | awk '{ print $1 }')"

if [ -z "$calls" ] || [ "$calls" = 0 ] || [ -z "$total" ]; then
    echo "no measured builds" >&2
    exit 1
fi

printf "%-22s %14s\n" benchmark "instr/build"
printf "%-22s %14s\n" "BM_PeakCacheBuild" "$(awk -v t="$total" -v c="$calls" 'BEGIN { printf "%.0f", t / c }')"
