#!/usr/bin/env bash
# Instructions per audio block of the whole program under callgrind, for people (not run
# by CI).
#
#   bench/app/callgrind-program.sh [build folder] [strips] [--tone]
#
# Writes a project of N strips (64 by default; StripsProjectGenerator.cpp beside this file
# says what each holds) and starts, all of their own: a virtual display (Xvfb), a JACK
# server on the dummy driver at 48000 Hz in 256-frame blocks with 16 capture channels, and
# the program under callgrind in a temporary home whose settings open that project. It
# waits ONDREL_SETTLE_S seconds (60) for the project to load, counts the engine's audio
# callback over the next ONDREL_MEASURE_S seconds (30) and prints instructions per block.
# The strips' inputs carry the dummy driver's silence; with --tone they take pink noise
# from a strip of the project instead (the generator says how), as a client that the
# server added under callgrind would time out. Needs valgrind, Xvfb and jackd2, and a
# built program and generator (scripts/build ondrel-quen ondrel_strips_project).
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/support/callgrind.sh
. bench/support/program-home.sh

dir="build"
strips=64
tone=""
for arg in "$@"; do
    case "$arg" in
        --tone) tone=tone ;;
        [0-9]*) strips="$arg" ;;
        *) dir="$arg" ;;
    esac
done

program="$dir/ondrel-quen"
generator="$dir/bench/app/ondrel_strips_project"
settle="${ONDREL_SETTLE_S:-60}"
measure="${ONDREL_MEASURE_S:-30}"
callback='ondrel::AudioEngine::audioDeviceIOCallbackWithContext'

callgrind_setup "$program" ondrel-quen
if [ ! -x "$generator" ]; then
    echo "no $generator: build it first (scripts/build ondrel_strips_project)" >&2
    exit 1
fi

# The processes started here, stopped when the script ends (the trap of callgrind_setup
# removes the scratch folder).
pids=()
stop_all() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    sleep 2
    for pid in "${pids[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop_all EXIT

# A home whose settings have the language chosen and the project as the recent file.
home="$work/home"
"$generator" "$work/strips.ondquen" "$strips" 8 $tone
program_home "$home" "$work/strips.ondquen"

display_number="$(free_display_number)"
Xvfb ":${display_number}" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)

# A slow client (the program under callgrind) gets late blocks, not a timeout.
export JACK_DEFAULT_SERVER="ondrel-bench-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -t 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 -C 16 -P 2 >"$work/jackd.log" 2>&1 &
pids+=($!)

ready=0
for _ in $(seq 1 100); do
    if [ -e "/tmp/.X11-unix/X${display_number}" ] && jack_lsp >/dev/null 2>&1; then
        ready=1
        break
    fi
    sleep 0.1
done

# JACK serves at most eight servers on a machine at once.
if [ "$ready" = 0 ]; then
    echo "the virtual display or the JACK server did not start; the server's log:" >&2
    cat "$work/jackd.log" >&2
    exit 1
fi

out="$work/callgrind.out"
env DISPLAY=":${display_number}" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no --toggle-collect="${callback}*" \
        --callgrind-out-file="$out" "$program" >"$work/stdout" 2>"$work/stderr" &
program_pid=$!
pids+=($program_pid)

sleep "$settle"

callgrind_control -i on "$program_pid" >/dev/null 2>&1
sleep "$measure"
callgrind_control -i off "$program_pid" >/dev/null 2>&1
callgrind_control -d "$program_pid" >/dev/null 2>&1

dump="$out.1"
for _ in $(seq 1 100); do
    [ -s "$dump" ] && grep -q '^totals:' "$dump" && break
    sleep 0.1
done

if ! kill -0 "$program_pid" 2>/dev/null; then
    echo "the program ended early; its errors:" >&2
    cat "$work/stderr" >&2
    exit 1
fi

total="$(sed -n 's/^totals: *//p' "$dump" | awk '{ print $1 }')"

blocks="$(callgrind_calls "$dump" "$callback")"

per="$(callgrind_per "$blocks" "no audio blocks were counted (did the device open?)")"
printf "%-8s %-8s %8s %14s\n" strips input blocks "instr/block"
printf "%-8s %-8s %8s %14s\n" "$strips" "${tone:-silence}" "$blocks" "$per"
