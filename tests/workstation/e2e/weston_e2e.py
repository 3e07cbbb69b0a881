#!/usr/bin/env python3
"""One whole examination on a Wayland desktop: weston nested in an Xvfb, so that xdotool's
input on the Xvfb reaches weston and through it the program, which runs under XWayland
(--mode xwayland: the program's own choice on a desktop that has it) or as a native Wayland
client (--mode wayland: the setting DisplayPlatform=wayland). Checked on the Xvfb's pixels,
which are weston's output: no panel and no title bar during an exposure, no cursor either; a
click made without moving the mouse marks the cell under the cursor the subject sees; the
results file names the desktop and what it refused; stderr gives no setxkbmap advice.

    weston_e2e.py PROGRAM --mode xwayland|wayland [--displays 400-449] [--shots DIR]

Everything runs in a mount namespace of its own whose /tmp holds lock files for the displays
below the range: weston's XWayland takes the first display it finds free, which is then one of
the range. Exits 77 (skipped) without weston, Xwayland, Xvfb or xdotool, or where no mount
namespace can be made."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
from scaled_screen_e2e import (Frame, fail, start_xvfb, stop_processes, stop_program, wait_for,  # noqa: E402
                               wait_for_or)

WIDTH, HEIGHT = 1280, 1024
# The designed area of 1028 x 749, centred on the screen.
LEFT, TOP = (WIDTH - 1028) // 2, (HEIGHT - 749) // 2
CELL_TOPS = (40, 92, 144)
SOCKET = "telvor-wayland"
# A strip of the Xvfb below weston's window: weston follows the pointer once it has entered.
BELOW = 64
INSIDE = "TELVOR_WESTON_NAMESPACE"


def cell_point(p):
    """A point inside the two digits of answer cell p (1..36) on the screen."""
    return (LEFT + 8 + 22 + 40 + 75 * ((p - 1) % 12) + 20, TOP + 472 + CELL_TOPS[(p - 1) // 12] + 18)


class Desktop:
    """An Xvfb with weston on it, full screen, and the program's display."""

    def __init__(self, work, displays, xwayland):
        self.work = work
        self.processes = []
        self.log = open(os.path.join(work, "desktop.log"), "w")
        self.runtime = os.path.join(work, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.fbdir = os.path.join(work, "fb")
        os.makedirs(self.fbdir)
        try:
            self.start(displays, xwayland)
        except BaseException:
            self.close()
            raise

    def start(self, displays, xwayland):
        # Held by this process: displays below the range look taken to every X server here.
        for n in range(0, displays[0]):
            with open("/tmp/.X%d-lock" % n, "w") as f:
                f.write("%10d\n" % os.getpid())
        server, self.xvfb = start_xvfb(displays, "%dx%dx24" % (WIDTH, HEIGHT + BELOW), self.fbdir, self.log,
                                       ["-noreset"])
        self.processes.append(server)
        self.input_env = dict(os.environ, DISPLAY=self.xvfb)
        # weston takes the keymap of the X server it runs on.
        subprocess.run(["setxkbmap", "-layout", "us,ru"], check=True, env=self.input_env)
        before = set(os.listdir("/tmp/.X11-unix"))
        config = os.path.join(self.work, "weston.ini")
        with open(config, "w") as f:
            f.write("[core]\nidle-time=0\n[shell]\npanel-position=top\nlocking=false\nanimation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n[input-method]\npath=/bin/true\n[keyboard]\nkeymap_layout=us,ru\n")
        command = ["weston", "--backend=x11-backend.so", "--use-pixman", "--width=%d" % WIDTH, "--height=%d" % HEIGHT,
                   "--socket=" + SOCKET, "--idle-time=0", "--config=" + config]
        if xwayland:
            command.append("--xwayland")
        self.processes.append(subprocess.Popen(
            command, stdout=self.log, stderr=self.log,
            env=dict(self.input_env, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY="")))
        self.log.flush()
        wait_for_or(lambda: "weston did not start:\n" + open(self.log.name).read()[-3000:], 30,
                 lambda: os.path.exists(os.path.join(self.runtime, SOCKET)) or self.ended())
        if self.ended():
            self.log.flush()
            fail("weston ended at its start:\n" + open(self.log.name).read()[-3000:])
        self.x11 = None
        if xwayland:
            sockets = wait_for("weston started no XWayland", 30,
                               lambda: set(os.listdir("/tmp/.X11-unix")) - before)
            self.x11 = ":" + sorted(sockets)[0][1:]
            if int(self.x11[1:]) not in displays:
                fail("XWayland took display %s outside %d..%d" % (self.x11, displays[0], displays[-1]))
        self.xdotool("mousemove", "--sync", 5, HEIGHT + BELOW // 2)
        # The desktop is up once its panel is drawn: a dark strip along the top.
        wait_for("weston's panel was not drawn", 30,
                 lambda: self.grab().rgb(WIDTH - 5, 10) != self.grab().rgb(WIDTH - 5, HEIGHT // 2))

    def ended(self):
        return any(p.poll() is not None for p in self.processes)

    def grab(self):
        with open(os.path.join(self.fbdir, "Xvfb_screen0"), "rb") as f:
            return Frame(f.read())

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True,
                              env=self.input_env).stdout

    def move(self, point):
        """The pointer to `point`: "mousemove --sync" to where it already is waits for a move
        that never comes."""
        where = dict(v.split("=", 1) for v in self.xdotool("getmouselocation", "--shell").split())
        if (int(where["X"]), int(where["Y"])) != tuple(point):
            self.xdotool("mousemove", "--sync", *point)

    def x11_windows(self, name):
        """The mapped windows of XWayland's display by name: what the compositor may stack
        under a full-screen window is seen there all the same."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True,
                               text=True, env=dict(os.environ, DISPLAY=self.x11))
        return set(found.stdout.split())

    def close(self):
        stop_processes(self.processes)
        self.log.close()


def uniform(frame, box):
    """The one colour of every pixel of `box`, or None."""
    x0, y0, x1, y1 = box
    colour = frame.rgb(x0, y0)
    step = 3
    for y in range(y0, y1, step):
        for x in range(x0, x1, step):
            if frame.rgb(x, y) != colour:
                return None
    return colour


def keep_from_tmp(original, texts):
    """Binds each top-level entry of the real /tmp (open as the descriptor `original`) that a path
    in `texts` lies under back into the namespace's own /tmp."""
    kept = set()
    for text in texts:
        for path in text.split(os.pathsep):
            parts = os.path.normpath(path).split(os.sep)
            if not os.path.isabs(path) or len(parts) < 3 or parts[1] != "tmp" or parts[2] in kept:
                continue
            source = "/proc/self/fd/%d/%s" % (original, parts[2])
            if not os.path.exists(source):
                continue
            target = os.path.join("/tmp", parts[2])
            if os.path.isdir(source):
                os.makedirs(target, exist_ok=True)
            else:
                open(target, "a").close()
            # Not canonicalized: that would read the descriptor's path back as the new /tmp's.
            subprocess.run(["mount", "--no-canonicalize", "--bind", source, target], check=True,
                           pass_fds=(original,))
            kept.add(parts[2])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--mode", choices=("xwayland", "wayland"), required=True)
    parser.add_argument("--displays", default="400-449")
    parser.add_argument("--shots")
    args = parser.parse_args()
    for tool in ("weston", "Xwayland", "Xvfb", "xdotool", "setxkbmap", "unshare", "mount"):
        if shutil.which(tool) is None:
            print("SKIP: %s is not installed" % tool)
            return 77
    if os.environ.get(INSIDE) != "1":
        probe = subprocess.run(["unshare", "-m", "true"], capture_output=True)
        if probe.returncode != 0:
            print("SKIP: no mount namespace here: %s" % probe.stderr.decode(errors="replace").strip())
            return 77
        return subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable,
                               os.path.abspath(__file__), *sys.argv[1:]],
                              env=dict(os.environ, **{INSIDE: "1"})).returncode
    # A /tmp of this namespace's own: the lock files and the sockets of the desktop's servers.
    # What the test needs from the real one (the program, a checkout under /tmp, the folders the
    # environment names) is bound back in at the same place.
    original = os.open("/tmp", os.O_RDONLY | os.O_DIRECTORY)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp"], check=True)
    keep_from_tmp(original, [args.program, *os.environ.values()])
    os.makedirs("/tmp/.X11-unix", mode=0o1777)
    os.chmod("/tmp/.X11-unix", 0o1777)
    first, last = (int(v) for v in args.displays.split("-"))
    work = tempfile.mkdtemp(prefix="telvor-weston.")
    desktop = None
    app = None
    log = None
    try:
        desktop = Desktop(work, list(range(first, last + 1)), args.mode == "xwayland")
        results = os.path.join(work, "results")
        os.makedirs(results)
        config = os.path.join(work, "telvor.ini")
        with open(config, "w") as out:
            out.write("[General]\nResultsDir=%s\nReportEncoding=utf-8\n" % results)
            if args.mode == "wayland":
                out.write("DisplayPlatform=wayland\n")
        env = dict(os.environ, XDG_RUNTIME_DIR=desktop.runtime, WAYLAND_DISPLAY=SOCKET, LANGUAGE="ru")
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("DISPLAY", None)
        if desktop.x11:
            env["DISPLAY"] = desktop.x11
        log = open(os.path.join(work, "program.log"), "w")
        app = subprocess.Popen([args.program, "--config", config], stdout=log, stderr=subprocess.STDOUT,
                               env=env)
        try:
            run(desktop, app, args.mode, results, args.shots, os.path.join(work, "program.log"))
        except SystemExit:
            if args.shots:
                desktop.grab().save_png(os.path.join(args.shots, "%s-failed.png" % args.mode))
            raise
        return 0
    finally:
        stop_program(app, log, lambda: app is not None and app.returncode not in (0, None))
        if desktop is not None:
            desktop.close()


def run(desktop, app, mode, results, shots, program_log):
    if shots:
        os.makedirs(shots, exist_ok=True)
    # The program's own windows on XWayland's display, where it runs there.
    xwayland = mode == "xwayland"

    def shot(name, frame=None):
        if shots:
            (frame or desktop.grab()).save_png(os.path.join(shots, "%s-%s.png" % (mode, name)))

    def program_alive():
        if app.poll() is not None:
            fail("the program ended with status %d" % app.returncode)
        return True

    # The blank start screen: the form's light grey where the designed area's corners are.
    def start_screen():
        program_alive()
        frame = desktop.grab()
        colour = frame.rgb(LEFT + 500, TOP + 600)
        blank = min(colour) >= 200 and frame.rgb(LEFT + 100, TOP + 700) == colour
        # Full screen: the window's grey where weston's panel was.
        return frame if blank and uniform(frame, (0, 0, WIDTH, 40)) == colour else None

    park = (LEFT + 1000, TOP + 700)
    desktop.move(park)
    wait_for("the blank start screen was not shown", 60, start_screen)
    # Once more, the cursor now drawn where the pointer is.
    start = wait_for("the blank start screen was not shown", 10, start_screen)
    shot("1-start")
    # The operator's keyboard key for the window menu, again until the window has the keyboard.
    # The menu is seen on the screen, over the full-screen window, at the window's corner.
    corner = (0, 0, 240, 120)

    def menu_open():
        program_alive()
        if desktop.grab().region(corner) != start.region(corner):
            return True
        desktop.xdotool("key", "shift+F10")
        return False

    wait_for("the window menu did not open on Shift+F10", 20, menu_open, step=0.5)
    shot("2-menu")
    # Its last item, "О программе". Its box is where the screen changed.
    desktop.xdotool("key", "Up", "Return")

    def about_box():
        program_alive()
        if xwayland and not desktop.x11_windows("^О программе$"):
            return None
        frame = desktop.grab()
        # Below the entry screen's fields and buttons, which may be drawn behind the box meanwhile.
        points = [(x, y) for y in range(TOP + 450, HEIGHT, 4) for x in range(0, WIDTH, 4)
                  if frame.rgb(x, y) != start.rgb(x, y)]
        if len(points) < 150:
            return None
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        return frame, (min(xs), min(ys), max(xs), max(ys))

    frame, box = wait_for("the About box did not open", 10, about_box)
    shot("3-about", frame)
    # Its text and OK are most of the dark there; the box may take in a part of the window too.
    about_dark = frame.dark_count(box)
    # Its OK by Return, again until the box has the keyboard: the box is modal, the window
    # behind it takes no key meanwhile.
    def about_closed():
        program_alive()
        if xwayland:
            gone = not desktop.x11_windows("^О программе$")
        else:
            gone = desktop.grab().dark_count(box) < about_dark // 3
        if not gone:
            desktop.xdotool("key", "Return")
        return gone

    wait_for("Return did not close the About box", 20, about_closed, step=0.5)
    field = (LEFT + 303 + 16, TOP + 208 + 28)
    # The operator's fields: the white of EditUser.
    wait_for("the entry screen's fields were not shown", 10,
             lambda: desktop.grab().rgb(field[0] + 150, field[1] + 14) == (255, 255, 255))
    shot("4-entry")

    # Keys reach the window some time after its caret shows: a first key again until its
    # letter shows in the field, then the whole text over whatever it made.
    def type_into(at, text):
        def letter_shown():
            program_alive()
            if desktop.grab().dark_count((at[0] + 4, at[1] + 4, at[0] + 60, at[1] + 24)) > 8:
                return True
            desktop.xdotool("key", text[0])
            return False

        wait_for("no key reached the field at %s" % (at,), 20, letter_shown, step=0.5)
        desktop.xdotool("key", "ctrl+a")
        desktop.xdotool("type", "--delay", 40, text)
        desktop.xdotool("key", "Return")

    desktop.move((field[0] + 150, field[1] + 14))
    desktop.xdotool("click", 1)
    # A right click on the field opens a menu at the click: under XWayland the window's own,
    # drawn inside the window, natively the field's popup. Its first item is right of the click.
    at = (field[0] + 150, field[1] + 14)
    first_item = (at[0] + 20, at[1] + 4, at[0] + 90, at[1] + 22)
    # Once the field shows its focus, which the left click gave it.
    last = [None]

    def settled():
        frame = desktop.grab()
        same = last[0] is not None and frame.region(first_item) == last[0].region(first_item)
        last[0] = frame
        return frame if same else None

    before = wait_for("the entry field never settled", 10, settled, step=0.3)
    desktop.xdotool("click", 3)
    wait_for("a right click on the field opened no menu at the click", 10,
             lambda: program_alive() and desktop.grab().region(first_item) != before.region(first_item))
    shot("4-field-menu")

    # Once: a second Esc would be the entry screen's own, which ends the program.
    desktop.xdotool("key", "Escape")
    wait_for("Esc did not close the menu on the field", 10,
             lambda: program_alive() and desktop.grab().region(first_item) == before.region(first_item))
    desktop.move(park)
    type_into(field, "417")
    shot("4-code")
    # On the keys of the Latin layout: with the Russian one selected it reads "Тест", its capital
    # typed at once with the Shift that gives XWayland the desktop's group back.
    type_into((LEFT + 303 + 16, TOP + 208 + 28 + 89), "Ntcn")

    # The instruction; the cursor on screen where the pointer is, over a blank part of the form.
    cursor_box = (park[0] - 2, park[1] - 2, park[0] + 24, park[1] + 24)
    wait_for("no cursor on the instruction screen", 10, lambda: uniform(desktop.grab(), cursor_box) is None)
    shot("5-instruction")
    desktop.xdotool("key", "F1")

    cells = [(1, 14), (2,), (3, 30), (), (36,)]
    for number, marks in enumerate(cells, start=1):
        # The exposure: the whole screen the program's, the panel's strip and the cursor's place alike.
        def exposure():
            program_alive()
            frame = desktop.grab()
            top = uniform(frame, (0, 0, WIDTH, 40))
            return frame if top is not None and uniform(frame, cursor_box) is not None else None

        frame = wait_for_exposure(exposure, number, desktop, shot, cursor_box)
        if number == 1:
            shot("6-exposure", frame)
        # During the exposure the subject puts the mouse where the first answer goes.
        target = cell_point(marks[0]) if marks else park
        desktop.move(target)
        cursor_box = (target[0] - 2, target[1] - 2, target[0] + 24, target[1] + 24)
        # The answer panel: its cells drawn where the stimulus was.
        panel = (LEFT + 30, TOP + 472 + 40, LEFT + 30 + 900, TOP + 472 + 170)
        wait_for("the answer phase of set %d never began" % number, 40,
                 lambda: program_alive() and uniform(desktop.grab(), panel) is None and
                 desktop.grab().region(panel) != frame.region(panel))
        if number == 1:
            shot("7-answer")
        for i, p in enumerate(marks):
            if i > 0:
                desktop.move(cell_point(p))
            # The first without a move: where the subject's cursor already is.
            desktop.xdotool("click", 1)

        # The marks drawn, red, before Enter: the screen is then as the subject leaves it.
        def marked():
            frame = desktop.grab()
            return all(frame.red_points((cell_point(p)[0] - 25, cell_point(p)[1] - 15, cell_point(p)[0] + 25,
                                         cell_point(p)[1] + 15)) for p in marks)

        wait_for("the clicks of set %d marked no cell" % number, 10, lambda: program_alive() and marked())
        answered = desktop.grab().region(panel)

        # Enter ends the set: again until the panel goes, as during an exposure Enter does nothing.
        def set_ended():
            program_alive()
            if desktop.grab().region(panel) != answered:
                return True
            desktop.xdotool("key", "Return")
            return False

        wait_for("Enter did not end set %d" % number, 20, set_ended, step=1.0)
        if number < 5:
            # Away from the cells for the next exposure's check.
            desktop.move(park)
            cursor_box = (park[0] - 2, park[1] - 2, park[0] + 24, park[1] + 24)

    def finished():
        program_alive()
        names = [n for n in os.listdir(results) if n.endswith(".json") and "incomplete" not in n]
        return names
    name = wait_for("no complete results file was saved: %s" % os.listdir(results), 30, finished)[0]
    with open(os.path.join(results, name), encoding="utf-8") as f:
        data = json.load(f)
    # Every first click, made without a move, marked the cell under the cursor.
    for s, marks in zip(data["sets"], cells):
        marked = [e["cell"] for e in s["events"] if e["marked"]]
        if marked != list(marks):
            fail("set %d marked cells %s, the subject clicked %s" % (s["set"], marked, list(marks)))
    print("subject: %s" % json.dumps(data["subject"], ensure_ascii=False))
    if xwayland and data["subject"]["name"] != "Тест":
        fail("the name typed in the Russian layout was saved as %r" % data["subject"]["name"])
    workstation = data.get("workstation")
    print("workstation: %s" % json.dumps(workstation, ensure_ascii=False))
    print("timing: %s" % json.dumps(data.get("timing"), ensure_ascii=False))
    if not workstation or workstation["platform"] != mode:
        fail("the results file names the workstation %s, not %s" % (workstation, mode))
    for operation in ("pointer-motion", "pointer-placement"):
        if operation not in workstation["unavailable"]:
            fail("%s is not among the unavailable operations" % operation)
    expected_frames = ("xwayland-present", "timer") if mode == "xwayland" else ("timer",)
    if workstation["frames"] not in expected_frames or data["timing"]["frames"] != workstation["frames"]:
        fail("frames timed as %s" % workstation["frames"])
    app.terminate()
    app.wait(30)
    with open(program_log, encoding="utf-8", errors="replace") as f:
        said = f.read()
    if "setxkbmap" in said:
        fail("the program gave setxkbmap advice:\n" + said)
    print("PASS: a whole examination under weston (%s)" % mode)


def wait_for_exposure(exposure, number, desktop, shot, cursor_box):
    last = []

    def check():
        frame = exposure()
        if frame is None:
            last[:] = [desktop.grab()]
        return frame

    try:
        return wait_for("exposure %d showed the desktop or the cursor" % number, 40, check)
    except SystemExit:
        if last:
            shot("failed-exposure-%d" % number, last[0])
        raise


if __name__ == "__main__":
    sys.exit(main())
