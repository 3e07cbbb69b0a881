#!/usr/bin/env python3
"""The summary of a results folder, read back in both dialects as a lab reads it: by Python's csv
module, by pandas, R and readr with the README's recipes, and the excel dialect by LibreOffice Calc
as a double click opens it. Every value must be the one the results files hold."""

import copy
import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from lab_fixtures import (AWKWARD_CODES, PROGRAM, awkward_folder, check_passed_over, kind, load, read_r,
                          recorded_complete, set_values, statistics, stopped_after_two_sets, unguarded,
                          workstation_text, write, write_hostile_folder, wrong_cells)


# A code beginning with a tab or CR never gets this far: the reader refuses control characters
# (below, among the broken files).
HOSTILE_CODES = ["=1+1", "+7", "-x", "@a", "=HYPERLINK(\"http://x\";\"y\")",
                 # Guarded too, so that the one rule below gives every text back.
                 "'quoted", "'=1"]


def make_folder(folder):
    """Returns {stem: results document} of the files that must appear."""
    expected = {}
    example = load("example.json")  # version 1, no program version, no offsets

    complete = recorded_complete()
    complete["subject"]["name"] = "Тестов; \"Т\", Т."
    complete["sets"][2]["time_ms"] = 31517
    complete["sets"][3]["clicks"] = 300
    complete["operator"] = {"name": "Петрова; \"П\""}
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

    def check(self, raw, delimiter, decimal, guard):
        text = raw.decode("utf-8-sig" if delimiter == ";" else "utf-8")
        rows = list(csv.DictReader(io.StringIO(text, newline=""), delimiter=delimiter))
        self.assertEqual([r["stem"] for r in rows], sorted(self.expected))
        for row in rows:
            doc = self.expected[row["stem"]]
            with self.subTest(stem=row["stem"]):
                self.assertEqual(len(row), 37)
                self.assertNotIn(None, row)  # no row longer than the header
                text_of = unguarded if guard else (lambda cell: cell)
                self.assertEqual(text_of(row["code"]), doc["subject"]["code"])
                self.assertEqual(text_of(row["name"]), doc["subject"]["name"])
                stamp = doc["registered_at"] + doc.get("registered_utc_offset", "")
                self.assertEqual(row["registered_at"], stamp)
                self.assertEqual(row["complete"], "true" if doc["complete"] else "false")
                self.assertEqual(row["program_version"], doc.get("program_version", ""))
                self.assertEqual(text_of(row["operator"]), doc.get("operator", {}).get("name", ""))
                self.assertEqual(text_of(row["workstation"]), workstation_text(doc) or "")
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
        self.assertEqual(hostile, {guard + c for c in HOSTILE_CODES})
        return text

    def test_excel(self):
        raw = self.run_summary("excel")
        self.assertTrue(raw.startswith(b"\xef\xbb\xbf"))
        text = self.check(raw, ";", ",", "'")
        self.assertTrue(all(line.endswith("\r") for line in text.split("\n")[:-1]))

    def test_rfc4180(self):
        raw = self.run_summary("rfc4180")
        self.assertFalse(raw.startswith(b"\xef\xbb\xbf"))
        # For analysis tools: the texts as they are, no guard to take off.
        text = self.check(raw, ",", ".", "")
        self.assertTrue(text.endswith("\r\n"))
        # The column names survive R's make.names and SPSS unchanged: letters, digits, '_'.
        header = next(csv.reader(io.StringIO(text, newline="")))
        self.assertTrue(all(c.isascii() and (c.isalnum() or c == "_") for name in header for c in name))
        self.assertEqual(len(set(header)), len(header))


# Read back by the tools of a lab: (tool, the dialect it reads).
TOOLS = [("csv", "excel"), ("csv", "rfc4180"), ("pandas", "excel"), ("pandas", "rfc4180"),
         ("R", "excel"), ("R", "rfc4180"), ("readr", "excel"), ("readr", "rfc4180")]


def calc_number(text):
    """The number LibreOffice Calc, with its import dialog's defaults in a Russian document, takes
    a text for, quoted or not (007, 1,5, 1e5,  42); None where it keeps the text. Only a Text
    column type (or "quoted field as text") keeps such a text as it is."""
    if re.fullmatch(r"\s*\d+(,\d+)?(e\d+)?\s*", text, re.IGNORECASE) is None:
        return None
    return float(text.strip().replace(",", "."))


# The import dialog's defaults (separators comma, semicolon and tab, '"' around texts, no
# quoted field as text, no special numbers, formulas not evaluated) in a Russian document.
CALC_DOUBLE_CLICK = "44/59/9,34,76,1,,1049,false,false,,,false,,false"


def typed(column, cell, decimal):
    """A cell of Python's csv module as the column's type, or the text itself where it is not one."""
    try:
        if kind(column) == "count" and cell:
            return int(cell)
        if kind(column) == "decimal" and cell and (decimal == "," or "," not in cell):
            return float(cell.replace(decimal, "."))
    except ValueError:
        pass
    return cell


