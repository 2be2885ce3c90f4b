#!/usr/bin/env bash
# The processor time the program and the X server take with the Spectrum, Meter, VU Meter
# and Channel Strip editors closed and open, for people (not run by CI).
#
#   bench/app/cpu-editors.sh [program] [seconds] [repeats]
#
# Writes a project (EditorsProjectGenerator.cpp beside this file says what it holds: two
# strips playing pink noise into the four editors' effects) and starts, all of their own: a
# virtual display (Xvfb, 3600 x 1800, or ONDREL_SCREEN=<width>x<height>) without a window manager, a JACK server on the dummy
# driver at 48000 Hz in 512-frame blocks, and the program (build/ondrel-quen unless told
# otherwise) in a temporary home whose settings open that project. After ONDREL_SETTLE_S
# seconds (15) it reads the program's and the X server's user and system time from
# /proc/<pid>/stat over `seconds` (30), `repeats` (3) times, with every effect window
# closed; then it opens the four windows through the program's own road (a click on the
# body of each filled insert slot), moves them apart so that none covers another or the
# mixer (1370 x 1000 at the top-left corner), parks the pointer outside them and measures
# again. On a smaller screen the windows open at the size that fits it and are moved to the
# same places scaled to the screen, where they overlap (the program paints them the same). Prints the share of one core each process took in each period. Needs Xvfb, jackd2 and xdotool, and a built program
# and generator (scripts/build ondrel-quen ondrel_editors_project).
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/support/program-home.sh

program="${1:-build/ondrel-quen}"
seconds="${2:-30}"
repeats="${3:-3}"
generator="build/bench/app/ondrel_editors_project"
settle="${ONDREL_SETTLE_S:-15}"
screen="${ONDREL_SCREEN:-3600x1800}"
screen_w="${screen%x*}"
screen_h="${screen#*x}"

for tool in Xvfb jackd xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "no $tool (scripts/screenshot lists the packages)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "no $program: build it first (scripts/build ondrel-quen)" >&2; exit 1; }
[ -x "$generator" ] || { echo "no $generator: build it first (scripts/build ondrel_editors_project)" >&2; exit 1; }

begin_run cpu-editors.sh

# A home whose settings have the language chosen and the project as the recent file, and
# the program's markers of an answered donation reminder and of a silent start.
home="$work/home"
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
"$generator" "$work/editors.ondquen"
program_home "$home" "$work/editors.ondquen" donation_shown startup_sound_off
printf 'autospawn = no\n' >"$work/pulse-client.conf"

display_number="$(free_display_number)"
Xvfb ":${display_number}" -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
pids+=($xvfb_pid)
export DISPLAY=":${display_number}"

start_jack "ondrel-editors-$$" -r 48000 -p 512

env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$work/runtime" \
    PULSE_CLIENTCONFIG="$work/pulse-client.conf" PULSE_SERVER="unix:$work/no-pulse" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    "$program" </dev/null >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)

# The first visible window whose whole name matches, waited for up to 30 seconds.
window_named() {
    for _ in $(seq 1 300); do
        kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
        local found
        found="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)"
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.1
    done
    fail "no window named '$1' appeared"
}

# utime + stime of a process, in clock ticks (the fields after the parenthesised name).
ticks_of() {
    sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

hertz="$(getconf CLK_TCK)"
measure() {
    for r in $(seq 1 "$repeats"); do
        local p0 x0 t0 p1 x1 t1
        p0="$(ticks_of "$program_pid")"; x0="$(ticks_of "$xvfb_pid")"; t0="$(date +%s.%N)"
        sleep "$seconds"
        p1="$(ticks_of "$program_pid")"; x1="$(ticks_of "$xvfb_pid")"; t1="$(date +%s.%N)"
        awk -v s="$1" -v r="$r" -v p="$((p1 - p0))" -v x="$((x1 - x0))" -v t0="$t0" -v t1="$t1" -v hz="$hertz" \
            'BEGIN { t = t1 - t0; printf "%-8s %6d %12.1f %12.1f\n", s, r, 100 * p / hz / t, 100 * x / hz / t }'
    done
}

mixer="$(window_named 'Ondrel Quen - editors')"
xdotool windowmove "$mixer" 0 0
xdotool windowsize "$mixer" $(( 1370 * screen_w / 3600 > 1000 ? 1370 : 1000 )) $(( screen_h > 1000 ? 1000 : screen_h - 40 ))
sleep "$settle"
xdotool mousemove --sync $(( screen_w - 10 )) $(( screen_h - 10 ))

printf "%-8s %6s %12s %12s\n" editors run "program %" "Xvfb %"
measure closed

# The program's own road to an effect window: a click on the body of a filled insert slot.
# Each window is moved away as it opens, before it can cover the next slot.
eval "$(xdotool getwindowgeometry --shell "$mixer")"
for place in "30:272:Analysers - Spectrum:1400:0" "30:294:Analysers - Meter:1400:560" \
             "30:316:Analysers - VU Meter:1400:1000" "130:272:Voice - Channel Strip:2560:0"; do
    IFS=: read -r slot_x slot_y name to_x to_y <<<"$place"
    xdotool mousemove --sync $(( X + slot_x )) $(( Y + slot_y ))
    sleep 0.3
    xdotool click 1
    xdotool windowmove "$(window_named "$name")" $(( to_x * screen_w / 3600 )) $(( to_y * screen_h / 1800 ))
    sleep 0.5
done

xdotool mousemove --sync $(( screen_w - 10 )) $(( screen_h - 10 ))
sleep 5
measure open
