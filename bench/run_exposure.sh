#!/usr/bin/env bash
# Exposure accuracy of the real window under Xvfb, N exposures in each of four runs: idle and
# with a busy process on every core, each with the raised scheduling priority and without;
# then, where it may, once more loaded with the X server itself raised too.
# Besides the program's own readings it prints the X server's: DAMAGE (when each frame
# reached the server) and Present (the refreshes each frame was shown at, and their times).
# Usage: bash bench/run_exposure.sh [--exposures N] [--interval MS] [--frames refresh|timer]
#        (defaults: 10, 15000, refresh)
set -euo pipefail
source "$(dirname "$0")/common.sh"
StartWindowBench telvor_bench_window
bench="$TELVOR_BENCH_BUILD/bench/telvor_bench_window"
for load in idle loaded; do
  if [[ $load == loaded ]]; then
    StartLoad
    label="loaded ($(nproc) busy processes)"
  else
    label=idle
  fi
  for priority in on off; do
    "$bench" exposure "$@" --priority "$priority" --label "$label, priority $priority"
    echo
  done
  if [[ $load == loaded ]]; then
    # The X server puts the frames out itself: the same run with Xvfb raised as well
    # shows what is left when neither of the two waits for the busy processes.
    if chrt -f -p 1 "$XVFB_PID" 2>/dev/null; then
      "$bench" exposure "$@" --priority on --label "$label, priority on, X server SCHED_FIFO 1"
      chrt -o -p 0 "$XVFB_PID" 2>/dev/null || true
      echo
    else
      echo "(the X server could not be raised here: no run with it raised)"
    fi
  fi
  StopLoad
done
