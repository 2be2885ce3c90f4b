#!/usr/bin/env bash
# The message thread's longest stretches (the time it answers nothing: from one return of
# its wait for events to the next wait) while the program opens a project, sits idle,
# recalls scenes, undoes and quits, for people (not run by CI).
#
#   bench/app/message-thread-scenes.sh [--callgrind] [build folder] [strips] [recalls] [undos]
#
# Writes a project of N strips (64 by default) in the four scenes of a show that re-routes
# (StripsProjectGenerator.cpp beside this file says what each holds: 192 effects with 64
# strips): 1 and 2 differ in values only, 3 gives every strip another input and moves the
# faders and pans, 4 is 3 with every insert slot empty. It starts, all of their own: a
# virtual display (Xvfb) without a window manager, a JACK server on the dummy driver at
# 48000 Hz in 256-frame blocks with 16 capture channels, and the program with the stretch
# probe preloaded (MessageThreadProbe.cpp) in a temporary home whose settings open that
# project and give the next and previous scene the keys F7 and F6. The program's start,
# with the opening of the project, is the period "open", over ONDREL_SETTLE_S seconds (30)
# after the window appeared; then it measures ONDREL_IDLE_S seconds (60) with nothing
# touched; then it recalls the next scene `recalls` times (8; the previous one when at the
# last scene) and undoes `undos` times (8), with ONDREL_GAP_S seconds (3) after each key,
# over which that key's stretches count; then it ends the program with SIGTERM (a quit
# without the unsaved-changes question), the period "quit". Each recall and undo is named
# by what it changes: "values" (scenes 1 and 2), "inputs" (2 and 3: every strip's input,
# fader and pan), "inserts" (3 and 4: 192 effects made or removed). Prints, for each
# period, the longest stretch in milliseconds and how many stretches of 20 ms or more it
# had, then the longest of each kind.
#
# With --callgrind the program runs under callgrind instead, without the probe and without
# an audio device (settle 150 s, idle 20 s and gaps of 40 s unless told otherwise), and the
# script prints the instructions of the message thread's work that a key brings: the recall
# or the undo itself, and per key the strips' list rebuilds, the window's paints and the undo
# history's automatic checks that followed it; and the automatic check's cost per capture
# of the mixer while idle. ONDREL_KEEP_DIR=<folder> keeps the run's files there (the
# probe's log, the program's output, callgrind's dumps for callgrind_annotate);
# ONDREL_NO_AUDIO=1 measures the stretches without an audio device too.
#
# Needs Xvfb, jackd2 and xdotool (and valgrind for --callgrind), and a built program,
# generator and probe (scripts/build ondrel-quen ondrel_strips_project
# ondrel_message_thread_probe).
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/support/program-home.sh
. bench/support/callgrind.sh

dir="build"
strips=64
recalls=8
undos=8
numbers=0
callgrind=""
for arg in "$@"; do
    case "$arg" in
        --callgrind) callgrind=yes ;;
        [0-9]*)
            case "$numbers" in
                0) strips="$arg" ;;
                1) recalls="$arg" ;;
                2) undos="$arg" ;;
            esac
            numbers=$((numbers + 1)) ;;
        *) dir="$arg" ;;
    esac
done

program="$dir/ondrel-quen"
generator="$dir/bench/app/ondrel_strips_project"
probe="$(realpath -m "$dir/bench/app/libondrel_message_thread_probe.so")"
settle="${ONDREL_SETTLE_S:-30}"
idle="${ONDREL_IDLE_S:-60}"
gap="${ONDREL_GAP_S:-3}"
if [ -n "$callgrind" ]; then
    settle="${ONDREL_SETTLE_S:-150}"
    idle="${ONDREL_IDLE_S:-20}"
    gap="${ONDREL_GAP_S:-40}"
fi
scenes=4

for tool in Xvfb jackd xdotool ${callgrind:+valgrind}; do
    command -v "$tool" >/dev/null 2>&1 || { echo "no $tool (scripts/screenshot lists the packages)" >&2; exit 1; }
done
for built in "$program:ondrel-quen" "$generator:ondrel_strips_project" "$probe:ondrel_message_thread_probe"; do
    [ -e "${built%%:*}" ] || { echo "no ${built%%:*}: build it first (scripts/build ${built##*:})" >&2; exit 1; }
