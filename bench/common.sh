# Shared by bench/run_*.sh: building the benchmarks and a display of their own.
# Sourced, not run.

TELVOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# A build of their own, apart from the developers' build/, optimised as the program ships.
TELVOR_BENCH_BUILD=${TELVOR_BENCH_BUILD:-$TELVOR_ROOT/build-bench}

BENCH_PIDS=()

BenchCleanup() {
    StopLoad
    local pid
    for ((i = ${#BENCH_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${BENCH_PIDS[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    BENCH_PIDS=()
    if [[ -n "${BENCH_TMP:-}" && -d "$BENCH_TMP" ]]; then
        rm -rf "$BENCH_TMP"
    fi
}
trap BenchCleanup EXIT
trap 'exit 130' INT TERM

BENCH_TMP=$(mktemp -d "${TMPDIR:-/tmp}/telvor-bench.XXXXXX")

# BuildTargets target...: installs what is missing, configures, then builds only what is asked.
BuildTargets() {
    bash "$TELVOR_ROOT/scripts/deps.sh" --tests
    cmake -S "$TELVOR_ROOT" -B "$TELVOR_BENCH_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTELVOR_BUILD_TESTS=OFF -DTELVOR_BUILD_BENCH=ON >"$BENCH_TMP/cmake.log" 2>&1 ||
        { cat "$BENCH_TMP/cmake.log" >&2; return 1; }
    local t
    for t in "$@"; do
        if ! cmake --build "$TELVOR_BENCH_BUILD" --target "$t" --parallel "$(nproc)" \
            >"$BENCH_TMP/build.log" 2>&1; then
            cat "$BENCH_TMP/build.log" >&2
            echo "bench: could not build $t (see above)" >&2
            return 1
        fi
    done
}

# NeedDamage: the window benchmarks see the window's frames through the X server's DAMAGE.
NeedDamage() {
    if ! dpkg-query -W -f='${Status}' libxdamage-dev 2>/dev/null | grep -q "install ok installed"; then
        echo "bench: libxdamage-dev is needed (apt-get install libxdamage-dev)" >&2
        return 1
    fi
}

# StartWindowBench target...: what a benchmark of a real window needs: DAMAGE, the targets
# built, a display and a sound server of its own.
StartWindowBench() {
    NeedDamage
    BuildTargets "$@"
    StartDisplay
    StartSound
}

# StartDisplay: an Xvfb of our own on a free display (Xvfb picks it and says when it is
# ready; TELVOR_BENCH_DISPLAY=:N asks for that one), then openbox, so that the window opens
# maximised as on a workstation.
StartDisplay() {
    local fifo="$BENCH_TMP/displayfd"
    mkfifo "$fifo"
    local wanted=()
    if [[ -n "${TELVOR_BENCH_DISPLAY:-}" ]]; then
        wanted=("$TELVOR_BENCH_DISPLAY")
    fi
    Xvfb "${wanted[@]}" -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$fifo" \
        >"$BENCH_TMP/xvfb.log" 2>&1 &
    BENCH_PIDS+=($!)
    XVFB_PID=$!
    local number
    if ! read -r -t 30 number <"$fifo"; then
        cat "$BENCH_TMP/xvfb.log" >&2
        echo "bench: Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$number"
    unset WAYLAND_DISPLAY
    openbox --sm-disable >"$BENCH_TMP/openbox.log" 2>&1 &
    BENCH_PIDS+=($!)
    # openbox is ready once it has announced itself on the root window
    local tries=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        tries=$((tries + 1))
        if ((tries > 300)); then
            echo "bench: openbox did not start" >&2
            return 1
        fi
        sleep 0.1
    done
    # the two layouts of a workstation, so that the switch to Russian takes place
    setxkbmap -layout us,ru 2>/dev/null || true
    export QT_QPA_PLATFORM=xcb
}

# StartSound: a PulseAudio server of our own with a null output, so that the program's
# sounds take the path they take on a workstation; without pulseaudio they stay silent.
StartSound() {
    if ! command -v pulseaudio >/dev/null; then
        return 0
    fi
    export XDG_RUNTIME_DIR="$BENCH_TMP/run"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --load="module-null-sink sink_name=nullsink" --load="module-native-protocol-unix" \
        >"$BENCH_TMP/pulseaudio.log" 2>&1 &
    BENCH_PIDS+=($!)
    local tries=0
    until [[ -S "$XDG_RUNTIME_DIR/pulse/native" ]]; do
        tries=$((tries + 1))
        if ((tries > 100)); then
            echo "bench: pulseaudio did not start; sounds stay silent" >&2
            return 0
        fi
        sleep 0.1
    done
}

# StartLoad: one busy process per core, stopped by BenchCleanup or StopLoad.
LOAD_PIDS=()
StartLoad() {
    local n
    n=$(nproc)
    for ((i = 0; i < n; i++)); do
        bash -c 'while :; do :; done' &
        LOAD_PIDS+=($!)
    done
}
StopLoad() {
    local pid
    for pid in "${LOAD_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    LOAD_PIDS=()
}
