#!/usr/bin/env bash
# The installer under wine: "setup.exe /S" installs the program silently into Program Files
# with its Start-menu shortcut and its entry in "Programs and Features"; the installed
# program starts; the uninstaller ("/S") removes all of it and leaves the results in the
# user's Documents and the settings.
#   installer_wine_test.sh   (TELVOR_WIN_SETUP: the installer)
set -euo pipefail
if [[ -z "${TELVOR_WIN_SETUP:-}" || ! -f "${TELVOR_WIN_SETUP:-}" ]]; then
  echo "SKIP: no Windows installer (TELVOR_WIN_SETUP, made by scripts/windows.sh)"
  exit 77
fi
# A shortcut's name is Cyrillic: wine writes such a file name only in a UTF-8 locale, and
# C.UTF-8 is there on every machine.
export TELVOR_WINE_LANG=${TELVOR_WINE_LANG:-C.UTF-8}
# shellcheck source=wine_session.sh
source "$(dirname "$0")/wine_session.sh"
MakePrefix

installed=$WINEPREFIX/drive_c/Program\ Files/TELVOR-Quent
menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/TELVOR-Quent
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TELVOR-Quent'

"$wine" "$TELVOR_WIN_SETUP" /S </dev/null >"$work/setup.log" 2>&1 || fail "setup.exe /S: $(cat "$work/setup.log")"
# The silent installer may return before its files are all there: wait for the uninstaller.
WaitFor 60 test -f "$installed/uninstall.exe" || fail "nothing installed: $(ls "$WINEPREFIX/drive_c/Program Files")"
for file in telvor-quent.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
  styles/qwindowsvistastyle.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll LICENSE.txt; do
  [[ -f "$installed/$file" ]] || fail "$file was not installed"
done
[[ -f "$menu/TELVOR-Quent.lnk" ]] || fail "no Start-menu shortcut: $(ls "$menu" 2>&1)"
# Written after the uninstaller: the silent installer may still be at it.
WaitFor 60 test -f "$menu/TELVOR-Quent — результаты.lnk" || fail "no Start-menu shortcut of the operator's window: $(ls "$menu" 2>&1)"
# The shortcut's arguments are kept in UTF-16.
tr -d '\000' <"$menu/TELVOR-Quent — результаты.lnk" | grep -aq -- '--operator' ||
  fail "the operator's shortcut does not start --operator"
"$wine" reg query "$key" /v UninstallString </dev/null 2>/dev/null | tr -d '\r' | grep -q 'uninstall.exe' ||
  fail "no entry in Programs and Features"

# The installed program runs, from its own folder.
version=$("$wine" "C:\\Program Files\\TELVOR-Quent\\telvor-quent.exe" --version </dev/null 2>&1 | tr -d '\r') ||
  fail "the installed program did not start: $version"
[[ $version == "TELVOR-Quent "* ]] || fail "the installed program printed '$version'"

# Results and settings of a user, then the uninstaller.
mkdir -p "$documents/TELVOR-Quent"
echo '{}' >"$documents/TELVOR-Quent/2024-12-21_10-15-02_417.json"
settings=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/TELVOR-Quent
mkdir -p "$settings" && printf '[General]\r\nReportEncoding=cp1251\r\n' >"$settings/TELVOR-Quent.ini"
"$wine" "C:\\Program Files\\TELVOR-Quent\\uninstall.exe" /S </dev/null >"$work/uninstall.log" 2>&1 ||
  fail "uninstall.exe /S: $(cat "$work/uninstall.log")"
# NSIS's uninstaller runs from a copy of itself and returns at once: wait for the folder to go.
WaitFor 60 bash -c "[[ ! -e '$installed' ]]" || fail "left after uninstalling: $(cd "$installed" && find . | head)"
[[ ! -e $menu ]] || fail "the Start-menu folder is left"
! "$wine" reg query "$key" </dev/null >/dev/null 2>&1 || fail "the Programs and Features entry is left"
[[ -f "$documents/TELVOR-Quent/2024-12-21_10-15-02_417.json" ]] || fail "the uninstaller removed the results"
[[ -f "$settings/TELVOR-Quent.ini" ]] || fail "the uninstaller removed the settings"
echo "PASS: installed, started and uninstalled under wine; the results and the settings stay"
