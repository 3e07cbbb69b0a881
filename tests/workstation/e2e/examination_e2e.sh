#!/usr/bin/env bash
# One whole examination with the real program on the test X server, driven from outside
# as an operator and a subject would: the window menu, the About box, the entry fields,
# F1, clicks on the answer cells at their places on the screen and Enter, five sets of
# 15 s each, then the window's own close command. The saved report must be complete and
# hold what was clicked.
set -euo pipefail
program=$1

if [[ -z "${TELVOR_TEST_DISPLAY:-}" || -z "${DISPLAY:-}" ]]; then
  echo "SKIP: needs the test X server (TELVOR_TEST_DISPLAY, set by scripts/test.sh)"
  exit 77
fi
for tool in xdotool setxkbmap; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d /tmp/telvor-e2e.XXXXXX)
app=""
cleanup() {
  if [[ -n "$app" ]] && kill -0 "$app" 2>/dev/null; then
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [[ -f "$work/program.log" ]]; then
    echo "--- program output" >&2
    cat "$work/program.log" >&2
  fi
  exit 1
}

# WaitFor SECONDS COMMAND...: until the command succeeds, checking ten times a second.
WaitFor() {
  local limit=$(($1 * 10))
  shift
  for ((i = 0; i < limit; i++)); do
    if "$@" >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

PointerAt() { [[ "$(xdotool getmouselocation --shell | head -2 | tr '\n' ' ')" == "X=$1 Y=$2 " ]]; }
ProgramGone() { ! kill -0 "$app" 2>/dev/null; }

# The operator's keyboard has the two layouts of the method.
setxkbmap -layout us,ru

mkdir -p "$work/results"
printf '[General]\nResultsDir=%s\nReportEncoding=utf-8\n' "$work/results" >"$work/telvor.ini"
"$program" --config "$work/telvor.ini" >"$work/program.log" 2>&1 &
app=$!

# The main window covers the screen while it runs. Looked for again until one window of its
# name does: a window that goes while xdotool looks the windows over fails the search, and the
# window may be made anew on its way to full screen.
read -r screenWidth screenHeight <<<"$(xdotool getdisplaygeometry)"
CoversScreen() { [[ "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' ')" == "X=0 Y=0 WIDTH=$screenWidth HEIGHT=$screenHeight " ]]; }
window=""
FindCoveringWindow() {
  local id
  for id in $(xdotool search --onlyvisible --name '^TELVOR - Quent$' 2>/dev/null); do
    if CoversScreen "$id" 2>/dev/null; then
      window=$id
      return 0
    fi
  done
  return 1
}
WaitFor 40 FindCoveringWindow || fail "no main window covering the screen opened"
eval "$(xdotool getwindowgeometry --shell "$window")"

# The screens are laid out for a 1028 x 749 client area, centred in a larger one.
originX=$((X + (WIDTH > 1028 ? (WIDTH - 1028) / 2 : 0)))
originY=$((Y + (HEIGHT > 749 ? (HEIGHT - 749) / 2 : 0)))
# Answer cell p (1..36) lies in gbESum (22, 0) of PaExample (8, 472), at 40 + 75 ((p - 1) mod 12)
# and 40, 92 or 144 by row; a point inside its two digits:
CellPoint() {
  local p=$1 tops=(40 92 144)
  echo "$((originX + 8 + 22 + 40 + 75 * ((p - 1) % 12) + 20)) $((originY + 472 + tops[(p - 1) / 12] + 18))"
}

# ClickCell P [COUNT]: COUNT clicks (2: a double click) on answer cell P. The pointer is moved
# only when it is elsewhere: "mousemove --sync" to where it already is waits 15 s for a move.
ClickCell() {
  local point
  point=$(CellPoint "$1")
  # shellcheck disable=SC2086
  if ! PointerAt $point; then
    # shellcheck disable=SC2086
    xdotool mousemove --sync $point
  fi
  xdotool click --repeat "${2:-1}" --delay 40 1
}

# A right click where no control is opens the window menu: its last item is "О программе".
OpenWindowMenu() {
  xdotool mousemove --sync $((originX + 500)) $((originY + 600)) click 3
  sleep 0.3
}
OpenWindowMenu
xdotool key Up Return
about=""
FindAbout() { about=$(xdotool search --onlyvisible --name '^О программе$' 2>/dev/null | head -1) && [[ -n $about ]]; }
WaitFor 10 FindAbout || fail "the About box did not open"
xdotool windowactivate --sync "$about" key Return
WaitFor 10 bash -c "! xdotool search --onlyvisible --name '^О программе$'" || fail "OK did not close the About box"

# Operator gate (default settings: both fields empty), then the subject's code and name.
xdotool windowactivate --sync "$window"
xdotool type --delay 20 "417"
xdotool key Return
xdotool type --delay 20 "Тестов Т.Т."
xdotool key Return

xdotool key F1
# The clicks of each set, P:2 a double click on cell P; set 1 ends with a double click and
# Enter at once, set 4 has no click, set 5 marks cell 36 and later takes it back.
declare -a clicks=("1 14 36:2" "2 15 28" "3" "" "36 5 18 31 36")
for set in 1 2 3 4 5; do
  # Each answer phase begins with the pointer put on (505, 672) of the designed area.
  WaitFor 40 PointerAt $((originX + 505)) $((originY + 672)) || fail "the answer phase of set $set never began"
  for click in ${clicks[set - 1]}; do
    if [[ $click == *:* ]]; then
      ClickCell "${click%%:*}" "${click#*:}"
    else
      ClickCell "$click"
    fi
  done
  if PointerAt $((originX + 505)) $((originY + 672)); then
    # Park the pointer where nothing is, so the next answer phase shows by its move.
    xdotool mousemove --sync $((originX + 1000)) $((originY + 5))
  fi
  xdotool key Return
done

CompleteReport() { ls "$work/results"/*.txt | grep -v incomplete; }
WaitFor 20 CompleteReport || fail "no report was saved: $(ls "$work/results")"

# The window's own close command ends the program, as at stage 4 it must.
OpenWindowMenu
xdotool key Down Down Return
WaitFor 20 ProgramGone || fail "the program did not end after Закрыть"
wait "$app" && status=0 || status=$?
app=""
[[ $status -eq 0 ]] || fail "the program ended with status $status"

report=$(CompleteReport | head -1)
tr -d '\r' <"$report" | sed '1s/^\xEF\xBB\xBF//' >"$work/report.txt"
echo "--- $(basename "$report")"
cat "$work/report.txt"

Line() { sed -n "$1p" "$work/report.txt"; }
Expect() { [[ "$(Line "$1")" =~ $2 ]] || fail "line $1 is '$(Line "$1")', expected /$2/"; }
Expect 1 '^Результаты выполнения теста "Оперативная зрительная память на числа"$'
Expect 2 '^Код: 417  Имя: Тестов Т\.Т\.  Дата ПФО: .+'
Expect 3 '^417$'
Expect 4 '^Время экспозиции наборов чисел - 15 сек\.$'
Expect 5 '^T инструкции - +[0-9]+ сек$'
Expect 6 '^Число нажатий - 0$'
Expect 7 '^Окончание теста: [0-9]'
Expect 8 '^Время выполнения теста - +[0-9]+ сек$'
Expect 9 '^Tcp = '
Expect 14 '^Набор    N    N\+   N-    T   Nдоп$'
# Every set lists its 9 keys (no set has more than 9 answers): 35 + 5 x 9 lines.
lines=$(wc -l <"$work/report.txt")
[[ $lines -eq 80 ]] || fail "the report has $lines lines, not 80"
# Five exposures of 15 s and the steps between them.
duration=$(Line 8 | grep -o '[0-9]\+' | head -1)
((duration >= 75)) || fail "the test took $duration s, less than five exposures"

# The table: N as clicked, each set ended within seconds of its answer phase, N+ and N- adding up to it,
# the double click and the mark taken back each as 2 extra clicks.
declare -a expectedN=(2 3 1 0 3) expectedExtra=(2 0 0 0 2)
for set in 1 2 3 4 5; do
  read -r n total plus minus time extra <<<"$(Line $((14 + set)))"
  [[ $n -eq $set ]] || fail "table row $set reads '$(Line $((14 + set)))'"
  [[ $total -eq ${expectedN[set - 1]} ]] || fail "set $set: N = $total, clicked ${expectedN[set - 1]}"
  [[ $((plus + minus)) -eq $total ]] || fail "set $set: N+ + N- differs from N"
  [[ $extra -eq ${expectedExtra[set - 1]} ]] || fail "set $set: Nдоп = $extra"
  [[ ${time%%[.,]*} -lt 10 ]] || fail "set $set: T = $time s for an answer given at once"
  grep -q "^Набор $set\. N = $total, N+ = $plus, N- = $minus, T = .* сек, Nдоп = $extra\.$" "$work/report.txt" ||
    fail "no listing for set $set"
done
# On this X server the frames go out at its refreshes: each exposure is the whole number
# of refreshes nearest 15000 ms at the period it reports, counted by the server itself.
results=${report%.txt}.json
python3 - "$results" <<'PY' || fail "the exposures were not counted in the display's refreshes"
import json, sys
data = json.load(open(sys.argv[1], encoding="utf-8"))
timing = data["timing"]
assert timing["frames"] == "display-refresh", timing
assert len(data["sets"]) == 5
for s in data["sets"]:
    e = s["exposure"]
    period = e["refresh_period_ns"]
    wanted = (2 * 15_000_000_000 + period) // (2 * period)
    counted = e["offset_refresh"]["counter"] - e["onset_refresh"]["counter"]
    assert counted == wanted, (s["set"], counted, wanted)
    print(f"set {s['set']}: {counted} refreshes of {period} ns,"
          f" {(e['offset_refresh']['us'] - e['onset_refresh']['us']) / 1000:.3f} ms by the server")
PY
echo "PASS: a whole examination, report complete"
