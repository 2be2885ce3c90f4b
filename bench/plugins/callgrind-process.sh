#!/usr/bin/env bash
# Instructions per HostedPluginEffect::process call under callgrind, for people (not run by CI).
#
#   bench/plugins/callgrind-process.sh [build folder]
#
# Runs "Test Gain" in a hosted effect for 128-frame blocks on the direct and the general
# (mono) path and for 1024-frame blocks on the direct path, its calls marked as in the
# program (and the 128-frame ones unmarked, marked:0), and the bare plug-in call with the
# same buffer shapes, and a 1024-frame block back at 1024 after a dip to 64 beside one of an
# effect that started at 1024 (within 10 % of it is the aim); counts only the measured calls (the bench toggles collection around
# each one) and prints instructions per call and the effect's own part (the difference). Needs valgrind (Debian package "valgrind") and a built plugins_bench
# (scripts/build plugins_bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/support/callgrind.sh

dir="${1:-build}"
bench="$dir/bench/plugins/plugins_bench"

callgrind_setup "$bench" plugins_bench

perCall() {
    callgrind_run -- "$bench" --benchmark_filter="^${1}\$" --benchmark_min_time=0.05
    callgrind_per "$(callgrind_measured "measured calls")" "no measured calls for $1"
}

printf "%-31s %12s %12s %12s\n" case effect bare "effect's own"

for args in 'path:0/frames:128/marked:1' 'path:1/frames:128/marked:1' 'path:0/frames:1024/marked:1' \
            'path:0/frames:128/marked:0' 'path:1/frames:128/marked:0'; do
    effect="$(perCall "BM_HostedProcess/${args}")"
    bare="$(perCall "BM_BarePlugin/${args%/marked:*}")"
    printf "%-31s %12s %12s %12s\n" "$args" "$effect" "$bare" "$((effect - bare))"
done

# A 128-frame block as the prepared one, gathered for a plug-in prepared for 256, and
# gathered with a twin for 128 settling beside it.
printf "\n%-31s %12s\n" "shorter block" effect
for stage in 0 1 2; do
    printf "%-31s %12s\n" "stage:$stage" "$(perCall "BM_HostedShorterBlock/stage:${stage}/iterations:1000")"
done

# Back at 1024 after 4 s at 64, beside a start at 1024.
start="$(perCall "BM_HostedBackAtLongerBlock/start:0/iterations:200")"
back="$(perCall "BM_HostedBackAtLongerBlock/start:1/iterations:200")"
printf "\n%-31s %12s\n" "1024 frames" effect
printf "%-31s %12s\n" "started at 1024" "$start" "back after a dip to 64" "$back"
printf "%-31s %11s%%\n" "back / started" "$((100 * back / start))"
