#!/usr/bin/env bash
# Input latency of the real window under Xvfb: XTest key presses and clicks on the answer
# cells; prints the time from each event's X server timestamp to its handler.
# Usage: bash bench/run_input.sh [--events N] [--interval MS]   (defaults: 200, 15000)
set -euo pipefail
source "$(dirname "$0")/common.sh"
StartWindowBench telvor_bench_window
"$TELVOR_BENCH_BUILD/bench/telvor_bench_window" input "$@" --label idle
