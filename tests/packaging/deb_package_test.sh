#!/usr/bin/env bash
# The Debian package made from this build tree: its files and control data, lintian with
# no error, the desktop entry and the AppStream metadata validated as installed, and the
# unpacked program answering --version and printing a report.
set -euo pipefail
build=$1
version=$2
data=$3

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli fc-match readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (bash scripts/deps.sh --tests installs it)"
    exit 77
  fi
done

work=$(mktemp -d /tmp/telvor-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Packs what is already built; the staging and the package stay in this test's folder.
start=$(date +%s)
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
echo "cpack: $(($(date +%s) - start)) s"
deb=$work/out/telvor-quent_${version}_amd64.deb
if [[ ! -f "$deb" ]]; then
  ls "$work/out"
  echo "FAIL: no telvor-quent_${version}_amd64.deb"
  exit 1
fi

# ---- contents ------------------------------------------------------------------------------
contents=$(dpkg-deb -c "$deb")
expected=(
  ./usr/bin/telvor-quent
  ./usr/share/applications/telvor-quent.desktop
  ./usr/share/applications/telvor-quent-operator.desktop
  ./usr/share/metainfo/ru.telvor.quent.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/telvor-quent.svg
  ./usr/share/man/man1/telvor-quent.1.gz
  ./usr/share/doc/telvor-quent/copyright
  ./usr/share/doc/telvor-quent/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/telvor-quent.png")
done
for file in "${expected[@]}"; do
  grep -qE " ${file//./\\.}\$" <<<"$contents" || fail "the package lacks $file"
done
# Everything under /usr, owned by root: nothing that a removal could take from a user.
while read -r mode owner _ _ _ path; do
  [[ "$path" == ./ || "$path" == ./usr/* ]] || fail "$path lies outside /usr"
  [[ "$owner" == root/root ]] || fail "$path is owned by $owner"
  [[ "$mode" != *w? && "$mode" != *w??? ]] || fail "$path is writable by group or others ($mode)"
done <<<"$contents"

# ---- control data --------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == telvor-quent ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "Version: $(field Version)"
[[ "$(field Architecture)" == amd64 ]] || fail "Architecture: $(field Architecture)"
[[ "$(field Section)" == science ]] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" == *@* ]] || fail "Maintainer: $(field Maintainer)"
[[ -n "$(field Description | sed -n 2p)" ]] || fail "no long description"
depends=$(field Depends)
echo "Depends: $depends"
depends_names=$(sed -E 's/ *\([^)]*\)//g; s/ *, */\n/g' <<<"$depends")
# From the libraries the program links.
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libpulse0 libsodium23 libxlsxwriter4 \
  libx11-6 libxtst6 libxfixes3 fonts-liberation; do
  grep -qxF "$package" <<<"$depends_names" || fail "Depends lacks $package"
done
# The two signals need no media framework: Qt Multimedia brings ffmpeg and GStreamer with it.
if grep -qxF libqt6multimedia6 <<<"$depends_names"; then
  fail "Depends has libqt6multimedia6"
fi
# What the program loads at run time and no library names: Qt's X11 platform plugin (the
# one this build was made with) and the fonts of its screens, each from a package in Depends.
runtime_files=("${TELVOR_QT_XCB_PLUGIN:-}")
for family in "Liberation Sans" "Liberation Mono"; do
  runtime_files+=("$(fc-match -f '%{file}' "$family" 2>/dev/null || true)")
done
for file in "${runtime_files[@]}"; do
  if [[ -z "$file" || ! -e "$file" ]]; then
    fail "a file the program loads at run time is not found here: '$file'"
    continue
  fi
  owner=$(dpkg-query -S "$(realpath "$file")" 2>/dev/null | sed -E 's/[:,].*//' | head -n1)
  grep -qxF "$owner" <<<"$depends_names" || fail "$file comes from '$owner', which Depends lacks"
done
dpkg-deb -e "$deb" "$work/control"
# No maintainer scripts and no configuration files: removing or purging the package touches
# nothing but its own files, never the user's settings or results.
for script in preinst postinst prerm postrm conffiles; do
  [[ ! -e "$work/control/$script" ]] || fail "the package has a $script"
done

# ---- Debian's checks -------------------------------------------------------------------------
lintian --tag-display-limit 0 --display-info "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -qE '^E: ' "$work/lintian.log"; then
  fail "lintian reports errors"
fi
if grep -qE '^(W|I): ' "$work/lintian.log"; then
  echo "lintian: $(grep -cE '^W: ' "$work/lintian.log") warnings, $(grep -cE '^I: ' "$work/lintian.log") notes"
fi

root=$work/root
dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/telvor-quent.desktop" || fail "desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/telvor-quent-operator.desktop" ||
  fail "desktop-file-validate of the operator's entry"
grep -qx 'Exec=telvor-quent --operator' "$root/usr/share/applications/telvor-quent-operator.desktop" ||
  fail "the operator's entry does not start --operator"
grep -qx 'Name\[ru\]=TELVOR-Quent — результаты' "$root/usr/share/applications/telvor-quent-operator.desktop" ||
  fail "the operator's entry is not named in Russian"
appstreamcli validate --no-net "$root/usr/share/metainfo/ru.telvor.quent.metainfo.xml" || fail "appstreamcli validate"
grep -qx 'Exec=telvor-quent' "$root/usr/share/applications/telvor-quent.desktop" || fail "Exec is not telvor-quent"
grep -qx 'Categories=Education;Science;' "$root/usr/share/applications/telvor-quent.desktop" || fail "Categories"
grep -q '<project_license>MIT</project_license>' "$root/usr/share/metainfo/ru.telvor.quent.metainfo.xml" ||
  fail "the metainfo does not name the MIT licence"
grep -qx 'License: MIT' "$root/usr/share/doc/telvor-quent/copyright" || fail "the copyright file does not name MIT"
# The newest release the metadata lists is this one.
release=$(grep -oE '<release version="[^"]*"' "$root/usr/share/metainfo/ru.telvor.quent.metainfo.xml" |
  head -n1 | sed -E 's/.*"(.*)"/\1/')
[[ "$release" == "$version" ]] || fail "the metainfo's newest release is '$release', not $version"

# ---- the unpacked program --------------------------------------------------------------------
program=$root/usr/bin/telvor-quent
# Stripped as Debian strips: no debug information, no compiler notes.
sections=$(readelf -W --section-headers "$program")
for section in .comment .note .debug_info .symtab; do
  if grep -qE "\] \\${section}( |\$)" <<<"$sections"; then fail "the program keeps its $section section"; fi
done
home=$work/home
mkdir -p "$home"
run() { env HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" --config "$home/none.ini" "$@"; }
got=$(run --version) || fail "--version exits $?"
[[ "$got" == "TELVOR-Quent $version" ]] || fail "--version printed '$got'"
# The report in Russian regional settings, byte for byte as the program saves it in CP1251.
if LC_ALL=ru_RU.UTF-8 run --report "$data/example.json" --encoding cp1251 >"$work/report.txt"; then
  cmp "$work/report.txt" "$data/example_report_ru.cp1251" || fail "--report printed another report"
else
  fail "--report exits $?"
fi
[[ ! -e "$home/none.ini" && ! -e "$home/.config" ]] || fail "printing wrote settings"

if ((failures > 0)); then
  echo "$failures checks failed"
  exit 1
fi
echo "telvor-quent_${version}_amd64.deb: $(stat -c %s "$deb") bytes, all checks passed"
