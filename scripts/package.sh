#!/usr/bin/env bash
# Builds the Debian package telvor-quent_<version>_amd64.deb: a release build of the program
# alone, with Debian's hardening flags, in build-package/ (or $TELVOR_PACKAGE_BUILD_DIR),
# packed by CPack into out/ (or $TELVOR_PACKAGE_OUT).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TELVOR_PACKAGE_BUILD_DIR:-$root/build-package}
out=${TELVOR_PACKAGE_OUT:-$root/out}
"$root/scripts/deps.sh" --package

# dpkg-buildflags maps the source folder away from the debug information from here.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELVOR_BUILD_TESTS=OFF \
  -DTELVOR_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build" --parallel "${TELVOR_JOBS:-$(nproc)}"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out/.cpack" >/dev/null)
mv -f "$out"/.cpack/telvor-quent_*_amd64.deb "$out"/
rm -rf "$out/.cpack"
ls "$out"/telvor-quent_*_amd64.deb
