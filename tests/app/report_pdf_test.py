#!/usr/bin/env python3
"""The printed report, read back with poppler's tools: its text is the report's lines,
its fonts are embedded, and its chart's bars stand in the ratio of the sets' scores."""

import copy
import json
import os
import re
import subprocess
import tempfile
import unittest

from lab_fixtures import PROGRAM, hostile_cases, load

ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8")
# The report's fixed pitch: 8 pt Liberation Mono or Courier New, 0.6 em.
PITCH = "4.8"
# The characters of a line at that pitch across A4 less its margins, 180 mm.
COLUMNS = int(180 / 25.4 * 72 / 4.8)
PLUS = (0x2E, 0x7D, 0x32)
MINUS = (0xC6, 0x28, 0x28)
TIME = (0x15, 0x65, 0xC0)


def run(*args):
    done = subprocess.run(args, capture_output=True, timeout=120, env=ENV)
    if done.returncode != 0:
        raise AssertionError("%s: %s" % (args, done.stderr.decode("utf-8", "replace")))
    return done.stdout


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(match.group(1)), int(match.group(2))
    pixels = data[match.end():]
    return width, height, pixels


def extents(image, colour, tolerance=4):
    """Runs of neighbouring columns holding the colour, left to right, each as
    (first x, last x, top y, bottom y)."""
    width, height, pixels = image
    columns = {}
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        for x in range(width):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            if abs(r - colour[0]) <= tolerance and abs(g - colour[1]) <= tolerance and abs(b - colour[2]) <= tolerance:
                top, bottom = columns.get(x, (y, y))
                columns[x] = (min(top, y), max(bottom, y))
    runs = []
    for x in sorted(columns):
        top, bottom = columns[x]
        if runs and runs[-1][1] == x - 1:
            first, _, t, b = runs[-1]
            runs[-1] = (first, x, min(t, top), max(b, bottom))
        else:
            runs.append((x, x, top, bottom))
    return runs


def scores(document):
    result = []
    for s in document["sets"]:
        plus = sum(1 for a in s["answers"] if a in s["keys"])
        result.append((plus, len(s["answers"]) - plus))
    return result


class ReportPdfTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        newer = copy.deepcopy(load("example.json"))
        newer["program_version"] = "2.1.0"
        newer["registered_utc_offset"] = "+03:00"
        newer["finished_utc_offset"] = "+03:00"
        newer["subject"]["name"] = "Ёлкина-Щукина Э.Ю."
        # N+ of 2, 4, 6, 8 and 9 for a plain ratio: the first answers of each set kept.
        varied = copy.deepcopy(load("example.json"))
        for s, hits in zip(varied["sets"], (2, 4, 6, 8, 9)):
            chosen = list(s["keys"][:hits]) + [n for n in s["panel"] if n not in s["keys"]][:1]
            s["answers"] = sorted(chosen, key=s["panel"].index)  # in panel order, as captured
        # Every cell marked in every set: the longest report, 215 lines over three pages, and
        # counts beyond the nine of a set.
        full = copy.deepcopy(load("example.json"))
        for s in full["sets"]:
            s["answers"] = list(s["panel"])
            s["clicks"] = 36
            s["events"] = [{"ms": 1000 + 500 * i, "cell": i + 1, "marked": True} for i in range(36)]
        cls.documents = {
            "v1": load("example.json"),
            "full": full,  # version 1 without the program's version and UTC offsets
            "newer": newer,
            "varied": varied,
            "incomplete": load("incomplete_started.json"),
        }
        # The hostile table's files: those the reader takes print like any other (the file
        # name's bytes are the folder commands' concern: the command line takes UTF-8 names).
        cls.refused = {}
        for name, document, _, field in hostile_cases():
            if field is None:
                cls.documents["hostile_" + name] = document
            else:
                cls.refused[name] = (document, field)
        cls.files = {}
        for name, document in cls.documents.items():
            path = os.path.join(cls.tmp.name, name + ".json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(document, f, ensure_ascii=False)
            pdf = os.path.join(cls.tmp.name, name + ".pdf")
            run(PROGRAM, "--pdf", path, pdf)
            cls.files[name] = (path, pdf)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_a_refused_file_is_named_with_its_field_and_nothing_is_printed(self):
        for name, (document, field) in self.refused.items():
            with self.subTest(name=name):
                path = os.path.join(self.tmp.name, "refused_" + name + ".json")
                with open(path, "w", encoding="utf-8") as f:
                    json.dump(document, f, ensure_ascii=False)
                pdf = os.path.join(self.tmp.name, "refused_" + name + ".pdf")
                for args in (("--report", path, "--encoding", "utf-8"), ("--pdf", path, pdf)):
                    done = subprocess.run((PROGRAM,) + args, capture_output=True, timeout=120, env=ENV)
                    self.assertEqual(done.returncode, 2, args)
                    self.assertEqual(done.stdout, b"")
                    said = [l for l in done.stderr.decode("utf-8").splitlines() if l.startswith("telvor-quent: ")]
                    self.assertEqual(len(said), 1, done.stderr)
                    self.assertIn(": %s: " % field, said[0])
                self.assertFalse(os.path.exists(pdf))

    def pages(self, pdf):
        info = run("pdfinfo", pdf).decode("utf-8")
        self.assertRegex(info, r"Page size:\s+595(\.\d+)? x 842(\.\d+)? pts \(A4\)")
        return int(re.search(r"Pages:\s+(\d+)", info).group(1))

    def test_the_text_is_the_report_line_by_line(self):
        for name, (path, pdf) in self.files.items():
            with self.subTest(name=name):
                report = run(PROGRAM, "--report", path, "--encoding", "utf-8").decode("utf-8")
                self.assertTrue(report.endswith("\r\n"))
                lines = report[:-2].split("\r\n")
                text = run("pdftotext", "-layout", "-fixed", PITCH, pdf, "-").decode("utf-8")
                pages = [p.split("\n") for p in text.split("\f")]
                # The page margin: the indentation of the leftmost line of the first page.
                margin = min(len(l) - len(l.lstrip(" ")) for l in pages[0] if l.strip())
                printed = [l[margin:].rstrip() for p in pages for l in p if l.strip()]
                wanted = [l.rstrip() for l in lines if l.strip()]
                # Nothing cut off at the margin: a line too long even for the smallest size goes on
                # over the next lines, at a pitch the fixed 4.8 above does not measure.
                self.assertTrue("".join(text.split()).startswith("".join(report.split())))
                if max(len(l) for l in lines) <= COLUMNS:
                    self.assertEqual(printed[:len(wanted)], wanted)
                # Then the chart, with its legend in Russian.
                chart = " ".join(" ".join(l.split()) for l in printed[len(wanted):])
                for legend in ("N+ — верные выборы", "N- — неверные выборы", "T — время выбора, сек", "Набор"):
                    self.assertIn(legend, chart)

    def test_every_font_is_embedded(self):
        for name, (_, pdf) in self.files.items():
            with self.subTest(name=name):
                rows = run("pdffonts", pdf).decode("utf-8").splitlines()[2:]
                self.assertTrue(rows)
                for row in rows:
                    self.assertRegex(row, r"\s+yes\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+$", row)
                self.assertTrue(any(re.match(r"^\S*(Mono|Courier)", row) for row in rows), rows)

    def chart(self, name):
        pdf = self.files[name][1]
        last = str(self.pages(pdf))
        stem = os.path.join(self.tmp.name, name + "-chart")
        run("pdftoppm", "-r", "100", "-aa", "no", "-aaVector", "no", "-f", last, "-l", last, "-singlefile", pdf, stem)
        return read_ppm(stem + ".ppm")

    def test_the_longest_report_runs_over_pages(self):
        # 215 lines of 8 pt do not fit two A4 pages; the text test above finds every one of them.
        self.assertGreaterEqual(self.pages(self.files["full"][1]), 3)

    def test_the_bars_stand_in_the_ratio_of_the_scores(self):
        for name in ("v1", "varied", "full"):
            with self.subTest(name=name):
                image = self.chart(name)
                expected = scores(self.documents[name])
                for colour, index in ((PLUS, 0), (MINUS, 1)):
                    runs = extents(image, colour)
                    values = [s[index] for s in expected if s[index] > 0]
                    # One bar per set with a value, then the legend's swatch right of the plot.
                    self.assertEqual(len(runs), len(values) + 1, runs)
                    bars = runs[:-1]
                    bottoms = {b[3] for b in bars}
                    self.assertLessEqual(max(bottoms) - min(bottoms), 1, bars)
                    heights = [b[3] - b[2] + 1 for b in bars]
                    unit = max(heights) / max(values)
                    for h, v in zip(heights, values):
                        self.assertLessEqual(abs(h - v * unit), 2, (heights, values))
                self.assertTrue(extents(image, TIME), "no answer time line")

    def test_an_unfinished_examination_charts_the_sets_it_has(self):
        image = self.chart("incomplete")
        sets = scores(self.documents["incomplete"])
        self.assertEqual(len(extents(image, PLUS)), sum(1 for s in sets if s[0] > 0) + 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
