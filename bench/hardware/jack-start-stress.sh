#!/usr/bin/env bash
# The start against a JACK server that dies during it, many times over, outside the suite:
# the suite's rows (Delays/DeviceStartOnJackKilled, a server killed at every 50 ms of the
# start's first second, one start each) run `starts` times each (default 20) on the
# private servers of scripts/test, and the script prints how many starts of each step
# ended well. A crash, a hang or a start that is not shown lost and played on again
# counts as a failed start and ends that step's runs.
#
#   bench/hardware/jack-start-stress.sh [starts]
set -euo pipefail
cd "$(dirname "$0")/../.."

starts="${1:-20}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

# (A start that hangs is ended by ctest after 120 s.)
ONDREL_JOBS=1 scripts/test -R '^Delays/DeviceStartOnJackKilled\.' --repeat "until-fail:$starts" --timeout 120 >"$log" 2>&1 || true
cp "$log" "${ONDREL_STRESS_LOG:-/dev/null}" 2>/dev/null || true

python3 - "$log" "$starts" <<'PY'
import re, sys
text = open(sys.argv[1], errors="replace").read()
starts = int(sys.argv[2])
runs = {}
# Every start begun counts (one that hangs has no result line), every "Passed" is a good one.
for step in re.findall(r"Start +\d+: Delays/DeviceStartOnJackKilled\.\S+/(\d+)\s*$", text, re.M):
    ok, total = runs.get(int(step), (0, 0))
    runs[int(step)] = (ok, total + 1)
for step in re.findall(r"DeviceStartOnJackKilled\.\S+/(\d+) \.+\s*Passed", text):
    ok, total = runs[int(step)]
    runs[int(step)] = (ok + 1, total)
good = sum(ok for ok, _ in runs.values())
for step in sorted(runs):
    ok, total = runs[step]
    print(f"killed at {step:4d} ms: {ok}/{total} starts ended well")
print(f"all: {good} of {sum(t for _, t in runs.values())} starts ({len(runs)} steps x {starts} asked)")
PY
