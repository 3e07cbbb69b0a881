#!/usr/bin/env bash
# Start-up of telvor-quent under Xvfb: process start to the first frame of the main window,
# and peak resident memory.
# Usage: bash bench/run_startup.sh [--runs N] [--settle-ms MS]   (defaults: 10 runs, 1000 ms)
set -euo pipefail
source "$(dirname "$0")/common.sh"
StartWindowBench telvor-quent telvor_bench_first_frame
# a home of its own: the program's settings and results stay out of the user's
export HOME="$BENCH_TMP/home"
mkdir -p "$HOME"
"$TELVOR_BENCH_BUILD/bench/telvor_bench_first_frame" "$@" -- "$TELVOR_BENCH_BUILD/telvor-quent"