done

begin_run message-thread-scenes.sh

# A home whose settings have the language chosen, the project as the recent file and the
# two scene keys, and the program's markers of an answered donation reminder and of a
# silent start.
home="$work/home"
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
"$generator" "$work/scenes.ondquen" "$strips" 8 show
program_home "$home" "$work/scenes.ondquen" donation_shown startup_sound_off
settings_file recentFiles "$work/scenes.ondquen" \
    keyCommands '{&quot;scene.next&quot;: &quot;F7&quot;, &quot;scene.prev&quot;: &quot;F6&quot;}' \
    >"$home/.config/OndrelQuen/Ondrel Quen.settings"
printf 'autospawn = no\n' >"$work/pulse-client.conf"

display_number="$(free_display_number)"
Xvfb ":${display_number}" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":${display_number}"

# Under callgrind the program gets no audio device (the server is never started): callgrind
# runs one thread at a time, and the audio thread would take nearly all of its time.
export JACK_DEFAULT_SERVER="ondrel-stretches-$$"
export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
if [ -z "$callgrind" ] && [ -z "${ONDREL_NO_AUDIO:-}" ]; then
    start_jack "$JACK_DEFAULT_SERVER" -r 48000 -p 256 -C 16 -P 2
fi

log="$work/stretches.log"
out="$work/callgrind.out"
: >"$log"
# Under callgrind only these calls of the message thread are counted (none runs inside
# another).
check='ondrel::MixerDocument::autoSnapshotTick'
lists='ondrel::ListRebuildQueue::runTick'
paints='juce::ComponentPeer::handlePaint'
if [ -n "$callgrind" ]; then
    run=(valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out")
    for f in "$check" "$lists" "$paints" ondrel::ProjectDocument::recallScene ondrel::MixerDocument::undo; do
        run+=(--toggle-collect="$f(*")
    done
    run+=("$program")
else
    run=(env LD_PRELOAD="$probe" ONDREL_STRETCH_LOG="$log" ONDREL_STRETCH_MIN_MS=1 "$program")
fi
launched="$(date +%s.%N)"
env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$work/runtime" \
    PULSE_CLIENTCONFIG="$work/pulse-client.conf" PULSE_SERVER="unix:$work/no-pulse" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    "${run[@]}" </dev/null >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)

mixer=""
for _ in $(seq 1 3000); do
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
    mixer="$(xdotool search --onlyvisible --name "^Ondrel Quen - scenes" 2>/dev/null | head -n 1 || true)"
    [ -n "$mixer" ] && break
    sleep 0.1
done
[ -n "$mixer" ] || fail "the mixer's window did not appear"

xdotool windowmove "$mixer" 0 0
xdotool windowsize "$mixer" 1900 1040
sleep "$settle"
xdotool mousemove --sync 1910 1070
xdotool windowfocus --sync "$mixer"

# The periods, one a line: <label> <start> <end> (wall-clock seconds). Under callgrind a
# dump ends each kind of period: 1 idle, 2 the recalls, 3 the undos.
periods="$work/periods"
: >"$periods"
now() { date +%s.%N; }
dump_counts() {
    [ -z "$callgrind" ] || callgrind_control -d "$program_pid" >/dev/null 2>&1
}

echo "open $launched $(now)" >>"$periods"

# What the start and the settling counted is dropped.
[ -z "$callgrind" ] || callgrind_control -z "$program_pid" >/dev/null 2>&1
start="$(now)"
sleep "$idle"
echo "idle $start $(now)" >>"$periods"
dump_counts

# change_between <scene> <scene>: what a recall from one to the other changes.
change_between() {
    local low=$(( $1 < $2 ? $1 : $2 ))
    case "$low" in
        1) echo values ;;
        2) echo inputs ;;
        *) echo inserts ;;
    esac
}

scene=1
step=1
changes=()
for r in $(seq 1 "$recalls"); do
    if [ $((scene + step)) -gt "$scenes" ] || [ $((scene + step)) -lt 1 ]; then
        step=$((-step))
    fi
    key=F7
    [ "$step" -lt 0 ] && key=F6
    change="$(change_between "$scene" $((scene + step)))"
    changes+=("$change")
    scene=$((scene + step))

    start="$(now)"
    xdotool key "$key"
    sleep "$gap"
    echo "recall-$change $start $(now)" >>"$periods"
