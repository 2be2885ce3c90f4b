#!/usr/bin/env bash
# The start against a JACK server that dies during it, many times over, outside the suite:
# every step of the start's first second (the suite's Delays rows, a server killed at
# every 50 ms) runs `starts` times (default 20), each start a process of its own on the
# private servers of scripts/test, and the script prints how many starts of each step ended
# well, with the failures' messages. A crash, a hang (ended after 120 s) or a start that is
# not shown lost and back on JACK within 3 s of the server's return counts as a failed one.
#
# With "sound" the start-up sound plays on JACK as the program starts, as the splash has
# it (rows the suite leaves out).
#
#   bench/hardware/jack-start-stress.sh [starts] [sound]     (after scripts/build)
set -euo pipefail
test_script="$(realpath "$0")"
cd "$(dirname "$0")/../.."
test_script_args=("$@")
starts="${1:-20}"
rows="Delays"
extra=()
if [ "${2:-}" = "sound" ]; then
    rows="DISABLED_WithTheStartUpSound"
    extra=(--gtest_also_run_disabled_tests)
fi

source scripts/test-servers.sh

program="$PWD/${ONDREL_BUILD_DIR:-build}/tests/mixer/mixer_jack_display_tests"
good=0
total=0
for ms in $(seq 0 50 1000); do
    ok=0
    for _ in $(seq 1 "$starts"); do
        log="$(mktemp)"
        if timeout -s KILL 120 "$program" "${extra[@]}" --gtest_filter="$rows/DeviceStartOnJackKilled.AServerThatDiesDuringTheStartIsShownLostAndReturnedTo/$ms" \
               >"$log" 2>&1; then
            ok=$((ok + 1))
        else
            # What failed, and when the start was back on JACK (within 3 s of the server's return).
            grep -E "Failure|back on JACK|Expected|Which is|plays on" "$log" | sed "s/^/    $ms ms: /" | head -8
        fi
        rm -f "$log"
    done
    good=$((good + ok))
    total=$((total + starts))
    printf 'killed at %4d ms: %d/%d starts ended well\n' "$ms" "$ok" "$starts"
done
echo "all: $good of $total starts"
