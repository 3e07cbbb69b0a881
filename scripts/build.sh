#!/usr/bin/env bash
# Configures and builds into build/ (or $TELVOR_BUILD_DIR); extra arguments go to cmake.
# TELVOR_JOBS caps the parallel jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TELVOR_BUILD_DIR:-$root/build}
jobs=${TELVOR_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" --parallel "$jobs"
