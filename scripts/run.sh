#!/usr/bin/env bash
# Builds TELVOR-Quent and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" -DTELVOR_BUILD_TESTS=OFF -DTELVOR_BUILD_BENCH=OFF
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display here: run 'bash scripts/run.sh' in a desktop session (X11) to see the window."
  exit 0
fi
exec "${TELVOR_BUILD_DIR:-$root/build}/telvor-quent" "$@"