done
dump_counts

# Each undo takes back the last recall not yet undone, and changes what it changed.
for u in $(seq 1 "$undos"); do
    change=values
    [ "$u" -le "${#changes[@]}" ] && change="${changes[${#changes[@]} - u]}"
    start="$(now)"
    xdotool key ctrl+z
    sleep "$gap"
    echo "undo-$change $start $(now)" >>"$periods"
done
dump_counts

kill -0 "$program_pid" 2>/dev/null || fail "the program ended"

if [ -n "$callgrind" ]; then
    for d in 1 2 3; do
        for _ in $(seq 1 600); do
            [ -s "$out.$d" ] && grep -q '^totals:' "$out.$d" && break
            sleep 0.1
        done
        [ -s "$out.$d" ] || fail "callgrind wrote no dump $out.$d"
    done

    # per <dump> <function> <divisor>: millions of instructions in the function per divisor
    # (its own calls when the divisor is "calls"), and the calls.
    per() {
        local spent calls
        spent="$(callgrind_inclusive "$1" "$2")"
        calls="$(callgrind_calls "$1" "$2")"
        awk -v s="$spent" -v c="$calls" -v d="$3" \
            'BEGIN { if (d == "calls") d = c; printf "%12.1f %6d", (d > 0 ? s / d / 1e6 : 0), c }'
    }

    printf "%-14s %-30s %12s %6s\n" period function "Mi per" calls
    captures="$(callgrind_calls "$out.1" ondrel::captureMixerState)"
    printf "%-14s %-30s %s\n" "idle" "auto checks, per capture" "$(per "$out.1" "$check" "$captures")"
    for phase in "2 recall $recalls ondrel::ProjectDocument::recallScene" "3 undo $undos ondrel::MixerDocument::undo"; do
        read -r d label keys call <<<"$phase"
        printf "%-14s %-30s %s\n" "$label" "the $label itself, per key" "$(per "$out.$d" "$call" calls)"
        printf "%-14s %-30s %s\n" "$label" "list rebuilds, per key" "$(per "$out.$d" "$lists" "$keys")"
        printf "%-14s %-30s %s\n" "$label" "paints, per key" "$(per "$out.$d" "$paints" "$keys")"
        printf "%-14s %-30s %s\n" "$label" "auto checks, per key" "$(per "$out.$d" "$check" "$keys")"
    done
    exit 0
fi

# The quit: the probe writes the stretch that the end of the program cuts off as it ends.
start="$(now)"
kill -TERM "$program_pid"
# (An ended child stays a zombie until it is waited for.)
for _ in $(seq 1 300); do
    grep -q '^State:[[:space:]]*[^Z]' "/proc/$program_pid/status" 2>/dev/null || break
    sleep 0.1
done
grep -q '^State:[[:space:]]*[^Z]' "/proc/$program_pid/status" 2>/dev/null && fail "the program did not end within 30 s of SIGTERM"
echo "quit $start $(now)" >>"$periods"

# Each period's longest stretch and its stretches of 20 ms or more (a stretch belongs to
# the period in which it began).
awk -v strips="$strips" '
    FNR == NR { label[++n] = $1; from[n] = $2; to[n] = $3; next }
    {
        for (i = 1; i <= n; ++i)
            if ($1 >= from[i] && $1 < to[i]) {
                if ($2 > longest[i]) longest[i] = $2
                if ($2 >= 20) ++over[i]
            }
    }
    END {
        printf "%-16s %4s %12s %14s\n", "period", "n", "longest ms", "stretches>=20"
        for (i = 1; i <= n; ++i) {
            k = label[i]; ++count[k]
            printf "%-16s %4d %12.1f %14d\n", k, count[k], longest[i], over[i]
            if (longest[i] > worst[k]) worst[k] = longest[i]
            if (! (k in seen)) { seen[k] = 1; order[++kinds] = k }
        }
        printf "\nlongest stretch with %d strips:\n", strips
        for (j = 1; j <= kinds; ++j)
            printf "  %-16s %8.1f ms\n", order[j], worst[order[j]]
    }' "$periods" "$log"
