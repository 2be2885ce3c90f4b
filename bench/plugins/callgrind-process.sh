#!/usr/bin/env bash
# Instructions per HostedPluginEffect::process call under callgrind, for people (not run by CI).
#
#   bench/plugins/callgrind-process.sh [build folder]
#
# Runs "Test Gain" in a hosted effect for 128-frame blocks on the direct and the general
# (mono) path and for 1024-frame blocks on the direct path, and the bare plug-in call with
# the same buffer shapes; counts only the measured calls (the bench toggles collection
# around each one) and prints instructions per call and the effect's own part (the
# difference). Needs valgrind (Debian package "valgrind") and a built plugins_bench
# (scripts/build plugins_bench).
set -euo pipefail
cd "$(dirname "$0")/../.."

dir="${1:-build}"
bench="$dir/bench/plugins/plugins_bench"

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is not installed (apt-get install valgrind)" >&2
    exit 1
fi

if [ ! -x "$bench" ]; then
    echo "no $bench: build it first (scripts/build plugins_bench)" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

perCall() {
    local filter="$1" out="$work/callgrind.out"
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
        "$bench" --benchmark_filter="^${filter}\$" --benchmark_min_time=0.05 >"$work/stdout" 2>"$work/stderr" || {
        cat "$work/stderr" >&2
        exit 1
    }
    local calls total
    calls="$(sed -n 's/^measured calls: //p' "$work/stderr" | tail -1)"
    total="$(sed -n 's/^totals: *//p' "$out" | awk '{ print $1 }')"

    if [ -z "$calls" ] || [ "$calls" = 0 ] || [ -z "$total" ]; then
        echo "no measured calls for $filter" >&2
        exit 1
    fi

    awk -v t="$total" -v c="$calls" 'BEGIN { printf "%.0f", t / c }'
}

printf "%-22s %12s %12s %12s\n" case effect bare "effect's own"

for args in 'path:0/frames:128' 'path:1/frames:128' 'path:0/frames:1024'; do
    effect="$(perCall "BM_HostedProcess/${args}")"
    bare="$(perCall "BM_BarePlugin/${args}")"
    printf "%-22s %12s %12s %12s\n" "$args" "$effect" "$bare" "$((effect - bare))"
done
