#!/usr/bin/env bash
# Exposure accuracy of the real window under Xvfb, N exposures in each of four runs: idle and
# with a busy process on every core, each with the raised scheduling priority and without.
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
  StopLoad
done
