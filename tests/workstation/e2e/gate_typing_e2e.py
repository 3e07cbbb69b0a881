#!/usr/bin/env python3
"""The operator gate of the real program on the test X server, with an operator whose
password is a real Argon2id hash: the About box's OK, then the operator's name, Tab, the
password and Enter typed at once, while the OK's own check of the empty entry is still
being computed off the window's thread, and the subject's code and name typed straight
after. Every key must land where it was typed: the gate opens and the examination is
registered with that code and name (its journal says so).

    gate_typing_e2e.py PROGRAM

Exits 77 (skipped) without the test X server (TELVOR_TEST_DISPLAY), xdotool, setxkbmap
or libsodium."""

import ctypes
import ctypes.util
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

OPERATOR, PASSWORD = "operator", "s3cret pass"
CODE, NAME = "417", "Testov T.T."


# The pointer, keyboard and window look-ups of the scaled-screen run.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scaled_screen_e2e import Screen, fail, stop_program, wait_for  # noqa: E402

xdotool, windows = Screen.xdotool, Screen.windows


class Sodium:
    """libsodium, the library the program hashes and checks the operator's password with."""

    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        if self.lib.sodium_init() < 0:
            fail("libsodium does not start")
        self.lib.crypto_pwhash_opslimit_moderate.restype = ctypes.c_ulonglong
        self.lib.crypto_pwhash_memlimit_moderate.restype = ctypes.c_size_t
        self.lib.crypto_pwhash_str.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulonglong,
                                               ctypes.c_ulonglong, ctypes.c_size_t]
        self.lib.crypto_pwhash_str_verify.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulonglong]

    def hash(self, password):
        # Costlier than the interactive limits --set-operator uses, within those the gate takes:
        # the check must outlast the window's activation and the typing by far.
        out = ctypes.create_string_buffer(128)
        data = password.encode()
        if self.lib.crypto_pwhash_str(out, data, len(data), self.lib.crypto_pwhash_opslimit_moderate(),
                                      self.lib.crypto_pwhash_memlimit_moderate()) != 0:
            fail("no memory for the password hash")
        return out.value.decode()

    def check_seconds(self, hashed, password):
        data = password.encode()
        start = time.monotonic()
        self.lib.crypto_pwhash_str_verify(hashed.encode(), data, len(data))
        return time.monotonic() - start


def main():
    program = sys.argv[1]
    if not os.environ.get("TELVOR_TEST_DISPLAY") or not os.environ.get("DISPLAY"):
        print("SKIP: needs the test X server (TELVOR_TEST_DISPLAY, set by scripts/test.sh)")
        return 77
    for tool in ("xdotool", "setxkbmap"):
        if shutil.which(tool) is None:
            print("SKIP: %s is not installed" % tool)
            return 77
    library = ctypes.util.find_library("sodium")
    if library is None:
        print("SKIP: libsodium is not installed")
        return 77
    sodium = Sodium(library)
    subprocess.run(["setxkbmap", "-layout", "us,ru"], check=True)

    work = tempfile.mkdtemp(prefix="telvor-gate.")
    app = None
    log = None
    try:
        results = os.path.join(work, "results")
        os.makedirs(results)
        config = os.path.join(work, "telvor.ini")
        hashed = sodium.hash(PASSWORD)
        descriptor = os.open(config, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        with os.fdopen(descriptor, "w") as out:
            out.write("[General]\nResultsDir=%s\nReportEncoding=utf-8\nOperatorUser=%s\n"
                      "OperatorPasswordHash=%s\n" % (results, OPERATOR, hashed))
        log = open(os.path.join(work, "program.log"), "w")
        app = subprocess.Popen([program, "--config", config], stdout=log, stderr=subprocess.STDOUT,
                               env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
        run(app, results)
        print("a check of the password takes %.2f s here" % sodium.check_seconds(hashed, PASSWORD))
        print("PASS: typed at once after OK, the gate opened and the examination was registered")
        return 0
    finally:
        failed = sys.exc_info()[0] is not None
        stop_program(app, log, lambda: failed)
        shutil.rmtree(work, ignore_errors=True)


def run(app, results):
    window = wait_for("the main window did not open", 30, lambda: windows("^TELVOR - Quent$"))[0]
    read = wait_for("the main window is not shown", 10, lambda: dict(
        line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split()))
    x, y = int(read["X"]), int(read["Y"])
    width, height = int(read["WIDTH"]), int(read["HEIGHT"])
    left, top = x + max(0, (width - 1028) // 2), y + max(0, (height - 749) // 2)
    # A right click where no control is opens the window menu; its last item is the About box.
    before = set(windows(""))
    xdotool("mousemove", "--sync", left + 500, top + 600, "click", 3)
    wait_for("no window menu on the start screen", 10, lambda: set(windows("")) - before)
    xdotool("key", "Up", "Return")
    about = wait_for("the About box did not open", 10, lambda: windows("^О программе$"))[0]
    xdotool("windowactivate", "--sync", about, "key", "Return")
    pressed = time.monotonic()
    # The keys go to the main window once it has the focus again; the OK's check runs on.
    wait_for("the main window did not get the focus back", 10,
             lambda: xdotool("getwindowfocus").strip() == window or
             xdotool("getactivewindow").strip() == window, step=0.01)
    xdotool("type", "--delay", 0, OPERATOR)
    xdotool("key", "--delay", 0, "Tab")
    xdotool("type", "--delay", 0, PASSWORD)
    xdotool("key", "--delay", 0, "Return")
    xdotool("type", "--delay", 0, CODE)
    xdotool("key", "--delay", 0, "Tab")
    xdotool("type", "--delay", 0, NAME)
    xdotool("key", "--delay", 0, "Return")
    print("typed %.2f s after OK" % (time.monotonic() - pressed))

    def registered():
        journals = glob.glob(os.path.join(results, "*.journal"))
        if not journals:
            return None
        with open(journals[0], encoding="utf-8") as f:
            first = f.readline()
        return json.loads(first) if first.endswith("\n") else None

    line = wait_for("no examination was registered (the gate did not open): %s" % os.listdir(results), 30,
                    lambda: app.poll() is not None or registered())
    if app.poll() is not None:
        fail("the program ended with status %d" % app.returncode)
    subject = line["examination"]["subject"]
    if (subject.get("code"), subject.get("name")) != (CODE, NAME):
        fail("registered as %s, typed code %r and name %r" % (subject, CODE, NAME))


if __name__ == "__main__":
    sys.exit(main())
