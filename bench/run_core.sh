#!/usr/bin/env bash
# FillNumberPool and PrepareSet per call, beside a Fisher-Yates shuffle of the same 72 numbers.
# Usage: bash bench/run_core.sh [Google Benchmark flags, e.g. --benchmark_min_time=2]
set -euo pipefail
source "$(dirname "$0")/common.sh"
BuildTargets telvor_bench_core
"$TELVOR_BENCH_BUILD/bench/telvor_bench_core" "$@"
