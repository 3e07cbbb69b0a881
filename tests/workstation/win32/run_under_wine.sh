#!/usr/bin/env bash
# Runs a Windows test program under wine on the test X server: in a wine prefix of its
# own (made here, removed afterwards), in a 1024 x 768 virtual desktop, with Russian
# regional settings (code page 1251, or those of $TELVOR_WINE_LANG) and no sound drivers.
set -euo pipefail
exe=$1
shift

if [[ -z "${TELVOR_TEST_DISPLAY:-}" || -z "${DISPLAY:-}" ]]; then
  echo "SKIP: needs the test X server (TELVOR_TEST_DISPLAY, set by scripts/test.sh)"
  exit 77
fi
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
if [[ ! -x "$wine" || ! -x "$wineserver" ]]; then
  echo "SKIP: wine64 is not installed"
  exit 77
fi

prefix=$(mktemp -d /tmp/telvor-wine.XXXXXX)
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv="
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  "$wineserver" -w >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT

"$wine" wineboot -i >"$prefix/wineboot.log" 2>&1
"$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null
"$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null
# The desktop takes its size when it starts: start the prefix afresh.
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -w

env LC_ALL="${TELVOR_WINE_LANG:-ru_RU.UTF-8}" "$wine" "$exe" "$@" </dev/null
