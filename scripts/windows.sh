#!/usr/bin/env bash
# Builds the Windows program on Debian 12, as root: Qt for Windows cross-built from Debian's
# own qt6-base source with mingw-w64 into a cache folder outside the sources (a second run
# reuses it), libsodium likewise, then the program, into
#   out/TELVOR-Quent-<version>-win64.zip     the program folder, runs without Qt installed
#   out/TELVOR-Quent-<version>-setup.exe     its installer (NSIS)
# TELVOR_WIN_CACHE names the cache (default /var/cache/telvor-quent/win64), TELVOR_JOBS the
# parallel jobs (default: every core), TELVOR_WIN_BUILD the program's build folder (default
# build-win64/), TELVOR_WIN_OUT the output folder (default out/).
#   --toolchain   only make sure Qt and libsodium are in the cache (nothing else is built)
#   --from-cache  installs nothing and builds no Qt: the program and its packages from what the
#                 cache holds, exit status 3 when it holds no Qt (scripts/test.sh uses this)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${TELVOR_WIN_CACHE:-/var/cache/telvor-quent/win64}
jobs=${TELVOR_JOBS:-$(nproc)}
build=${TELVOR_WIN_BUILD:-$root/build-win64}
out=${TELVOR_WIN_OUT:-$root/out}
mode=${1:-all}
triplet=x86_64-w64-mingw32
sysroot=/usr/$triplet
host_cmake=/usr/lib/x86_64-linux-gnu/cmake

# --- what the cache is keyed by -----------------------------------------------
# Print support stays on: the reports are printed from the window. tabletevent is off
# because Debian's +dfsg source drops wintab.
QT_CONFIGURE_OPTIONS=(-release -shared -xplatform win32-g++ -qt-host-path /usr
  -nomake examples -nomake tests -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz
  -qt-pcre -no-icu -no-opengl -no-dbus -no-feature-sql -no-feature-vulkan
  -no-feature-tabletevent)
SODIUM_CONFIGURE_OPTIONS=(--host=$triplet --disable-shared --enable-static --with-pic=no
  --disable-dependency-tracking)

timings=()
step() {
  local name=$1 start end
  shift
  echo "== $name"
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  local tenths=$(((end - start) / 100000000))
  timings+=("$(printf '%-28s %5d.%d s' "$name" $((tenths / 10)) $((tenths % 10)))")
}
print_timings() {
  echo "== Wall time per step"
  printf '  %s\n' "${timings[@]}"
}

