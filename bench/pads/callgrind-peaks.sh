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
. bench/support/callgrind.sh

dir="${1:-build}"
bench="$dir/bench/pads/pads_views_bench"

callgrind_setup "$bench" pads_views_bench

ONDREL_BENCH_CALLS=50 callgrind_run -- "$bench" --benchmark_filter='^BM_PeakCacheBuild/iterations:[0-9]+$'
per="$(callgrind_per "$(callgrind_measured "measured calls")" "no measured builds")"
printf "%-22s %14s\n" benchmark "instr/build"
printf "%-22s %14s\n" "BM_PeakCacheBuild" "$per"
