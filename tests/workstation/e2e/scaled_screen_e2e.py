#!/usr/bin/env python3
"""One examination with the real program on an X server of its own, WIDTHxHEIGHT device
pixels at the desktop scale FACTOR (QT_SCALE_FACTOR), driven with the real pointer and
keyboard through xdotool and checked on the pixels the server really shows (Xvfb
-fbdir): the designed area fits the screen, 1:1 and centred where it can, scaled where it
cannot; the About box lies on the screen; the pointer placements land where the method
means; every one of the 36 answer cells turns red under a real click at its place and
nothing else on the panel changes; a right click marks nothing and opens no menu where
the subject is at work, and opens the window menu on the start and the closing screen;
"Enter - Переход" lies whole above the status bar; the results file records the screen.

    scaled_screen_e2e.py PROGRAM --screen 1920x1080 --scale 1.75 [--displays 200-299] [--shots DIR]

The server takes the first free display of --displays. Exits 77 (skipped) without Xvfb,
openbox, xdotool, setxkbmap or xprop."""

import argparse
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

DESIGN_W, DESIGN_H = 1028, 749
# Answer cell p lies in gbESum (22, 0) of PaExample (8, 472) at 40 + 75 ((p - 1) mod 12)
# and 40, 92, 144 by row; a point inside its two digits.
CELL_TOPS = (40, 92, 144)
PARK = (505, 672)  # the method's answer-phase point: blank panel below the third row
BUTTON_FACE_MIN = 200  # the blank start screen is light grey all over
# bbEnter on the test screen (PaExample 8, 472; the button at 816, 222, 169 x 30).
ENTER = (8 + 816, 472 + 222, 169, 30)
PANEL = (8 + 22, 472, 961, 217)  # gbESum on the test screen
EDIT_USER = (303 + 16, 208 + 28, 305, 28)  # EditUser in GroupBoxUser
INSTRUCTION = (8 + 8, 2 + 24, 990, 228)  # mInstruction in gbInstr


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def round_half_up(value):
    return int(math.floor(value + 0.5))


class Frame:
    """One picture of the screen from Xvfb's frame-buffer file (XWD, 32 bits a pixel)."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, self.width, self.height = fields[0], fields[4], fields[5]
        bits_per_pixel, self.line, colours = fields[11], fields[12], fields[19]
        if bits_per_pixel != 32:
            fail("the X server's frame buffer has %d bits a pixel, not 32" % bits_per_pixel)
        self.offset = header_size + 12 * colours
        self.data = data

    def clip(self, box):
        x0, y0, x1, y1 = box
        return max(0, x0), max(0, y0), min(self.width, x1), min(self.height, y1)

    def rgb(self, x, y):
        i = self.offset + y * self.line + 4 * x
        b, g, r = self.data[i], self.data[i + 1], self.data[i + 2]
        return r, g, b

    def points(self, box, test):
        x0, y0, x1, y1 = self.clip(box)
        found = set()
        for y in range(y0, y1):
            row = self.offset + y * self.line
            for x in range(x0, x1):
                i = row + 4 * x
                if test(self.data[i + 2], self.data[i + 1], self.data[i]):
                    found.add((x, y))
        return found

    def red_points(self, box):
        # A marked digit's red, and its edges on the grey; the maroon of captions stays below 200.
        return self.points(box, lambda r, g, b: r > 200 and g < 100 and b < 100)

    def maroon_points(self, box):
        return self.points(box, lambda r, g, b: 60 < r <= 150 and g < 50 and b < 50)

    def dark_count(self, box):
        return len(self.points(box, lambda r, g, b: max(r, g, b) < 90))

    def region(self, box, hole=None):
        """The pixels of `box` as bytes, without those of `hole` (compared, never shown)."""
        x0, y0, x1, y1 = self.clip(box)
        parts = []
        for y in range(y0, y1):
            row = self.offset + y * self.line
            if hole and hole[1] <= y < hole[3]:
                h0, h1 = min(max(x0, hole[0]), x1), max(min(x1, hole[2]), x0)
                parts.append(self.data[row + 4 * x0:row + 4 * h0])
                parts.append(self.data[row + 4 * h1:row + 4 * x1])
            else:
                parts.append(self.data[row + 4 * x0:row + 4 * x1])
        return b"".join(parts)

    def differences(self, other, box, hole=None):
        x0, y0, x1, y1 = self.clip(box)
        return [(x, y) for y in range(y0, y1) for x in range(x0, x1)
                if not (hole and hole[0] <= x < hole[2] and hole[1] <= y < hole[3])
                and self.rgb(x, y) != other.rgb(x, y)]

    def save_png(self, path, box=None, zoom=1):
        x0, y0, x1, y1 = self.clip(box or (0, 0, self.width, self.height))
        w = x1 - x0
        raw = bytearray()
        for y in range(y0, y1):
            start = self.offset + y * self.line + 4 * x0
            bgrx = self.data[start:start + 4 * w]
            rgb = bytearray(3 * w)
            rgb[0::3] = bgrx[2::4]
            rgb[1::3] = bgrx[1::4]
            rgb[2::3] = bgrx[0::4]
            if zoom > 1:
                wide = bytearray(3 * w * zoom)
                for k in range(zoom):
                    for c in range(3):
                        wide[3 * k + c::3 * zoom] = rgb[c::3]
                rgb = wide
            line = b"\x00" + bytes(rgb)
            for _ in range(zoom):
                raw += line

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w * zoom, (y1 - y0) * zoom, 8, 2, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 6)))
            out.write(chunk(b"IEND", b""))


def wait_for_or(what, seconds, check, step=0.05):
    """check()'s first true value within `seconds`, else a failure saying what(): its last state."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(step)
    fail(what())