def read_csv_module(path, dialect):
    excel = dialect == "excel"
    with open(path, encoding="utf-8-sig" if excel else "utf-8", newline="") as f:
        rows = list(csv.DictReader(f, delimiter=";" if excel else ","))
    decimal = "," if excel else "."
    return [{c: typed(c, v, decimal) for c, v in row.items()} for row in rows]


def read_pandas(path, dialect):
    import pandas  # the README's recipe, as it stands there
    texts = {"code": str, "name": str, "program_version": str, "operator": str}
    if dialect == "excel":
        table = pandas.read_csv(path, sep=";", decimal=",", encoding="utf-8-sig", dtype=texts,
                                keep_default_na=False, na_values=[""])
    else:
        table = pandas.read_csv(path, dtype=texts, keep_default_na=False, na_values=[""])
    return table.to_dict("records")


def read_calc(path, options, work):
    """The file opened by headless LibreOffice Calc with the import `options`, in a Russian
    environment, saved as a workbook and read back cell by cell: [{column: value}], and the cells
    that hold a formula."""
    import openpyxl
    env = dict(os.environ, LANG="ru_RU.UTF-8", LC_ALL="ru_RU.UTF-8", HOME=work)
    if "TELVOR_TEST_LOCALES" in os.environ:
        env["LOCPATH"] = os.environ["TELVOR_TEST_LOCALES"]
    env.pop("LANGUAGE", None)
    done = subprocess.run(
        ["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
         "--infilter=Text - txt - csv (StarCalc):" + options, "--convert-to", "xlsx", "--outdir", work, path],
        capture_output=True, timeout=240, env=env)
    if done.returncode != 0:
        raise AssertionError(done.stderr.decode("utf-8", "replace"))
    book = openpyxl.load_workbook(os.path.join(work, os.path.splitext(os.path.basename(path))[0] + ".xlsx"))
    rows = list(book.worksheets[0].iter_rows())
    header = [c.value for c in rows[0]]
    formulas = [c.value for r in rows for c in r if c.data_type == "f"]
    return [dict(zip(header, [c.value for c in r])) for r in rows[1:]], formulas


class AwkwardSetTest(unittest.TestCase):
    """Codes and names that tools like to take for numbers, dates, booleans or formulas."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        folder = os.path.join(cls.tmp.name, "results")
        os.mkdir(folder)
        cls.expected = awkward_folder(folder)
        cls.files = {}
        for dialect in ("excel", "rfc4180"):
            cls.files[dialect] = os.path.join(cls.tmp.name, "summary-%s.csv" % dialect)
            with open(cls.files[dialect], "wb") as out:
                subprocess.run([PROGRAM, "--config", os.path.join(cls.tmp.name, "settings.ini"), "--summary",
                                folder, "--csv", dialect], stdout=out, check=True, timeout=60,
                               env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def rows(self, tool, dialect):
        path = self.files[dialect]
        if tool == "csv":
            return read_csv_module(path, dialect)
        if tool == "pandas":
            return read_pandas(path, dialect)
        tables = read_r(path, dialect, self.tmp.name)
        if tool not in tables:
            self.skipTest(tool + " is not installed")
        return tables[tool]

    def test_every_tool_reads_every_value_back(self):
        for tool, dialect in TOOLS:
            with self.subTest(tool=tool, dialect=dialect):
                if tool in ("R", "readr") and shutil.which("Rscript") is None:
                    self.skipTest("R is not installed")
                self.assertEqual(wrong_cells(self.expected, self.rows(tool, dialect), dialect == "excel"), [])

    def test_rfc4180_has_no_guard_and_quotes_only_what_needs_it(self):
        with open(self.files["rfc4180"], encoding="utf-8", newline="") as f:
            lines = f.read().split("\r\n")
        hyperlink = next(line for line in lines if "HYPERLINK" in line)
        self.assertIn(',"=HYPERLINK(""x"")",', hyperlink)
        plus = next(line for line in lines if "10-00-06_awkward" in line)
        self.assertTrue(plus.startswith("2024-12-22_10-00-06_awkward,+7,+7,"), plus)
        self.assertIn(',a;b,', next(line for line in lines if "10-00-08_awkward" in line))
        self.assertIn(',"1,5",', next(line for line in lines if "10-00-03_awkward" in line))

    @unittest.skipIf(shutil.which("soffice") is None, "LibreOffice is not installed")
    def test_a_double_click_in_calc_gives_every_number_and_shifts_no_cell(self):
        rows, formulas = read_calc(self.files["excel"], CALC_DOUBLE_CLICK, self.tmp.name)
        self.assertEqual(formulas, [])
        left = []
        for stem, column, want, got in wrong_cells(self.expected, rows, excel=False):
            # What the defaults make of a text, and nothing else: a number-looking code becomes
            # that number, a guarded text keeps its apostrophe in sight and is never run.
            text = isinstance(want, str) and kind(column) == "text"
            if text and (calc_number(want) == got or got == "'" + want):
                continue
            left.append((stem, column, want, got))
        self.assertEqual(left, [])
        shown = [row["code"] for row in rows]
        self.assertIn("'=HYPERLINK(\"x\")", shown)
        for code in AWKWARD_CODES:
            self.assertTrue(code in shown or "'" + code in shown or calc_number(code) in shown, code)


if __name__ == "__main__":
    unittest.main(verbosity=2)
