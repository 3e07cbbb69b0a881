#!/usr/bin/env python3
"""The summary of a results folder, read back by Python's csv module in both
dialects: every value must be the one the results files hold."""

import copy
import csv
import io
import os
import subprocess
import sys
import tempfile
import unittest

from lab_fixtures import (PROGRAM, check_passed_over, load, recorded_complete, set_values, statistics,
                          stopped_after_two_sets, workstation_text, write, write_hostile_folder)


# A code beginning with a tab or CR never gets this far: the reader refuses control characters
# (below, among the broken files).
HOSTILE_CODES = ["=1+1", "+7", "-x", "@a", "=HYPERLINK(\"http://x\";\"y\")",
                 # Guarded too, so that the one rule below gives every text back.
                 "'quoted", "'=1"]


def unguarded(cell):
    """The text of a cell: the first apostrophe removed where the cell begins with one."""
    return cell[1:] if cell.startswith("'") else cell


def make_folder(folder):
    """Returns {stem: results document} of the files that must appear."""
    expected = {}
    example = load("example.json")  # version 1, no program version, no offsets

    complete = recorded_complete()
    complete["subject"]["name"] = "Тестов; \"Т\", Т."
    complete["sets"][2]["time_ms"] = 31517
    complete["sets"][3]["clicks"] = 300
    expected["2024-12-21_10-15-02_417"] = complete
    expected["2024-12-20_09-00-00_old"] = example

    for i, code in enumerate(HOSTILE_CODES):
        hostile = copy.deepcopy(example)
        hostile["subject"]["code"] = code
        hostile["subject"]["name"] = code
        expected["2024-12-22_10-00-0%d_hostile" % i] = hostile

    started = load("incomplete_started.json")
    expected["2024-12-21_11-00-00_8_incomplete"] = started
    expected["2024-12-21_12-00-00_9_incomplete"] = stopped_after_two_sets()
    expected["2024-12-21_12-30-00_10_incomplete"] = load("incomplete_registered.json")

    for stem, document in expected.items():
        write(folder, stem, document)
    # The hostile table: what the reader takes is a row like any other, what it refuses is named
    # with its field.
    taken, refused = write_hostile_folder(folder)
    expected.update(taken)
    # Broken files: named on standard error, left out of the summary.
    with open(os.path.join(folder, "2024-12-21_13-00-00_x.json"), "w") as f:
        f.write('{"format": "telvor-quent-results", "version": 1,')
    with open(os.path.join(folder, "2024-12-21_13-30-00_y.json"), "w") as f:
        f.write('{"format": "something else"}')
    bad = copy.deepcopy(example)
    bad["registered_utc_offset"] = "3 hours"
    write(folder, "2024-12-21_14-00-00_z", bad)
    broken = ["2024-12-21_13-00-00_x.json", "2024-12-21_13-30-00_y.json", "2024-12-21_14-00-00_z.json"]
    for i, code in enumerate(["\tx", "\r1"]):
        control = copy.deepcopy(example)
        control["subject"]["code"] = code
        write(folder, "2024-12-21_15-00-0%d_control" % i, control)
        broken.append("2024-12-21_15-00-0%d_control.json" % i)
    return expected, broken, refused


def seconds_text(ms, decimal):
    sign = "-" if ms < 0 else ""
    return "%s%d%s%03d" % (sign, abs(ms) // 1000, decimal, abs(ms) % 1000)


class SummaryCsvTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.tmp.name, "results")
        os.mkdir(cls.folder)
        cls.expected, cls.broken, cls.refused = make_folder(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def run_summary(self, dialect):
        config = os.path.join(self.tmp.name, "settings.ini")
        done = subprocess.run([PROGRAM, "--config", config, "--summary", self.folder, "--csv", dialect],
                              capture_output=True, timeout=60,
                              env=dict(os.environ, QT_QPA_PLATFORM="offscreen", LANGUAGE="ru"))
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        problems = done.stderr.decode("utf-8")
        for name in self.broken:
            self.assertIn(name, problems)
        check_passed_over(self, problems, self.refused)
        return done.stdout

    def check(self, raw, delimiter, decimal):
        text = raw.decode("utf-8-sig" if delimiter == ";" else "utf-8")
        rows = list(csv.DictReader(io.StringIO(text, newline=""), delimiter=delimiter))
        self.assertEqual([r["stem"] for r in rows], sorted(self.expected))
        for row in rows:
            doc = self.expected[row["stem"]]
            with self.subTest(stem=row["stem"]):
                self.assertEqual(len(row), 36)
                self.assertNotIn(None, row)  # no row longer than the header
                self.assertEqual(unguarded(row["code"]), doc["subject"]["code"])
                self.assertEqual(unguarded(row["name"]), doc["subject"]["name"])
                stamp = doc["registered_at"] + doc.get("registered_utc_offset", "")
                self.assertEqual(row["registered_at"], stamp)
                self.assertEqual(row["complete"], "true" if doc["complete"] else "false")
                self.assertEqual(row["program_version"], doc.get("program_version", ""))
                self.assertEqual(row["workstation"], workstation_text(doc) or "")
                scale = doc.get("screen", {}).get("area_scale")
                self.assertEqual(row["scale"], "" if scale is None else
                                 ("%.4f" % scale).replace(".", decimal))
                for i in range(1, 6):
                    cells = [row[c % i] for c in ("N_%d", "N_plus_%d", "N_minus_%d", "T_%d", "N_extra_%d")]
                    if i > len(doc["sets"]):
                        self.assertEqual(cells, [""] * 5)
                        continue
                    n, plus, minus, ms, extra = set_values(doc["sets"][i - 1])
                    self.assertEqual(cells, [str(n), str(plus), str(minus), seconds_text(ms, decimal),
                                             str(extra)])
                if doc["complete"]:
                    for column, value in zip(("Tcp", "SD", "V"), statistics(doc["sets"])):
                        cell = row[column]
                        self.assertRegex(cell, r"^-?\d+\%s\d\d$" % decimal)
                        self.assertLessEqual(abs(float(cell.replace(",", ".")) - value), 0.005 + 1e-9)
                else:
                    self.assertEqual([row["Tcp"], row["SD"], row["V"]], ["", "", ""])
        hostile = {r["code"] for r in rows if r["stem"].endswith("_hostile")}
        self.assertEqual(hostile, {"'" + c for c in HOSTILE_CODES})
        return text

    def test_excel(self):
        raw = self.run_summary("excel")
        self.assertTrue(raw.startswith(b"\xef\xbb\xbf"))
        text = self.check(raw, ";", ",")
        self.assertTrue(all(line.endswith("\r") for line in text.split("\n")[:-1]))

    def test_rfc4180(self):
        raw = self.run_summary("rfc4180")
        self.assertFalse(raw.startswith(b"\xef\xbb\xbf"))
        text = self.check(raw, ",", ".")
        self.assertTrue(text.endswith("\r\n"))
        # The column names survive R's make.names and SPSS unchanged: letters, digits, '_'.
        header = next(csv.reader(io.StringIO(text, newline="")))
        self.assertTrue(all(c.isascii() and (c.isalnum() or c == "_") for name in header for c in name))
        self.assertEqual(len(set(header)), len(header))


if __name__ == "__main__":
    unittest.main(verbosity=2)