def wait_for(what, seconds, check, step=0.05):
    return wait_for_or(lambda: what, seconds, check, step)


def stop_program(app, log, show_output):
    """Ends the program where it still runs; its output goes to the error output when
    show_output(), asked once it has ended, says so."""
    if app is not None and app.poll() is None:
        app.kill()
        app.wait()
    if log is not None:
        log.close()
        if show_output():
            sys.stderr.write("--- program output\n" + open(log.name).read())


def stop_processes(processes):
    """Ends the servers a test started, the last started first."""
    for process in reversed(processes):
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def start_xvfb(displays, screen, fbdir, log, options=()):
    """An Xvfb on the first display of `displays` it can take, its frame buffer in `fbdir`:
    the process and the display's name."""
    for n in displays:
        if os.path.exists("/tmp/.X%d-lock" % n) or os.path.exists("/tmp/.X11-unix/X%d" % n):
            continue
        ready, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", ":%d" % n, "-screen", "0", screen, *options, "-nolisten", "tcp", "-fbdir", fbdir,
             "-displayfd", str(write_end)],
            pass_fds=(write_end,), stdout=log, stderr=log)
        os.close(write_end)
        # The server writes its display number once it takes clients; one that lost the
        # display to another server exits, and the pipe closes empty.
        with os.fdopen(ready) as f:
            number = f.readline().strip()
        if number:
            return server, ":" + number
        server.wait()
    fail("no free display among %d..%d" % (displays[0], displays[-1]))


