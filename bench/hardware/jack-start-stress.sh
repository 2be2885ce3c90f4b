#!/usr/bin/env bash
# The start against a JACK server that dies during it, many times over, outside the suite:
# every step of the start's first second (the suite's Delays rows, a server killed at
# every 50 ms) runs `starts` times (default 20), each start a process of its own on the private servers of scripts/test, and the script prints
# how many starts of each step ended well. A crash, a hang (ended after 120 s) or a start
# that is not shown lost and played on again counts as a failed start.
#
#   bench/hardware/jack-start-stress.sh [starts]     (after scripts/build)
set -euo pipefail
test_script="$(realpath "$0")"
cd "$(dirname "$0")/../.."
test_script_args=("$@")
starts="${1:-20}"

source scripts/test-servers.sh

program="$PWD/${ONDREL_BUILD_DIR:-build}/tests/mixer/mixer_jack_display_tests"
good=0
total=0
for ms in $(seq 0 50 1000); do
    ok=0
    for _ in $(seq 1 "$starts"); do
        if timeout -s KILL 120 "$program" --gtest_filter="*/DeviceStartOnJackKilled.AServerThatDiesDuringTheStartIsShownLostAndReturnedTo/$ms" \
               >/dev/null 2>&1; then
            ok=$((ok + 1))
        fi
    done
    good=$((good + ok))
    total=$((total + starts))
    printf 'killed at %4d ms: %d/%d starts ended well\n' "$ms" "$ok" "$starts"
done
echo "all: $good of $total starts"
