#!/usr/bin/env bash
# The Windows program's command line under wine, in its console: --version, --help, --report
# (byte for byte the Linux program's), --summary, the settings options (the settings file
# written and read back) and --set-operator with the password typed at the console, each
# with its exit status 0, 1 or 2.
#   command_line_wine_test.sh LINUX_PROGRAM RESULTS_DATA_DIR
set -euo pipefail
linux=$1
data=$2
# shellcheck source=wine_session.sh
source "$(dirname "$0")/wine_session.sh"
MakePrefix

# Run STATUS ARGS...: the program with ARGS ends with STATUS; its output in $work/out, $work/err.
Run() {
  local want=$1 status=0
  shift
  "$wine" "$exe" "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
  [[ $status -eq $want ]] || fail "$* ended with $status, not $want: $(cat "$work/err")"
}

Run 0 --version
grep -qx 'TELVOR-Quent [0-9.]*\r\?' "$work/out" || fail "--version printed '$(cat "$work/out")'"
Run 0 --help
grep -q -- '--report' "$work/out" || fail "--help does not name --report"
Run 2 --no-such-option
Run 2 --report "$(WinPath "$work/missing.json")"

# The report of a results file: the same bytes as the Linux program's, in each encoding.
for encoding in utf-8 cp1251; do
  Run 0 --report "$(WinPath "$data/example.json")" --encoding "$encoding"
  mv "$work/out" "$work/windows.txt"
  "$linux" --report "$data/example.json" --encoding "$encoding" >"$work/linux.txt"
  cmp "$work/windows.txt" "$work/linux.txt" || fail "--report --encoding $encoding differs from the Linux program's"
done

# A summary of a folder: one row per results file.
mkdir -p "$work/folder"
cp "$data/example.json" "$work/folder/a.json"
Run 0 --summary "$(WinPath "$work/folder")" --csv rfc4180
[[ $(grep -c . "$work/out") -eq 2 ]] || fail "--summary printed: $(cat "$work/out")"

# The settings options write the file and the program reads it back.
ini=$work/conf/telvor.ini
Run 0 --config "$(WinPath "$ini")" --results-dir "$(WinPath "$work/results")" --report-encoding cp1251
IniHas() { tr -d '\r' <"$ini" | grep -q "$1"; }
IniHas "^ResultsDir=Z:/.*/results$" || fail "ResultsDir not written: $(cat "$ini" 2>&1)"
IniHas "^ReportEncoding=cp1251$" || fail "ReportEncoding not written: $(cat "$ini")"
ls "$work/conf" | grep -v '^telvor.ini$' && fail "the private copy of the settings was left behind"
Run 2 --config "$(WinPath "$ini")" --report-encoding koi8
Run 2 --config "$(WinPath "$ini")" --report "$(WinPath "$data/example.json")" --encoding latin1

# --set-operator asks the password twice at the console: wine's console on a terminal of its
# own (the terminal echoes what is typed there; the Windows console's echo is the backend
# test's). Keys typed at once after the prompt may be lost there before the program reads:
# the run is set up again, typing later each time.
python3 - "$wine" "$exe" "$(WinPath "$ini")" "$work/console.log" <<'PY' || fail "--set-operator at the console: $(cat "$work/console.log")"
import os, pty, select, signal, sys, time
wine, exe, ini, log = sys.argv[1:5]

def attempt(pace):
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(wine, [wine, exe, "--config", ini, "--set-operator", "Оператор"])
    out = b""
    def wait_for(prompts, limit):
        # Each prompt ends in a colon.
        nonlocal out
        end = time.monotonic() + limit
        while out.count(b":") < prompts and time.monotonic() < end:
            if select.select([fd], [], [], 0.2)[0]:
                try:
                    out += os.read(fd, 4096)
                except OSError:
                    break
        return out.count(b":") >= prompts
    status = None
    if wait_for(1, 120):
        time.sleep(pace)
        os.write(fd, "секрет\r".encode())
        if wait_for(2, 20):
            time.sleep(pace)
            os.write(fd, "секрет\r".encode())
            wait_for(1000, 120)
            status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
    if status is None:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    os.close(fd)
    open(log, "ab").write(out + b"\n")
    return status

for pace in (0.5, 2, 5):
    status = attempt(pace)
    if status is not None:
        sys.exit(status)
sys.exit("the second prompt never came")
PY
IniHas "^OperatorUser=Оператор$" || fail "OperatorUser not written: $(cat "$ini")"
IniHas '^OperatorPasswordHash=.*argon2id' || fail "no password hash written: $(cat "$ini")"
# Without a console and without input the password is not there: status 1.
Run 1 --config "$(WinPath "$ini")" --set-operator other
echo "PASS: the command line under wine"
