# Sourced by scripts/test and scripts/test-programs: starts a private virtual display
# (Xvfb), a private JACK server on the dummy driver and a private PulseAudio server with
# a null sink, exports what the tests read to find them, and stops them all when the
# sourcing script exits. The caller runs under `set -euo pipefail` from the repository root.
#
# JACK names a client's notification socket in /dev/shm after the client alone
# ("jack_JuceJackDummy_0_0"), not after its server, and keeps one registry of servers
# there for the whole machine: two runs at once (two worktrees) would take each other's
# sockets and fill the registry. So the sourcing script first starts itself again in a
# mount namespace with a /dev/shm of its own, where the system allows one: as root
# directly, else through a user namespace in which it mounts the folder as root and then
# runs as the same user again. ONDREL_TEST_PRIVATE_SHM is then 1, and the script skips
# what it did already; its path is test_script and its arguments test_script_args (else
# $0 and "$@").
if [ -z "${ONDREL_TEST_PRIVATE_SHM:-}" ]; then
    export ONDREL_TEST_PRIVATE_SHM=0
    mount_shm='mount -t tmpfs -o mode=1777 ondrel-test-shm /dev/shm || exit 125'
    if [ "$(id -u)" -eq 0 ]; then
        private_shm=(unshare --mount --propagation private bash -c "$mount_shm"' && exec "$@"' bash)
    else
        private_shm=(unshare --map-root-user --mount --propagation private bash -c \
            "$mount_shm"' && exec unshare --map-user="$0" --map-group="$1" "${@:2}"' "$(id -u)" "$(id -g)")
    fi
    if "${private_shm[@]}" true 2>/dev/null; then
        if [ -z "${test_script_args+set}" ]; then
            test_script_args=("$@")
        fi
        export ONDREL_TEST_PRIVATE_SHM=1
        exec "${private_shm[@]}" "${test_script:-$0}" "${test_script_args[@]}"
    fi
    echo "$0: no mount namespace of its own here: JACK's sockets stay in the shared /dev/shm" >&2
fi

test_run_dir="$(mktemp -d "${TMPDIR:-/tmp}/ondrel-test.XXXXXX")"
test_server_pids=()
stop_test_servers() {
    for pid in "${test_server_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${test_server_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$test_run_dir"
}
trap stop_test_servers EXIT

# A virtual display of our own.
display_number=$(( 90 + RANDOM % 400 ))
while [ -e "/tmp/.X${display_number}-lock" ]; do
    display_number=$(( display_number + 1 ))
done
Xvfb ":${display_number}" -screen 0 1920x1080x24 -nolisten tcp >"$test_run_dir/xvfb.log" 2>&1 &
test_server_pids+=($!)
export DISPLAY=":${display_number}"

# A private JACK server on the dummy driver.
export JACK_DEFAULT_SERVER="ondrel-test-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$test_run_dir/jackd.log" 2>&1 &
test_server_pids+=($!)

# A private PulseAudio server: no autospawn, never exiting on idle, its runtime, state
# and home folders inside the run folder, one null sink at 48000 Hz and its socket there.
pulse_dir="$test_run_dir/pulse"
mkdir -p "$pulse_dir/runtime" "$pulse_dir/state" "$pulse_dir/home"
chmod 700 "$pulse_dir/runtime"
printf 'autospawn = no\n' >"$pulse_dir/client.conf"
export PULSE_CLIENTCONFIG="$pulse_dir/client.conf"
export PULSE_COOKIE="$pulse_dir/cookie"
env -u DISPLAY HOME="$pulse_dir/home" XDG_RUNTIME_DIR="$pulse_dir/runtime" \
    PULSE_RUNTIME_PATH="$pulse_dir/runtime" PULSE_STATE_PATH="$pulse_dir/state" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$pulse_dir/no-bus" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --realtime=no \
        --high-priority=no --log-target=stderr \
        -L "module-null-sink sink_name=ondrel_test rate=48000" \
        -L "module-native-protocol-unix socket=$pulse_dir/native auth-anonymous=1" \
        >"$test_run_dir/pulse.log" 2>&1 &
test_server_pids+=($!)

# A loaded machine can take seconds to bring both up.
jack_ready=0
for _ in $(seq 1 300); do
    if [ -e "/tmp/.X11-unix/X${display_number}" ] && jack_lsp -s "$JACK_DEFAULT_SERVER" >/dev/null 2>&1; then
        jack_ready=1
        break
    fi
    sleep 0.1
done
if [ "$jack_ready" -eq 0 ]; then
    echo "$0: the virtual display or the private JACK server did not start; its log:" >&2
    cat "$test_run_dir/jackd.log" >&2
fi
export ONDREL_TEST_JACK_SERVER="$JACK_DEFAULT_SERVER"

pulse_ready=0
for _ in $(seq 1 50); do
    if PULSE_SERVER="unix:$pulse_dir/native" pactl info >/dev/null 2>&1; then
        pulse_ready=1
        break
    fi
    sleep 0.1
done
if [ "$pulse_ready" -eq 1 ]; then
    export PULSE_SERVER="unix:$pulse_dir/native"
else
    echo "$0: the private PulseAudio server did not answer; tests labelled pulse skip" >&2
    unset PULSE_SERVER
fi
