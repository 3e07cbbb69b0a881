# Sourced by the tests of the Windows program: a wine prefix of the test's own with its own
# home (the Windows user's Documents is $HOME/Documents), wine's own desktop of the given
# size on the test X server, Russian regional settings and no sound drivers. The prefix is
# made again when wine fails to make it on a loaded machine; it goes at the end.
# Needs: TELVOR_WIN_PROGRAM (the program folder scripts/windows.sh makes).

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
if [[ -z "${TELVOR_WIN_PROGRAM:-}" || ! -f "${TELVOR_WIN_PROGRAM:-}/telvor-quent.exe" ]]; then
  echo "SKIP: no Windows program (TELVOR_WIN_PROGRAM, made by scripts/windows.sh)"
  exit 77
fi
if [[ ! -x "$wine" ]]; then
  echo "SKIP: wine64 is not installed"
  exit 77
fi
exe=$TELVOR_WIN_PROGRAM/telvor-quent.exe
work=$(mktemp -d /tmp/telvor-wintest.XXXXXX)
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv="
export LC_ALL=${TELVOR_WINE_LANG:-ru_RU.UTF-8}
documents=$HOME/Documents

WineCleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  "$wineserver" -w >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap WineCleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# WaitFor SECONDS COMMAND...: until the command succeeds, ten times a second.
WaitFor() {
  local limit=$(($1 * 10)) i
  shift
  for ((i = 0; i < limit; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# MakePrefix [WIDTHxHEIGHT]: a fresh prefix, with wine's desktop and taskbar of that size when given.
MakePrefix() {
  local attempt
  for attempt in 1 2 3; do
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX" "$HOME" && mkdir -p "$documents"
    if "$wine" wineboot -i >"$work/wineboot.log" 2>&1 && [[ -d $WINEPREFIX/drive_c/windows/system32 ]]; then
      # The desktop named "shell" has wine's taskbar, which keeps a strip of the work area.
      if [[ -n "${1:-}" ]]; then
        "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d shell /f >/dev/null &&
          "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d "$1" /f >/dev/null || continue
      fi
      # The desktop takes its size when it starts: start the prefix afresh.
      "$wineserver" -k >/dev/null 2>&1 || true
      "$wineserver" -w
      return 0
    fi
    echo "wineboot failed (attempt $attempt), again" >&2
  done
  fail "no wine prefix could be made: $(tail -5 "$work/wineboot.log")"
}

# The Windows path of a file under the prefix's drive Z: (the whole Unix tree).
WinPath() { echo "Z:${1//\//\\}"; }
