#!/usr/bin/env python3
"""The summary as an xlsx workbook, read back two ways: by openpyxl, cell by cell with its
type, against the results files; and by LibreOffice turned into CSV, against the program's
own CSV summary of the same folder."""

import copy
import csv
import datetime
import io
import os
import stat
import subprocess
import tempfile
import unittest
import zipfile

import openpyxl

from lab_fixtures import (PROGRAM, load, recorded_complete, set_values, statistics, stopped_after_two_sets,
                          workstation_text, write)

# Codes a spreadsheet likes to take for numbers, dates, booleans or formulas.
AWKWARD_CODES = ["007", "00123", "12.03", "1,5", "1e5", "TRUE", "+7", " 42", "a;b", "=HYPERLINK(\"x\")",
                 # A spreadsheet reads this as the escape of "A" unless it is escaped itself.
                 "_x0041_"]
CYRILLIC_NAME = "Ёлкина-Щукина Ю. Э."
SKIPPED = "2024-12-23_09-00-00_broken.json"


def make_folder(folder):
    """Returns {stem: results document} of the files that must appear."""
    example = load("example.json")  # no program version, no offsets, no screen
    complete = recorded_complete()
    complete["subject"]["name"] = CYRILLIC_NAME
    complete["sets"][2]["time_ms"] = 31517
    expected = {"2024-12-21_10-15-02_417": complete, "2024-12-20_09-00-00_old": example}
    for i, code in enumerate(AWKWARD_CODES):
        awkward = copy.deepcopy(complete)
        awkward["subject"]["code"] = code
        awkward["subject"]["name"] = code
        awkward["sets"][0]["time_ms"] = 1000 * i + 7
        expected["2024-12-22_10-00-%02d_awkward" % i] = awkward
    expected["2024-12-21_11-00-00_8_incomplete"] = load("incomplete_started.json")
    expected["2024-12-21_12-00-00_9_incomplete"] = stopped_after_two_sets()
    for stem, document in expected.items():
        write(folder, stem, document)
    with open(os.path.join(folder, SKIPPED), "w") as f:
        f.write('{"format": "telvor-quent-results", "version": 1,')
    return expected


def local_time(iso):
    return datetime.datetime.strptime(iso, "%Y-%m-%dT%H:%M:%S.%f")


def expected_cells(doc, stem):
    """{column: (value, openpyxl data type, number format)}; value None for an empty cell."""
    stamp = doc["registered_at"] + doc.get("registered_utc_offset", "")
    cells = {
        "stem": (stem, "s", None), "code": (doc["subject"]["code"], "s", None),
        "name": (doc["subject"]["name"], "s", None),
        "registered_at": (local_time(doc["registered_at"]), "d", "yyyy-mm-dd hh:mm:ss.000"),
        "registered_at_iso": (stamp, "s", None), "complete": (doc["complete"], "b", None),
        "program_version": (doc.get("program_version"), "s", None),
    }
    for i in range(1, 6):
        if i > len(doc["sets"]):
            values = [None] * 5
        else:
            n, plus, minus, ms, extra = set_values(doc["sets"][i - 1])
            values = [n, plus, minus, ms / 1000, extra]
        for column, value in zip(("N_%d", "N_plus_%d", "N_minus_%d", "T_%d", "N_extra_%d"), values):
            seconds = column.startswith("T_")
            cells[column % i] = (value, "n", "0.000" if seconds else None)
    stats = statistics(doc["sets"]) if doc["complete"] else [None] * 3
    for column, value in zip(("Tcp", "SD", "V"), stats):
        cells[column] = (value, "n", "0.00")
    scale = doc.get("screen", {}).get("area_scale")
    cells["scale"] = (None if scale is None else float("%.4f" % scale), "n", "0.0000")
    cells["workstation"] = (workstation_text(doc), "s", None)
    return cells


class SummaryXlsxTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.tmp.name, "results")
        os.mkdir(cls.folder)
        cls.expected = make_folder(cls.folder)
        cls.config = os.path.join(cls.tmp.name, "settings.ini")
        cls.out = os.path.join(cls.tmp.name, "lab", "summary.xlsx")
        os.mkdir(os.path.dirname(cls.out))
        cls.done = cls.program("--summary", cls.folder, "--xlsx", cls.out)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    @classmethod
    def program(cls, *args):
        return subprocess.run([PROGRAM, "--config", cls.config, *args], capture_output=True, timeout=60,
                              env=dict(os.environ, QT_QPA_PLATFORM="offscreen", LANGUAGE="en"))

    def test_written_whole_and_private(self):
        self.assertEqual(self.done.returncode, 0, self.done.stderr.decode("utf-8", "replace"))
        self.assertIn(SKIPPED, self.done.stderr.decode("utf-8"))
        self.assertIn(str(len(self.expected)), self.done.stdout.decode("utf-8"))
        self.assertEqual(stat.S_IMODE(os.stat(self.out).st_mode), 0o600)
        # No temporary file left beside it.
        self.assertEqual(os.listdir(os.path.dirname(self.out)), ["summary.xlsx"])

    def test_every_cell_has_the_results_files_value_and_type(self):
        book = openpyxl.load_workbook(self.out)
        sheet = book.worksheets[0]
        self.assertEqual(sheet.freeze_panes, "A2")
        rows = list(sheet.iter_rows())
        header = [c.value for c in rows[0]]
        csv_header = self.csv_rows()[0]
        # The CSV's columns, the registration's ISO text beside its date.
        self.assertEqual(header, csv_header[:4] + ["registered_at_iso"] + csv_header[4:])
        self.assertTrue(all(c.data_type == "s" for c in rows[0]))
        self.assertEqual([r[0].value for r in rows[1:]], sorted(self.expected))
        for row in rows[1:]:
            stem = row[0].value
            wanted = expected_cells(self.expected[stem], stem)
            self.assertEqual(set(wanted), set(header))
            for column, cell in zip(header, row):
                value, kind, number_format = wanted[column]
                with self.subTest(stem=stem, column=column):
                    if value is None:
                        self.assertIsNone(cell.value)
                        continue
                    self.assertEqual(cell.data_type, kind)
                    if number_format is not None:
                        self.assertEqual(cell.number_format, number_format)
                    if column in ("Tcp", "SD", "V"):
                        # Rounded to the two places the CSV shows.
                        self.assertEqual(cell.value, round(cell.value, 2))
                        self.assertLessEqual(abs(cell.value - value), 0.005 + 1e-9)
                    elif kind == "d":
                        self.assertLess(abs((cell.value - value).total_seconds()), 0.0005)
                    else:
                        self.assertEqual(cell.value, value)
                        self.assertIs(type(cell.value), type(value))
        codes = {r[1].value for r in rows[1:] if r[0].value.endswith("_awkward")}
        self.assertEqual(codes, set(AWKWARD_CODES))

    def test_a_text_like_an_escape_is_escaped(self):
        # Excel reads "_xHHHH_" in a string as the character HHHH; the workbook's own escape of
        # the underscore keeps the code as it is (openpyxl and LibreOffice read either back).
        with zipfile.ZipFile(self.out) as z:
            strings = z.read("xl/sharedStrings.xml").decode("utf-8")
        self.assertIn(">_x005F_x0041_<", strings)
        self.assertNotIn(">_x0041_<", strings)

    def csv_rows(self):
        done = self.program("--summary", self.folder, "--csv", "rfc4180")
        self.assertEqual(done.returncode, 0)
        return list(csv.reader(io.StringIO(done.stdout.decode("utf-8"), newline="")))

    def test_libreoffice_shows_what_the_csv_summary_holds(self):
        work = os.path.join(self.tmp.name, "office")
        done = subprocess.run(
            ["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
             "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", work, self.out],
            capture_output=True, timeout=240, env=dict(os.environ, LC_ALL="C.UTF-8", HOME=work))
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        with open(os.path.join(work, "summary.csv"), encoding="utf-8", newline="") as f:
            shown = list(csv.reader(f))
        ours = self.csv_rows()
        self.assertEqual(len(shown), len(ours))
        for sheet_row, csv_row in zip(shown[1:], ours[1:]):
            # Text cells hold the text itself: no guard apostrophe to take off.
            unguarded = [c[1:] if c.startswith("'") else c for c in csv_row]
            with self.subTest(stem=csv_row[0]):
                self.assertEqual(sheet_row[3], csv_row[3][:23].replace("T", " "))
                self.assertEqual(sheet_row[5], csv_row[4].upper())
                self.assertEqual(sheet_row[:3] + [sheet_row[4]] + sheet_row[6:],
                                 unguarded[:4] + unguarded[5:])
        self.assertIn("=HYPERLINK(\"x\")", [r[1] for r in shown])
        self.assertIn(" 42", [r[1] for r in shown])


if __name__ == "__main__":
    unittest.main(verbosity=2)