class Server:
    """An Xvfb of the given size with its frame buffer in a file, and openbox on it."""

    def __init__(self, size, displays, work):
        self.processes = []
        self.fbdir = os.path.join(work, "fb")
        os.makedirs(self.fbdir)
        self.log = open(os.path.join(work, "server.log"), "w")
        try:
            self.start(size, displays)
        except BaseException:
            self.close()
            raise

    def start(self, size, displays):
        server, self.display = start_xvfb(displays, size + "x24", self.fbdir, self.log, ["-noreset"])
        self.processes.append(server)
        os.environ["DISPLAY"] = self.display
        self.processes.append(subprocess.Popen(["openbox", "--sm-disable"], stdout=self.log,
                                               stderr=self.log))
        wait_for("openbox did not start", 30, lambda: b"window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True).stdout)

    def close(self):
        stop_processes(self.processes)
        self.log.close()


class Screen:
    """The server's screen, the pointer and the keyboard, as a person has them."""

    def __init__(self, fbdir):
        self.path = os.path.join(fbdir, "Xvfb_screen0")

    def grab(self):
        with open(self.path, "rb") as f:
            return Frame(f.read())

    def settled(self, box, hole=None):
        """A frame whose `box` is the same in two pictures in a row: nothing still drawing."""
        last = [self.grab()]

        def same():
            now = self.grab()
            stable = now.region(box, hole) == last[0].region(box, hole)
            last[0] = now
            return now if stable else None

        return wait_for("the screen at %s did not settle" % (box,), 10, same)

    @staticmethod
    def xdotool(*args):
        return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True,
                              text=True).stdout

    def pointer(self):
        values = dict(line.split("=", 1) for line in self.xdotool("getmouselocation", "--shell").split())
        return int(values["X"]), int(values["Y"])

    def move(self, point):
        # "mousemove --sync" to where the pointer already is waits for a move that never comes.
        if self.pointer() != tuple(point):
            self.xdotool("mousemove", "--sync", point[0], point[1])

    def click(self, point, button=1):
        self.move(point)
        self.xdotool("click", button)

    @staticmethod
    def windows(name=""):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                                capture_output=True, text=True)
        return result.stdout.split()

    def geometry(self, window):
        g = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", window).split())
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


class Area:
    """Where the program should put the designed area on this screen, in device pixels."""

    def __init__(self, device_w, device_h, factor):
        self.ratio = factor
        self.logical = (round_half_up(device_w / factor), round_half_up(device_h / factor))
        lw, lh = self.logical
        self.scale = min(1.0, lw / DESIGN_W, lh / DESIGN_H)
        width = min(lw, self.length(DESIGN_W))
        height = min(lh, self.length(DESIGN_H))
        self.left, self.top = (lw - width) // 2, (lh - height) // 2

    def length(self, designed):
        return designed if self.scale == 1.0 else round_half_up(designed * self.scale)

    def device(self, x, y):
        return (round_half_up((self.left + x * self.scale) * self.ratio),
                round_half_up((self.top + y * self.scale) * self.ratio))

    def device_box(self, x, y, w, h):
        (x0, y0), (x1, y1) = self.device(x, y), self.device(x + w, y + h)
        return x0, y0, x1, y1

    def centre(self, x, y, w, h):
        return self.device(x + w / 2, y + h / 2)

    def status_bar_top(self):
        # Docked along the client area's bottom at the full width, 25 designed pixels high.
        return round_half_up((self.logical[1] - math.floor(25 * self.scale)) * self.ratio)


def bounds(points):
    if not points:
        return None
    xs, ys = [q[0] for q in points], [q[1] for q in points]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def cell_origin(p):
    return PANEL[0] + 40 + 75 * ((p - 1) % 12), PANEL[1] + CELL_TOPS[(p - 1) // 12]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--screen", required=True, help="WIDTHxHEIGHT in device pixels")
    parser.add_argument("--scale", default="1", help="the desktop's scale, QT_SCALE_FACTOR")
    parser.add_argument("--displays", default="200-299", help="FIRST-LAST display numbers to try")
    parser.add_argument("--shots")
    args = parser.parse_args()
    for tool in ("Xvfb", "openbox", "xdotool", "setxkbmap", "xprop"):
        if shutil.which(tool) is None:
            print("SKIP: %s is not installed" % tool)
            return 77
    first, last = (int(v) for v in args.displays.split("-"))
    shots = args.shots
    if shots:
        os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="telvor-scaled.")
    server = None
    app = None
    log = None
    try:
        server = Server(args.screen, list(range(first, last + 1)), work)
        screen = Screen(server.fbdir)

        def shot(name, box=None, zoom=1, frame=None):
            if shots:
                (frame or screen.grab()).save_png(os.path.join(shots, name + ".png"), box, zoom)

        subprocess.run(["setxkbmap", "-layout", "us,ru"], check=True)
        results = os.path.join(work, "results")
        os.makedirs(results)
        config = os.path.join(work, "telvor.ini")
        with open(config, "w") as out:
            out.write("[General]\nResultsDir=%s\nReportEncoding=utf-8\n" % results)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR=args.scale)
        for inherited in ("QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI",
                          "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY"):
            env.pop(inherited, None)
        log = open(os.path.join(work, "program.log"), "w")
        app = subprocess.Popen([args.program, "--config", config], stdout=log, stderr=subprocess.STDOUT,
                               env=env)
        status = run(screen, app, float(args.scale), results, shot)
        return status
    finally:
        stop_program(app, log, lambda: app is not None and app.returncode != 0)
        if server is not None:
            server.close()
        shutil.rmtree(work, ignore_errors=True)


