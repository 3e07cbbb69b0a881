#!/usr/bin/env bash
# Builds TELVOR-Quent with its tests and runs them all. First the core alone, without
# Qt (build-core/ or $TELVOR_CORE_BUILD_DIR), so that a Qt header in the core (base/, method/,
# exam/, stimuli/, results/) fails here; then everything: the core, the window offscreen, and the
# workstation on a private X server with a window manager and a null sound output, all
# started and stopped here. The tests are switched on whatever an earlier configure
# left in the cache (the benchmarks too, so that they always build), and a run in which no
# test ran fails.
# TELVOR_JOBS caps the parallel jobs (default: every core); extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TELVOR_BUILD_DIR:-$root/build}
core_build=${TELVOR_CORE_BUILD_DIR:-$root/build-core}
jobs=${TELVOR_JOBS:-$(nproc)}
export TELVOR_JOBS=$jobs
"$root/scripts/deps.sh" --tests

echo "== The core alone, without Qt"
TELVOR_BUILD_DIR=$core_build "$root/scripts/build.sh" \
  -DTELVOR_BUILD_UI=OFF -DTELVOR_BUILD_TESTS=ON -DTELVOR_BUILD_BENCH=OFF
(cd "$core_build" && ctest --no-tests=error --output-on-failure --parallel "$jobs")

echo "== Everything"
TELVOR_BUILD_DIR=$build "$root/scripts/build.sh" -DTELVOR_BUILD_UI=ON -DTELVOR_BUILD_TESTS=ON -DTELVOR_BUILD_BENCH=ON

work=$(mktemp -d /tmp/telvor-test.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server (-noreset keeps keyboard settings between clients; -fbdir shows
# the tests what is really on the screen, the cursor included).
display=""
for n in $(seq 91 140); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1280x1024x24 -noreset -nolisten tcp -fbdir "$work" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  if DISPLAY=$display xdpyinfo >/dev/null 2>&1; then break; fi
  sleep 0.1
done
export DISPLAY=$display
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then break; fi
  sleep 0.1
done

# A null sound output whose monitor the sound tests record.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
pulseaudio -n --load="module-null-sink sink_name=nullsink" --load=module-native-protocol-unix \
  --exit-idle-time=-1 --daemonize=no --disallow-exit >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  if pactl info >/dev/null 2>&1; then break; fi
  sleep 0.1
done
pactl set-default-sink nullsink >/dev/null 2>&1 || true

# The Windows program under wine, whenever a run of scripts/windows.sh left Qt for Windows in
# its cache: building Qt here would take about 9 min on 8 cores, half an hour on 2.
if "$root/scripts/windows.sh" --from-cache >"$work/windows.log" 2>&1; then
  export TELVOR_WIN_PROGRAM=${TELVOR_WIN_BUILD:-$root/build-win64}/package/TELVOR-Quent
  export TELVOR_WIN_SETUP
  TELVOR_WIN_SETUP=$(ls "${TELVOR_WIN_OUT:-$root/out}"/TELVOR-Quent-*-setup.exe | head -1)
  grep -A20 '^== Wall time' "$work/windows.log"
elif [[ $? -eq 3 ]]; then
  echo "== Windows program tests skipped: $(tail -1 "$work/windows.log"); bash scripts/windows.sh puts it there"
else
  cat "$work/windows.log" >&2
  echo "The Windows program did not build" >&2
  exit 1
fi

export TELVOR_TEST_DISPLAY=1
export TELVOR_TEST_FBDIR=$work
cd "$build"
ctest --no-tests=error --output-on-failure --parallel "$jobs" "$@"
