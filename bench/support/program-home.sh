# What the measurements of the whole program under bench/app share; each of them sources
# this file after changing to the repository's folder.

# program_home <home> <project> [marker...]: makes a home whose settings have the language
# chosen and <project> as the recent file, with each named marker of the program's own
# settings folder in it (donation_shown: the donation reminder was answered;
# startup_sound_off: a silent start).
program_home() {
    local home="$1" project="$2"
    shift 2
    mkdir -p "$home/.config/Ondrel" "$home/.config/OndrelQuen"
    settings_file helpLang en langChosen 1 >"$home/.config/Ondrel/Ondrel.settings"
    settings_file recentFiles "$project" >"$home/.config/OndrelQuen/Ondrel Quen.settings"

    local marker
    for marker in "$@"; do
        touch "$home/.config/OndrelQuen/$marker"
    done
}

# settings_file <name> <value> ...: prints a settings file holding these values.
settings_file() {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
    while [ "$#" -gt 0 ]; do
        printf '  <VALUE name="%s" val="%s"/>\n' "$1" "$2"
        shift 2
    done
    printf '</PROPERTIES>\n'
}

# free_display_number: prints a display number that no X server of this machine holds.
free_display_number() {
    local n=$(( 500 + RANDOM % 400 ))
    while [ -e "/tmp/.X${n}-lock" ]; do
        n=$(( n + 1 ))
    done
    echo "$n"
}

# begin_run <script name>: makes the run's temporary folder, $work, and the list of the
# processes it starts, $pids; when the script ends they are stopped, the last started
# first, and the folder is removed (copied to ONDREL_KEEP_DIR first when that is set).
begin_run() {
    run_name="$1"
    work="$(mktemp -d)"
    pids=()
    trap stop_all EXIT
}

stop_all() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    if [ -n "${ONDREL_KEEP_DIR:-}" ]; then
        mkdir -p "$ONDREL_KEEP_DIR"
        cp -r "$work"/. "$ONDREL_KEEP_DIR"/
    fi
    rm -rf "$work"
}

# fail <text>: ends the run with the text and the program's output ($work/program.log).
fail() {
    echo "$run_name: $1; the program's output:" >&2
    cat "$work/program.log" >&2 || true
    exit 1
}

# start_jack <server name> <dummy driver options...>: starts a private JACK server of that
# name on the dummy driver (its output in $work/jackd.log) and waits up to 10 seconds for
# it and for the display $display_number.
start_jack() {
    export JACK_DEFAULT_SERVER="$1" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
    shift
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy "$@" >"$work/jackd.log" 2>&1 &
    pids+=($!)

    local _
    for _ in $(seq 1 100); do
        [ -e "/tmp/.X11-unix/X${display_number}" ] && jack_lsp -s "$JACK_DEFAULT_SERVER" >/dev/null 2>&1 && break
        sleep 0.1
    done
    jack_lsp -s "$JACK_DEFAULT_SERVER" >/dev/null 2>&1 || fail "the private JACK server did not start"
}
