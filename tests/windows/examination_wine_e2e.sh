#!/usr/bin/env bash
# One whole examination with the Windows program under wine, in wine's own desktop with its
# taskbar, driven from outside as an operator and a subject would: the window menu from the
# title bar's icon and through Alt+Space, the About box, the empty operator gate, a code and
# a Cyrillic name, F1, clicks on the answer cells (a right click during a set opens nothing),
# Enter, five sets of 15 s, then the window's close command.
# The results and the CP1251 report the settings ask for are saved in the Windows user's
# Documents; --report on them under wine gives the Linux program's bytes. While it runs the
# window covers the whole monitor, the taskbar hidden.
#   examination_wine_e2e.sh LINUX_PROGRAM WIN_PROBE
set -euo pipefail
linux=$1
probe=$2

for tool in Xvfb xdotool setxkbmap xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# shellcheck source=wine_session.sh
source "$(dirname "$0")/wine_session.sh"
# An X server of the test's own with no window manager: openbox would take Alt+Space for
# its own menu of wine's desktop window.
xvfb=""
for n in $(seq 300 349); do
  [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
  : >"$work/display"
  Xvfb ":$n" -screen 0 1280x1024x24 -noreset -nolisten tcp -displayfd 3 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  # The server writes its number once it takes clients; one that lost the display exits.
  WaitFor 30 bash -c "[[ -s '$work/display' ]] || ! kill -0 $xvfb" || true
  if [[ -s $work/display ]]; then
    export DISPLAY=:$(tr -d '\n' <"$work/display")
    break
  fi
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
done
[[ -n $xvfb ]] || fail "no free X display among 300..349"

app=""
StopProgram() {
  if [[ -n "$app" ]] && kill -0 "$app" 2>/dev/null; then
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  fi
  WineCleanup
  [[ -z $xvfb ]] || kill "$xvfb" 2>/dev/null || true
}
trap StopProgram EXIT
MakePrefix 1280x960
fail() {
  echo "FAIL: $*" >&2
  [[ -f "$work/program.log" ]] && { echo "--- program output" >&2; cat "$work/program.log" >&2; }
  exit 1
}

Probe() { "$wine" "$probe" "$@" 2>/dev/null | tr -d '\r'; }
Visible() { Probe window "$1" >/dev/null; }
Hidden() { ! Probe window "$1" >/dev/null; }
ProgramGone() { ! kill -0 "$app" 2>/dev/null; }

# The settings in their default place (%LOCALAPPDATA%): the reports in CP1251.
settings="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/TELVOR-Quent"
mkdir -p "$settings"
printf '[General]\r\nReportEncoding=cp1251\r\n' >"$settings/TELVOR-Quent.ini"
results=$documents/TELVOR-Quent

"$wine" "$exe" >"$work/program.log" 2>&1 &
app=$!
WaitFor 60 Visible "TELVOR - Quent" || fail "the main window did not open"

# wine's desktop on the X screen: desktop pixels are offset by its place.
desktop=$(xdotool search --sync --onlyvisible --name 'Wine desktop' | head -1) || fail "no wine desktop"
deskX=$(xwininfo -id "$desktop" | sed -n 's/^ *Absolute upper-left X: *//p')
deskY=$(xwininfo -id "$desktop" | sed -n 's/^ *Absolute upper-left Y: *//p')
xdotool windowfocus --sync "$desktop"

# The taskbar hidden, the window covers the whole monitor (not the work area the taskbar kept).
TaskbarHidden() { [[ $(Probe taskbar) == hidden* ]]; }
WaitFor 30 TaskbarHidden ||
  fail "the taskbar is $(Probe taskbar)"
WaitFor 30 Probe covers "TELVOR - Quent" || fail "the window does not cover the monitor: $(Probe covers "TELVOR - Quent")"
read -r wx wy ww wh cx cy cw ch <<<"$(Probe window "TELVOR - Quent")"
originX=$((deskX + cx + (cw > 1028 ? (cw - 1028) / 2 : 0)))
originY=$((deskY + cy + (ch > 749 ? (ch - 749) / 2 : 0)))

# ChooseAbout: the window menu is open; its last item is "О программе".
ChooseAbout() {
  WaitFor 10 Probe menu || fail "the window menu did not open ($1)"
  xdotool key Up Return
  WaitFor 15 Visible "О программе" || fail "\"О программе\" from $1 opened no About box"
  xdotool key Return
  WaitFor 15 Hidden "О программе" || fail "OK did not close the About box ($1)"
}
# The title bar's icon, left in the caption above the client area.
xdotool mousemove --sync $((deskX + cx + 10)) $((deskY + (cy + (wy > 0 ? wy : 0)) / 2)) click 1
ChooseAbout "the title bar's icon"
# Alt+Space: Qt opens the menu itself and hands the command straight to the window procedure.
xdotool key alt+space
ChooseAbout "Alt+Space"

# The operator gate passed empty; the code and the name typed in the Russian layout.
setxkbmap -layout ru
xdotool type --delay 40 "417"
xdotool key Return
xdotool type --delay 40 "Тестов Т.Т."
xdotool key Return
setxkbmap -layout us
Registered() { ls "$results"/*.journal; }
WaitFor 30 Registered || fail "no examination was registered: $(ls "$results" 2>&1)"

# Within a pixel: the system's absolute pointer moves are in 1/65536 of the screen.
PointerAt() {
  local X Y
  eval "$(xdotool getmouselocation --shell | head -2)"
  ((X - $1 <= 1 && $1 - X <= 1 && Y - $2 <= 1 && $2 - Y <= 1))
}
CellPoint() {
  local p=$1 tops=(40 92 144)
  echo "$((originX + 8 + 22 + 40 + 75 * ((p - 1) % 12) + 20)) $((originY + 472 + tops[(p - 1) / 12] + 18))"
}
ClickCell() {
  # shellcheck disable=SC2046
  xdotool mousemove --sync $(CellPoint "$1") click 1
}
SetsDone() { [[ $(grep -c '"event": *"set_finished"' "$results"/*.journal 2>/dev/null) -ge $1 ]]; }

xdotool key F1
declare -a clicks=("1 14 36" "2 15 28" "3" "" "36 5 18 31 36")
declare -a expectedN=(3 3 1 0 3)
for set in 1 2 3 4 5; do
  # Each answer phase begins with the pointer put on (505, 672) of the designed area.
  WaitFor 60 PointerAt $((originX + 505)) $((originY + 672)) || fail "the answer phase of set $set never began"
  if [[ $set -eq 2 ]]; then
    # While the subject works a right click opens no menu.
    xdotool mousemove --sync $((originX + 1000)) $((originY + 700)) click 3
    ! WaitFor 2 Probe menu || fail "a right click opened a menu during set $set"
  fi
  for cell in ${clicks[set - 1]}; do ClickCell "$cell"; done
  xdotool mousemove --sync $((originX + 1000)) $((originY + 5))
  xdotool key Return
  if [[ $set -lt 5 ]]; then
    WaitFor 30 SetsDone "$set" || fail "set $set did not end"
  fi
done
CompleteReport() { ls "$results"/*.txt | grep -v incomplete; }
WaitFor 30 CompleteReport || fail "no report was saved: $(ls "$results")"

# The window's close command (SC_CLOSE, as "Закрыть" of its menu; wine's menu holds items of
# its own, so the keys reach it by Alt+F4) ends the program with status 0.
xdotool key alt+F4
WaitFor 30 ProgramGone || fail "the program did not end after Закрыть"
wait "$app" && status=0 || status=$?
app=""
[[ $status -eq 0 ]] || fail "the program ended with status $status"

report=$(CompleteReport | head -1)
iconv -f CP1251 -t UTF-8 "$report" >"$work/report.txt" || fail "the report is not CP1251"
[[ $(head -c 3 "$report" | od -An -tx1 | tr -d ' ') != efbbbf ]] || fail "a CP1251 report starts with a BOM"
[[ $(grep -c $'\r$' "$work/report.txt") -eq $(wc -l <"$work/report.txt") ]] || fail "the report's lines do not end in CR LF"
tr -d '\r' <"$work/report.txt" >"$work/report.lf"
lines=$(wc -l <"$work/report.lf")
[[ $lines -eq 80 ]] || fail "the report has $lines lines, not 80"
grep -q '^Код: 417  Имя: Тестов Т\.Т\.  ' "$work/report.lf" || fail "code and name: $(sed -n 2p "$work/report.lf")"
for set in 1 2 3 4 5; do
  read -r n total _ <<<"$(sed -n "$((14 + set))p" "$work/report.lf")"
  [[ $n -eq $set && $total -eq ${expectedN[set - 1]} ]] ||
    fail "set $set: '$(sed -n "$((14 + set))p" "$work/report.lf")', clicked ${expectedN[set - 1]}"
done

# The saved results read back under wine and by the Linux program: the same report, byte for byte.
json=${report%.txt}.json
"$wine" "$exe" --report "$(WinPath "$json")" --encoding utf-8 </dev/null >"$work/windows.txt" 2>"$work/err" ||
  fail "--report under wine: $(cat "$work/err")"
"$linux" --report "$json" --encoding utf-8 >"$work/linux.txt"
cmp "$work/windows.txt" "$work/linux.txt" || fail "--report under wine differs from the Linux program's"
"$wine" "$exe" --report "$(WinPath "$json")" --encoding cp1251 </dev/null >"$work/saved.txt" 2>/dev/null
cmp "$work/saved.txt" "$report" || fail "the saved report differs from --report --encoding cp1251"
echo "PASS: a whole examination under wine, report complete"
