#!/usr/bin/env python3
"""The summary as an xlsx workbook, read back: by openpyxl, cell by cell with its type, against
the results files; by pandas and R's readxl with the README's recipes, value by value against the
results files; and by LibreOffice turned into CSV, against the program's own CSV summary of the
same folder."""

import csv
import datetime
import io
import os
import shutil
import stat
import subprocess
import tempfile
import unittest
import zipfile

import openpyxl

from lab_fixtures import AWKWARD_CODES, PROGRAM, awkward_folder, read_r, summary_values, wrong_cells

SKIPPED = "2024-12-23_09-00-00_broken.json"


def make_folder(folder):
    """Returns {stem: results document} of the files that must appear."""
    expected = awkward_folder(folder)
    with open(os.path.join(folder, SKIPPED), "w") as f:
        f.write('{"format": "telvor-quent-results", "version": 1,')
    return expected


def local_time(iso):
    return datetime.datetime.strptime(iso, "%Y-%m-%dT%H:%M:%S.%f")


# The number formats of the columns that have one.
NUMBER_FORMATS = dict([("T_%d" % i, "0.000") for i in range(1, 6)]
                      + [(c, "0.00") for c in ("Tcp", "SD", "V")], scale="0.0000")


def expected_cells(doc, stem):
    """{column: (value, openpyxl data type, number format)}; value None for an empty cell."""
    cells = {}
    for column, value in summary_values(doc, stem).items():
        if column == "registered_at":
            cells[column] = (local_time(doc["registered_at"]), "d", "yyyy-mm-dd hh:mm:ss.000")
            cells["registered_at_iso"] = (value, "s", None)
        elif column == "complete":
            cells[column] = (value, "b", None)
        elif isinstance(value, str):
            cells[column] = (value, "s", None)
        else:
            cells[column] = (value, "n", NUMBER_FORMATS.get(column))
    return cells


def workbook_values(doc, stem):
    """summary_values with the workbook's registered_at_iso, the ISO text beside the date."""
    values = summary_values(doc, stem)
    values["registered_at_iso"] = values["registered_at"]
    return values


def read_pandas(path):
    import pandas  # the README's recipe, as it stands there
    texts = {"code": str, "name": str, "program_version": str, "operator": str}
    table = pandas.read_excel(path, engine="openpyxl", dtype=texts, keep_default_na=False, na_values=[""])
    return table.to_dict("records")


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

    def test_pandas_and_readxl_read_every_value_back(self):
        for tool in ("pandas", "readxl"):
            with self.subTest(tool=tool):
                if tool == "pandas":
                    rows = read_pandas(self.out)
                elif shutil.which("Rscript") is None:
                    self.skipTest("R is not installed")
                else:
                    rows = read_r(self.out, "xlsx", self.tmp.name).get(tool)
                    if rows is None:
                        self.skipTest(tool + " is not installed")
                self.assertEqual(wrong_cells(self.expected, rows, False, workbook_values), [])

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
            # Text cells hold the text itself, as the CSV for analysis tools does.
            with self.subTest(stem=csv_row[0]):
                self.assertEqual(sheet_row[3], csv_row[3][:23].replace("T", " "))
                self.assertEqual(sheet_row[5], csv_row[4].upper())
                self.assertEqual(sheet_row[:3] + [sheet_row[4]] + sheet_row[6:], csv_row[:4] + csv_row[5:])
        self.assertIn("=HYPERLINK(\"x\")", [r[1] for r in shown])
        self.assertIn(" 42", [r[1] for r in shown])


if __name__ == "__main__":
    unittest.main(verbosity=2)