apt_install() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  ((${#missing[@]} == 0)) && return 0
  echo "Installing: ${missing[*]}"
  local attempt
  for attempt in 1 2 3; do
    if DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -q &&
      DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q \
        --no-install-recommends "${missing[@]}"; then
      return 0
    fi
    echo "apt-get failed (attempt $attempt), retrying" >&2
    sleep 5
  done
  return 1
}

# Debian's source packages of qt6-base and libsodium come from the same mirror as the
# binaries: a deb-src entry beside the system's own.
DEB_SRC_LIST=/etc/apt/sources.list.d/telvor-quent-deb-src.sources
ensure_deb_src() {
  if apt-get -o DPkg::Lock::Timeout=900 source --print-uris qt6-base >/dev/null 2>&1; then
    return 0
  fi
  cat >"$DEB_SRC_LIST" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt-get -o DPkg::Lock::Timeout=900 update -q
}

install_tools() {
  if [[ $(id -u) -ne 0 ]]; then
    echo "scripts/windows.sh installs packages and writes $cache: run it as root" >&2
    exit 1
  fi
  "$root/scripts/deps.sh"
  apt_install g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    mingw-w64-x86-64-dev dpkg-dev autoconf automake libtool make zip unzip nsis wine64 \
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools nlohmann-json3-dev
  ensure_deb_src
}

source_version() {
  apt-cache showsrc "$1" | awk '/^Version:/ {print $2}' | sort -V | tail -n1
}

compiler_version() {
  echo "$($triplet-g++-posix -dumpfullversion) $(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)" \
    "$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)"
}

key_of() {
  printf '%s\n' "$@" | sha256sum | cut -c1-12
}

# The toolchain file: the posix-threads compilers, found things only in the mingw sysroot and
# in the prefixes given by TELVOR_WIN_FIND_ROOT (the cross-built libraries, Qt).
write_toolchain() {
  cat >"$1" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TELVOR_WIN_FIND_ROOT)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TELVOR_WIN_FIND_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

resolve_paths() {
  qt_version=$(source_version qt6-base)
  sodium_version=$(source_version libsodium)
  local cc
  cc=$(compiler_version)
  qt_key=$(key_of "$qt_version" "${QT_CONFIGURE_OPTIONS[*]}" "$cc")
  sodium_key=$(key_of "$sodium_version" "${SODIUM_CONFIGURE_OPTIONS[*]}" "$cc")
  qt_prefix=$cache/qt-${qt_version%%+*}-$qt_key
  deps_prefix=$cache/deps-sodium-${sodium_version%%-*}-$sodium_key
  toolchain=$qt_prefix/telvor-mingw-toolchain.cmake
}

# Debian's source of PACKAGE, unpacked once under the cache.
fetch_source() {
  local package=$1 version=$2 dir=$cache/src/$1-$2
  if [[ ! -f $dir/.unpacked ]]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get -o DPkg::Lock::Timeout=900 source -q "$package=$version" >/dev/null)
    touch "$dir/.unpacked"
  fi
  # The unpacked tree is the one folder apt-get source made.
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1
}

build_qt() {
  if [[ -f $qt_prefix/.complete ]]; then
    echo "Qt ${qt_version} for Windows from the cache: $qt_prefix"
    return 0
  fi
  local src work
  src=$(fetch_source qt6-base "$qt_version")
  work=$cache/work/qt-$qt_key
  rm -rf "$qt_prefix" "$work"
  mkdir -p "$qt_prefix" "$work"
  write_toolchain "$toolchain"
  (
    cd "$work"
    "$src/configure" -prefix "$qt_prefix" "${QT_CONFIGURE_OPTIONS[@]}" -- -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" >configure.log 2>&1 ||
      { tail -n 40 configure.log >&2; exit 1; }
    cmake --build . --parallel "$jobs" >build.log 2>&1 || { tail -n 40 build.log >&2; exit 1; }
    cmake --install . >install.log 2>&1 || { tail -n 40 install.log >&2; exit 1; }
  )
  printf 'qt6-base %s\noptions %s\ncompiler %s\n' "$qt_version" "${QT_CONFIGURE_OPTIONS[*]}" \
    "$(compiler_version)" >"$qt_prefix/.complete"
  rm -rf "$work"
  echo "Qt ${qt_version} for Windows built into $qt_prefix ($(du -sh "$qt_prefix" | cut -f1))"
}

# libsodium, static, and nlohmann-json's headers in a prefix of their own: the host's
# nlohmann-json config would put /usr/include on the mingw include path.
build_deps() {
  if [[ -f $deps_prefix/.complete ]]; then
    echo "libsodium ${sodium_version} for Windows from the cache: $deps_prefix"
    return 0
  fi
  local src work
  src=$(fetch_source libsodium "$sodium_version")
  work=$cache/work/sodium-$sodium_key
  rm -rf "$deps_prefix" "$work"
  mkdir -p "$deps_prefix" "$work"
  cp -a "$src/." "$work/"
  (
    cd "$work"
    { ./autogen.sh -s && ./configure --prefix="$deps_prefix" "${SODIUM_CONFIGURE_OPTIONS[@]}" &&
      make -j"$jobs" && make install; } >build.log 2>&1 || { tail -n 40 build.log >&2; exit 1; }
    install -D -m 0644 LICENSE "$deps_prefix/share/licenses/libsodium.txt"
  )
  mkdir -p "$deps_prefix/include" "$deps_prefix/share/cmake"
  cp -a /usr/include/nlohmann "$deps_prefix/include/"
  cp -a /usr/share/cmake/nlohmann_json "$deps_prefix/share/cmake/"
  printf 'libsodium %s\noptions %s\ncompiler %s\n' "$sodium_version" "${SODIUM_CONFIGURE_OPTIONS[*]}" \
    "$(compiler_version)" >"$deps_prefix/.complete"
  rm -rf "$work"
}

# The program, configured through the cross-built Qt's qt-cmake; the host's lrelease makes
# the translations.
build_program() {
  mkdir -p "$build"
  PKG_CONFIG_LIBDIR=$deps_prefix/lib/pkgconfig PKG_CONFIG_PATH="" \
    "$qt_prefix/bin/qt-cmake" -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTELVOR_BUILD_TESTS=OFF -DTELVOR_BUILD_BENCH=OFF -DTELVOR_WIN_FIND_ROOT="$deps_prefix" \
    -Dnlohmann_json_DIR="$deps_prefix/share/cmake/nlohmann_json" \
    -DQt6LinguistTools_DIR="$host_cmake/Qt6LinguistTools" >"$build/configure.log" 2>&1 ||
    { tail -n 40 "$build/configure.log" >&2; exit 1; }
  cmake --build "$build" --parallel "$jobs"
}

version() {
  sed -n 's/^project(TELVOR_Quent VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt"
}

# What windeployqt would copy: the Qt libraries the program imports, the platform plugin,
# the styles and the image formats, and the compiler's run-time.
QT_PLUGIN_DIRS=(platforms styles imageformats)
RUNTIME_DLLS=("/usr/lib/gcc/$triplet/12-posix/libgcc_s_seh-1.dll" "/usr/lib/gcc/$triplet/12-posix/libstdc++-6.dll"
  "$sysroot/lib/libwinpthread-1.dll")
make_folder() {
  local folder=$1 exe=$build/telvor-quent.exe dll plugin
  rm -rf "$folder" && mkdir -p "$folder/licences"
  cp "$exe" "$folder/"
  # The Qt libraries the executable imports, and those they import in turn.
  local wanted=() queue=("$exe") file
  while ((${#queue[@]})); do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    for dll in $($triplet-objdump -p "$file" | sed -n 's/^\s*DLL Name: \(Qt6.*\.dll\)$/\1/p'); do
      if [[ ! -e $folder/$dll ]]; then
        cp "$qt_prefix/bin/$dll" "$folder/"
        queue+=("$qt_prefix/bin/$dll")
      fi
    done
  done
  for plugin in "${QT_PLUGIN_DIRS[@]}"; do
    mkdir -p "$folder/$plugin"
    cp "$qt_prefix/plugins/$plugin"/*.dll "$folder/$plugin/"
  done
  # qwindows alone: the other platform plugins serve no desktop.
  find "$folder/platforms" -name '*.dll' ! -name qwindows.dll -delete
  cp "${RUNTIME_DLLS[@]}" "$folder/"
  find "$folder" -name '*.dll' -o -name '*.exe' | xargs $triplet-strip --strip-unneeded
  # Every DLL that something here imports is here or the system's (the print spooler is a .drv).
  local missing
  missing=$(for file in $(find "$folder" -name '*.dll' -o -name '*.exe'); do
    $triplet-objdump -p "$file" | sed -n 's/^\s*DLL Name: \(.*\)$/\1/p'
  done | sort -u | grep -iv -E '^((api-ms-.*|shlwapi|kernel32|user32|gdi32|shell32|ole32|oleaut32|advapi32|winmm|ws2_32|comdlg32|imm32|uxtheme|dwmapi|shcore|version|netapi32|userenv|winspool|wtsapi32|setupapi|d3d9|d3d11|d3d12|dxgi|dxguid|dwrite|d2d1|mpr|authz|crypt32|bcrypt|msvcrt|comctl32|ntdll|rpcrt4|secur32|iphlpapi|cfgmgr32|mswsock|ncrypt|dnsapi|oleacc|propsys|runtimeobject)\.dll|winspool\.drv)$' |
    while read -r dll; do [[ -e $folder/$dll ]] || echo "$dll"; done)
  if [[ -n $missing ]]; then
    echo "The package folder lacks: $missing" >&2
    exit 1
  fi
  cp "$root/LICENSE" "$folder/LICENSE.txt"
  cp "$deps_prefix/share/licenses/libsodium.txt" "$folder/licences/libsodium.txt"
  local qt_licences
  qt_licences=$(fetch_source qt6-base "$qt_version")/LICENSES
  cp "$qt_licences/LGPL-3.0-only.txt" "$folder/licences/Qt-LGPL-3.0.txt"
  cp "$qt_licences/GPL-3.0-only.txt" "$folder/licences/Qt-GPL-3.0.txt"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$folder/licences/gcc-runtime.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$folder/licences/mingw-w64-winpthreads.txt"
}

make_zip() {
  local stage=$1 name=$2
  rm -f "$out/$name"
  (cd "$stage/.." && zip -q -r -X -9 "$out/$name" "$(basename "$stage")")
  echo "$out/$name ($(du -h "$out/$name" | cut -f1))"
}

# The installer's start-menu shortcuts, one "file|name" a line; the operator's window, the same
# program with --operator, has its own in the installer's script.
SHORTCUTS=("telvor-quent.exe|TELVOR-Quent")
make_installer() {
  local stage=$1 name=$2 nsis_dir=$build/nsis file entry
  rm -rf "$nsis_dir" && mkdir -p "$nsis_dir"
  # The uninstaller removes what was installed, file by file; never the users' data.
  (cd "$stage" && find . -type f | sort | sed 's|^\./||; s|/|\\|g') >"$nsis_dir/files.txt"
  {
    while read -r file; do printf 'Delete "$INSTDIR\\%s"\n' "$file"; done <"$nsis_dir/files.txt"
    (cd "$stage" && find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g') |
      while read -r file; do printf 'RMDir "$INSTDIR\\%s"\n' "$file"; done
  } >"$nsis_dir/uninstall_files.nsh"
  : >"$nsis_dir/shortcuts.nsh"
  : >"$nsis_dir/remove_shortcuts.nsh"
  for entry in "${SHORTCUTS[@]}"; do
    [[ -e $stage/${entry%%|*} ]] || continue
    printf 'CreateShortcut "$SMPROGRAMS\\TELVOR-Quent\\%s.lnk" "$INSTDIR\\%s"\n' "${entry#*|}" "${entry%%|*}" \
      >>"$nsis_dir/shortcuts.nsh"
    printf 'Delete "$SMPROGRAMS\\TELVOR-Quent\\%s.lnk"\n' "${entry#*|}" >>"$nsis_dir/remove_shortcuts.nsh"
  done
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$(version)" -DSOURCE_DIR="$stage" -DGENERATED="$nsis_dir" \
    -DOUT_FILE="$out/$name" -DICON="$root/resources/telvor.ico" -DSIZE_KB="$(du -sk "$stage" | cut -f1)" \
    "$root/packaging/windows/telvor-quent.nsi"
  echo "$out/$name ($(du -h "$out/$name" | cut -f1))"
}

main() {
  if [[ $mode == --from-cache ]]; then
    resolve_paths 2>/dev/null || true
    if [[ ! -f ${qt_prefix:-/nonexistent}/.complete || ! -f ${deps_prefix:-/nonexistent}/.complete ]]; then
      echo "no Qt for Windows in ${cache} (scripts/windows.sh builds it)" >&2
      exit 3
    fi
  else
    step "tools (apt)" install_tools
    resolve_paths
    step "Qt for Windows" build_qt
    step "libsodium, nlohmann-json" build_deps
  fi
  if [[ $mode == --toolchain ]]; then
    print_timings
    return 0
  fi
  step "program" build_program
  local ver stage
  ver=$(version)
  stage=$build/package/TELVOR-Quent
  mkdir -p "$out"
  step "package folder" make_folder "$stage"
  step "zip" make_zip "$stage" "TELVOR-Quent-$ver-win64.zip"
  step "installer (makensis)" make_installer "$stage" "TELVOR-Quent-$ver-setup.exe"
  print_timings
}

# On one line: an edit of this file while it runs cannot change what follows.
main; exit