def run(screen, app, factor, results, shot):
    window = wait_for("the main window did not open", 30,
                      lambda: screen.windows("^TELVOR - Quent$"))[0]
    device_w, device_h = (int(v) for v in screen.xdotool("getdisplaygeometry").split())
    wait_for("the main window does not cover the screen", 10,
             lambda: screen.geometry(window) == (0, 0, device_w, device_h))
    area = Area(device_w, device_h, factor)
    print("screen %dx%d at %s: logical %dx%d, area scale %.4f at (%d, %d)" % (
        device_w, device_h, factor, area.logical[0], area.logical[1], area.scale, area.left, area.top))

    def blank_start_screen():
        frame = screen.grab()
        # Its corners and two points of the area, away from the pointer in the screen's middle.
        corners = [frame.rgb(x, y) for x, y in ((0, 0), (device_w - 1, 0), (0, device_h - 1),
                                                (device_w - 1, device_h - 1), area.device(500, 600),
                                                area.device(100, 700))]
        return min(corners[0]) >= BUTTON_FACE_MIN and all(c == corners[0] for c in corners)

    wait_for("the blank start screen was not shown", 30, blank_start_screen)
    shot("1-start")

    # The operator's right click on the blank start screen opens the window menu.
    before = set(screen.windows())
    screen.click(area.device(500, 600), 3)
    wait_for("no window menu on the start screen", 5, lambda: set(screen.windows()) - before)
    shot("2-window-menu")
    screen.xdotool("key", "Up", "Return")
    about = wait_for("the About box did not open", 10, lambda: screen.windows("^О программе$"))[0]
    x, y, w, h = screen.geometry(about)
    print("About box %dx%d at (%d, %d)" % (w, h, x, y))
    if x < 0 or y < 0 or x + w > device_w or y + h > device_h:
        fail("the About box %dx%d at (%d, %d) is not inside the screen" % (w, h, x, y))
    shot("3-about")
    screen.xdotool("windowactivate", "--sync", about, "key", "Return")
    wait_for("OK did not close the About box", 10, lambda: not screen.windows("^О программе$"))
    screen.xdotool("windowactivate", "--sync", window)
    # The operator's fields are shown: the white of EditUser.
    wait_for("the entry screen's fields were not shown", 10,
             lambda: screen.grab().rgb(*area.centre(*EDIT_USER)) == (255, 255, 255))
    shot("4-entry")

    # Registration: the pointer goes to the screen's corner, then onto the instruction's scroll bar.
    corner = (device_w - 1, device_h - 1)
    screen.move(corner)
    screen.xdotool("type", "--delay", 20, "417")
    screen.xdotool("key", "Return")
    screen.xdotool("type", "--delay", 20, "Тестов Т.Т.")
    screen.xdotool("key", "Return")
    pointer = wait_for("the pointer was not placed on the instruction", 10,
                       lambda: (lambda p: p if p not in (corner, (0, 0)) else None)(screen.pointer()))
    # On the scroll bar: right of the text box's white text area and inside its frame, 60 px
    # of the area's scale below its top.
    x, y = pointer
    row = y - max(2, round_half_up(3 * factor))
    box_left = area.device(INSTRUCTION[0], 0)[0]
    box_right = area.device(INSTRUCTION[0] + INSTRUCTION[2], 0)[0]

    def white_end():
        frame = screen.grab()
        for probe in range(x, box_left, -1):
            if frame.rgb(probe, row) == (255, 255, 255):
                return frame, probe
        return None

    frame, end = wait_for("the instruction's text area was not shown left of the pointer at (%d, %d)"
                          % pointer, 10, white_end)
    shot("5-instruction", frame=frame)
    shot("5-instruction-pointer", (x - 60, y - 40, x + 40, y + 40), 4, frame)
    print("instruction pointer at (%d, %d): white text area ends at %d, box ends at %d" % (
        x, y, end, box_right))
    if not end < x < box_right + 1:
        fail("the pointer at (%d, %d) is not on the instruction's scroll bar" % (x, y))
    top = area.device(0, INSTRUCTION[1])[1]
    if not top + 40 * area.scale * factor < y < top + 80 * area.scale * factor:
        fail("the pointer at y %d is not about 60 designed px below the text box's top %d" % (y, top))

    # Exposure: the instruction gives way to the test screen.
    instruction_point = area.centre(*INSTRUCTION)
    screen.move(area.device(*PARK))
    screen.xdotool("key", "F1")
    wait_for("the first exposure did not begin", 10,
             lambda: screen.grab().rgb(*instruction_point) != (255, 255, 255))
    shot("6-exposure")
    # A right click during it: handled before the answer phase begins, which is when a menu
    # it opened would be seen.
    windows_before = set(screen.windows())
    screen.click(area.device(500, 300), 3)
    parked = area.device(1000, 5)  # elsewhere, so that the answer phase shows by its move of the pointer
    screen.move(parked)
    answer_point = area.device(*PARK)
    panel = area.device_box(*PANEL)

    def answer_phase(set_number):
        wait_for("the answer phase of set %d never began" % set_number, 40,
                 lambda: screen.pointer() == answer_point)

    answer_phase(1)
    print("answer-phase pointer at %s, as expected" % (answer_point,))
    if set(screen.windows()) - windows_before:
        fail("a right click during the exposure opened a window")
    # The pointer away from the panel, so that only the program draws there.
    screen.move(parked)
    cell_points = {p: area.device(cell_origin(p)[0] + 19, cell_origin(p)[1] + 18) for p in range(1, 37)}
    # Each cell's place on the panel: its label with the gaps to its neighbours' halves.
    slots = {p: area.device_box(cell_origin(p)[0] - 2, cell_origin(p)[1] - 2, 75, 52) for p in range(1, 37)}
    missing = []

    def panel_drawn():
        frame = screen.settled(panel)
        missing[:] = [p for p in range(1, 37) if frame.dark_count(slots[p]) == 0]
        return None if missing else frame

    frame = wait_for_or(lambda: "the answer panel's numbers were not drawn in cells %s" % missing, 10,
                        panel_drawn)
    shot("7-answer", frame=frame)

    # "Enter - Переход" whole above the status bar: its place, and its caption centred in it.
    enter = area.device_box(*ENTER)
    bar_top = area.status_bar_top()
    shot("7-answer-enter", (enter[0] - 40, enter[1] - 30, enter[2] + 40, device_h), 2, frame)
    print("Enter button %s, status bar from y %d" % (enter, bar_top))
    if enter[3] > bar_top or enter[2] > device_w or enter[0] < 0:
        fail("the Enter button %s is not whole above the status bar at %d" % (enter, bar_top))
    caption = frame.maroon_points(enter)
    if not caption:
        fail("no caption on the Enter button %s" % (enter,))
    caption_ys = [q[1] for q in caption]
    middle = (min(caption_ys) + max(caption_ys)) / 2
    if abs(middle - (enter[1] + enter[3]) / 2) > 3 * factor:
        fail("the Enter button's caption (y %d..%d) is not in its middle: cut by the status bar?" % (
            min(caption_ys), max(caption_ys)))

    # Every cell: a real click at its place turns that cell red and changes nothing else on
    # the panel.
    if frame.red_points(panel):
        fail("red on the answer panel before any click")

    def toggle(p, check_red):
        slot = slots[p]
        before = frame_now[0]
        screen.click(cell_points[p])
        screen.move(parked)

        def changed():
            now = screen.settled(panel)
            return now if bool(now.red_points(slot)) == check_red else None

        now = wait_for("cell %d did not turn %s under a click at %s" % (
            p, "red" if check_red else "black", cell_points[p]), 5, changed)
        if now.region(panel, slot) != before.region(panel, slot):
            changed = now.differences(before, panel, slot)
            shot("fail-cell-%d" % p, frame=now)
            fail("the click on cell %d changed %d pixels of the panel outside the cell, within %s" % (
                p, len(changed), bounds(changed)))
        frame_now[0] = now
        return now, slot

    frame_now = [frame]
    for p in range(1, 37):
        now, slot = toggle(p, True)
        red = now.red_points(slot)
        xs, ys = [q[0] for q in red], [q[1] for q in red]
        bbox = (min(xs), min(ys), max(xs) + 1, max(ys) + 1)
        point = cell_points[p]
        if not (bbox[0] - 1 <= point[0] <= bbox[2] and bbox[1] - 1 <= point[1] <= bbox[3]):
            fail("cell %d: the red digits %s are not under the click at %s" % (p, bbox, point))
    print("36 of 36 cells turned red under a real click at their place, each alone")
    shot("8-answer-36-marks", frame=frame_now[0])
    shot("8-answer-line", area.device_box(0, 50, DESIGN_W, 70), 1)

    # A right click on a cell marks nothing and opens nothing: the left click after it reaches
    # the cell, which a menu would have taken.
    windows_before = set(screen.windows())
    marked = frame_now[0]
    screen.click(cell_points[1], 3)
    toggle(1, False)
    if set(screen.windows()) - windows_before:
        fail("a right click on a cell opened a window")
    toggle(1, True)
    if frame_now[0].region(panel) != marked.region(panel):
        fail("a right click on cell 1 changed the marks")

    # Set 1 ends with Enter, set 2 with a real click on the button, sets 3 to 5 with Enter.
    screen.move(parked)
    screen.xdotool("key", "Return")
    for set_number in range(2, 6):
        answer_phase(set_number)
        if set_number == 2:
            screen.click(area.centre(*ENTER))
        else:
            screen.move(parked)
            screen.xdotool("key", "Return")
        if set_number < 5:
            screen.move(parked)

    def complete():
        return [n for n in os.listdir(results) if n.endswith(".txt") and "incomplete" not in n]

    report = wait_for("no report was saved", 20, complete)[0]
    shot("9-closing")
    with open(os.path.join(results, report), encoding="utf-8-sig") as f:
        lines = f.read().replace("\r", "").split("\n")
    row1 = lines[14].split()
    if row1[:2] != ["1", "36"]:
        fail("the report's first set reads %r, not 36 answers" % lines[14])
    print("report: " + lines[14])
    saved = [n for n in os.listdir(results) if n.endswith(".json")]
    if len(saved) != 1:
        fail("%d results files, not one: %s" % (len(saved), saved))
    with open(os.path.join(results, saved[0]), encoding="utf-8") as f:
        record = json.load(f).get("screen")
    if record is None:
        fail("the results file has no screen record")
    print("results: screen " + json.dumps(record, sort_keys=True))
    expected = {"logical_width_px": area.logical[0], "logical_height_px": area.logical[1],
                "device_width_px": device_w, "device_height_px": device_h}
    for key, value in expected.items():
        if record.get(key) != value:
            fail("the screen record's %s is %r, not %r" % (key, record.get(key), value))
    if abs(record.get("device_pixel_ratio", 0) - factor) > 1e-9 or abs(record.get("area_scale", 0) - area.scale) > 1e-9:
        fail("the screen record's ratio or scale differs from %s and %.6f" % (factor, area.scale))

    # The operator's window menu on the closing screen: Закрыть ends the program.
    windows_before = set(screen.windows())
    screen.click(area.device(500, 600), 3)
    wait_for("no window menu on the closing screen", 5, lambda: set(screen.windows()) - windows_before)
    screen.xdotool("key", "Down", "Down", "Return")
    wait_for("the program did not end after Закрыть", 20, lambda: app.poll() is not None)
    if app.returncode != 0:
        fail("the program ended with status %d" % app.returncode)
    print("PASS: screen %dx%d at scale %s" % (device_w, device_h, factor))
    return 0


if __name__ == "__main__":
    sys.exit(main())
