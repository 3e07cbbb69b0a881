#!/usr/bin/env bash
# The operator's window over a results folder of many examinations (offscreen, no display):
# the time to its first row and to every row, how long its event loop ever waited meanwhile,
# and the peak resident memory.
# Usage: bash bench/run_operator.sh [--files N]   (default: 10000)
set -euo pipefail
source "$(dirname "$0")/common.sh"
BuildTargets telvor_bench_operator
QT_QPA_PLATFORM=offscreen "$TELVOR_BENCH_BUILD/bench/telvor_bench_operator" \
  "$TELVOR_ROOT/tests/results/data/example.json" "$@" --folder "$BENCH_TMP/folder"
