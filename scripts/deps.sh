#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when missing.
set -euo pipefail

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
  libpulse-dev qt6-tools-dev qt6-l10n-tools nlohmann-json3-dev libsodium-dev libx11-dev libxtst-dev libxfixes-dev
  libxcb1-dev libxcb-present-dev libxkbcommon-dev libxlsxwriter-dev
  fonts-liberation)
TEST_PACKAGES=(libgtest-dev libgmock-dev googletest xvfb xauth openbox xdotool x11-xkb-utils x11-utils
  pulseaudio pulseaudio-utils sox g++-mingw-w64-x86-64 wine64 libbenchmark-dev libxdamage-dev
  locales lintian desktop-file-utils appstream dpkg-dev file python3 poppler-utils
  python3-openpyxl libreoffice-calc-nogui python3-pandas r-base-core r-cran-readr r-cran-readxl weston xwayland qt6-wayland
  dbus-daemon)
# What scripts/package.sh needs besides the build: dpkg-shlibdeps and file for CPack's Debian
# package, dpkg-buildflags for Debian's hardening flags.
PACKAGE_PACKAGES=(dpkg-dev file)

want=("${BUILD_PACKAGES[@]}")
if [[ "${1:-}" == "--tests" ]]; then
  want+=("${TEST_PACKAGES[@]}")
elif [[ "${1:-}" == "--package" ]]; then
  want+=("${PACKAGE_PACKAGES[@]}")
fi

# The dataset validator runs on Node.js: Debian's, unless a node and npm are already there.
if [[ "${1:-}" == "--tests" ]] && ! { command -v node && command -v npm; } >/dev/null 2>&1; then
  want+=(nodejs npm)
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The BIDS validator at the version tests/bids/package-lock.json pins, in tests/bids/node_modules.
install_validator() {
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/bids"
  if [[ -x "$dir/node_modules/.bin/bids-validator" && "$dir/node_modules/.package-lock.json" -nt "$dir/package-lock.json" ]]; then
    return 0
  fi
  for attempt in 1 2 3; do
    if (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error); then
      return 0
    fi
    echo "npm ci failed (attempt $attempt), retrying" >&2
    sleep 5
  done
  return 1
}

if ((${#missing[@]} == 0)); then
  if [[ "${1:-}" == "--tests" ]]; then
    install_validator
  fi
  exit 0
fi

SUDO=()
if [[ $(id -u) -ne 0 ]]; then
  SUDO=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
for attempt in 1 2 3; do
  if "${SUDO[@]}" apt-get update -q && "${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"; then
    if [[ "${1:-}" == "--tests" ]]; then
      install_validator
    fi
    exit 0
  fi
  echo "apt-get failed (attempt $attempt), retrying" >&2
  sleep 5
done
exit 1
