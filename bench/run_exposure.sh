#!/usr/bin/env bash
# Exposure accuracy of the real window under Xvfb: N exposures on an idle machine, then N with
# a busy process on every core; prints the error of offset - onset against the interval.
# Usage: bash bench/run_exposure.sh [--exposures N] [--interval MS]   (defaults: 10, 15000)
set -euo pipefail
source "$(dirname "$0")/common.sh"
NeedDamage
BuildTargets telvor_bench_window
StartDisplay
StartSound
bench="$TELVOR_BENCH_BUILD/bench/telvor_bench_window"
"$bench" exposure "$@" --label idle
echo
StartLoad
"$bench" exposure "$@" --label "loaded ($(nproc) busy processes)"
StopLoad
