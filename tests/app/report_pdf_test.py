#!/usr/bin/env python3
"""The printed report, read back with poppler's tools: its text is the report's lines under a
header of the lab, the operator, the subject and the date, with a labelled summary, numbered pages
and a signature line; its fonts are embedded, and its chart's bars stand in the ratio of the sets'
scores."""

import copy
import decimal
import json
import os
import re
import subprocess
import tempfile
import unittest

from lab_fixtures import PROGRAM, hostile_cases, load, set_values, statistics, stopped_after_two_sets

ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8")
# The report's fixed pitch: 8 pt Liberation Mono or Courier New, 0.6 em.
PITCH = "4.8"
# The characters of a line at that pitch across A4 less its margins, 180 mm.
COLUMNS = int(180 / 25.4 * 72 / 4.8)
PLUS = (0x2E, 0x7D, 0x32)
MINUS = (0xC6, 0x28, 0x28)
TIME = (0x15, 0x65, 0xC0)


RUSSIAN = dict(ENV, LC_ALL="ru_RU.UTF-8")
LAB = "Лаборатория психофизиологии труда «Вектор» № 2"
OPERATOR = "Петрова А. В."
HEADER_LABELS = ("Лаборатория", "Оператор", "Код", "Имя", "Дата обследования")
SIGNATURE = ("Подпись психолога:", "Дата:")
CHART_TITLE = "Число верных (N+) и неверных (N-) выборов и время (T) по наборам"


def run(*args, env=ENV):
    done = subprocess.run(args, capture_output=True, timeout=120, env=env)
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
        # As the program records them now: the operator and the regional forms of the examination,
        # printed with the lab's name of the settings, under the C locale and a Russian one.
        filed = copy.deepcopy(load("example.json"))
        filed["operator"] = {"name": OPERATOR}
        filed["regional_formats"] = {"decimal_separator": ",", "short_date": "%d.%m.%Y", "long_time": "%H:%M:%S"}
        stopped = stopped_after_two_sets()
        stopped["operator"] = {"name": OPERATOR}
        stopped["regional_formats"] = {"decimal_separator": ".", "short_date": "%m/%d/%Y",
                                       "long_time": "%I:%M:%S %p"}
        cls.documents.update({"filed": filed, "filed_ru": filed, "stopped": stopped, "stopped_ru": stopped})
        cls.labbed = {"filed", "filed_ru", "stopped", "stopped_ru"}
        cls.plain = os.path.join(cls.tmp.name, "no-settings.ini")  # not there: the defaults
        cls.lab = os.path.join(cls.tmp.name, "lab.ini")
        run(PROGRAM, "--config", cls.lab, "--lab-name", LAB)
        cls.files = {}
        for name, document in cls.documents.items():
            path = os.path.join(cls.tmp.name, name + ".json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(document, f, ensure_ascii=False)
            pdf = os.path.join(cls.tmp.name, name + ".pdf")
            config = cls.lab if name in cls.labbed else cls.plain
            env = RUSSIAN if name.endswith("_ru") else ENV
            run(PROGRAM, "--config", config, "--pdf", path, pdf, env=env)
            cls.files[name] = (path, pdf, env)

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

    def report_lines(self, name):
        path, _, env = self.files[name]
        report = run(PROGRAM, "--report", path, "--encoding", "utf-8", env=env).decode("utf-8")
        self.assertTrue(report.endswith("\r\n"))
        return report[:-2].split("\r\n")

    def page_texts(self, name):
        """Each page's text in the layout pdftotext reads, lines with their words one space apart."""
        text = run("pdftotext", "-layout", self.files[name][1], "-").decode("utf-8")
        pages = text.split("\f")
        self.assertEqual(pages[-1].strip(), "")
        return [[" ".join(l.split()) for l in p.split("\n") if l.strip()] for p in pages[:-1]]

    def header(self, name):
        """The fields above the report's first line, {label: value}, in the order printed."""
        first = self.page_texts(name)[0]
        top = first[:first.index(self.report_lines(name)[0])]
        fields = {}
        for line in top:
            if line == "незавершено":
                fields[line] = None
                continue
            label, value = re.fullmatch(r"([^:]+): (.+)", line).groups()
            fields[label] = value
        return fields

    def test_the_text_is_the_report_line_by_line(self):
        for name, (path, pdf, env) in self.files.items():
            with self.subTest(name=name):
                report = "\r\n".join(self.report_lines(name)) + "\r\n"
                lines = report[:-2].split("\r\n")
                text = run("pdftotext", "-layout", "-fixed", PITCH, pdf, "-").decode("utf-8")
                pages = [p.split("\n") for p in text.split("\f")]
                # The page margin: the indentation of the leftmost line of the first page.
                margin = min(len(l) - len(l.lstrip(" ")) for l in pages[0] if l.strip())
                printed = [l[margin:].rstrip() for p in pages for l in p
                           if l.strip() and not re.fullmatch(r"стр\.\d+из\d+", "".join(l.split()))]
                wanted = [l.rstrip() for l in lines if l.strip()]
                # Nothing cut off at the margin: a line too long even for the smallest size goes on
                # over the next lines, at a pitch the fixed 4.8 above does not measure. The header
                # comes first, the page numbers between the pages.
                joined = "".join(re.sub(r"стр\.\d+из\d+$", "", "".join(p.split())) for p in text.split("\f"))
                self.assertIn("".join(report.split()), joined)
                start = printed.index(wanted[0]) if wanted[0] in printed else 0
                if max(len(l) for l in lines) <= COLUMNS:
                    self.assertEqual(printed[start:start + len(wanted)], wanted)
                # Then the summary and the chart, with its legend in Russian.
                chart = " ".join(" ".join(l.split()) for l in printed[start + len(wanted):])
                for legend in ("N+ — верные выборы", "N- — неверные выборы", "T — время выбора, сек", "Набор"):
                    self.assertIn(legend, chart)

    def test_every_font_is_embedded(self):
        for name, (_, pdf, _) in self.files.items():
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

    def test_the_header_names_the_lab_the_operator_the_subject_and_the_recorded_date(self):
        # The recorded form whatever the locale the PDF is made under; a file without one (v1)
        # takes the reader's, as its report's own header line does.
        cases = {
            "filed": "21.12.2024", "filed_ru": "21.12.2024", "stopped": "12/21/2024", "stopped_ru": "12/21/2024",
            "v1": "12/21/24", "incomplete": "12/21/24",
        }
        for name, date in cases.items():
            with self.subTest(name=name):
                document = self.documents[name]
                wanted = {}
                if name in self.labbed:
                    wanted["Лаборатория"] = LAB
                if "operator" in document:
                    wanted["Оператор"] = document["operator"]["name"]
                wanted.update({"Код": document["subject"]["code"], "Имя": document["subject"]["name"],
                               "Дата обследования": date})
                if not document["complete"]:
                    wanted["незавершено"] = None
                self.assertEqual(list(self.header(name).items()), list(wanted.items()))
                line = re.search(r"Дата ПФО: (\S+)", self.report_lines(name)[1]).group(1)
                self.assertEqual(line, date)

    def test_a_file_without_operator_or_lab_prints_no_empty_label(self):
        for name in ("v1", "varied", "full", "newer"):
            with self.subTest(name=name):
                self.assertEqual(list(self.header(name)), ["Код", "Имя", "Дата обследования"])
                text = "\n".join("\n".join(p) for p in self.page_texts(name))
                for absent in ("Лаборатория", "Оператор", "незавершено"):
                    self.assertNotIn(absent, text)

    def test_every_page_is_numbered_of_all(self):
        for name in self.files:
            with self.subTest(name=name):
                pages = self.page_texts(name)
                self.assertEqual(len(pages), self.pages(self.files[name][1]))
                for n, page in enumerate(pages, 1):
                    numbers = [l for l in page if re.fullmatch(r"стр\. \d+ из \d+", l)]
                    self.assertEqual(numbers, ["стр. %d из %d" % (n, len(pages))], page)
        self.assertGreaterEqual(len(self.page_texts("full")), 3)

    def test_the_last_page_ends_with_the_signature_line(self):
        for name in self.files:
            with self.subTest(name=name):
                pages = self.page_texts(name)
                last = pages[-1]
                self.assertEqual(last[-1], "стр. %d из %d" % (len(pages), len(pages)))
                self.assertEqual(last[-2], " ".join(SIGNATURE))
                self.assertFalse(any(SIGNATURE[0] in l for p in pages[:-1] for l in p))

    def summary(self, name):
        """The summary's named values {label: text} and its sets' rows, as printed."""
        lines = [l for p in self.page_texts(name) for l in p]
        title = "Сводка" if self.documents[name]["complete"] else "Завершённые наборы"
        part = lines[lines.index(title) + 1:lines.index(CHART_TITLE)]
        named = {}
        rows = []
        for line in part:
            if line.startswith("N — ") or re.fullmatch(r"стр\. \d+ из \d+", line):
                continue
            if re.fullmatch(r"Набор N N\+ N- T, сек Nдоп", line):
                rows.append(None)
                continue
            match = re.fullmatch(r"(.+ \((?:Tcp|SD|V)\)): (\S+) (сек|%)", line)
            if match:
                named[match.group(1)] = (match.group(2).replace(",", "."), match.group(3))
                continue
            cells = line.split()
            self.assertEqual(len(cells), 6, line)
            rows.append(tuple(c.replace(",", ".") for c in cells))
        self.assertEqual(rows[:1], [None], part)
        return named, rows[1:]

    def test_the_summary_names_the_values_the_report_prints_bare(self):
        for name in ("v1", "varied", "full", "filed", "filed_ru"):
            with self.subTest(name=name):
                named, rows = self.summary(name)
                lines = self.report_lines(name)
                mean, sd = lines[9].strip(), lines[10].strip()
                v = re.search(r"V = (\S+)%", lines[8]).group(1)
                self.assertEqual(list(named), ["Среднее время выбора (Tcp)", "Стандартное отклонение (SD)",
                                               "Коэффициент вариации (V)"])
                self.assertEqual(named["Среднее время выбора (Tcp)"], (mean.replace(",", "."), "сек"))
                self.assertEqual(named["Стандартное отклонение (SD)"], (sd.replace(",", "."), "сек"))
                printed_v, unit = named["Коэффициент вариации (V)"]
                self.assertEqual(unit, "%")
                self.assertEqual(decimal.Decimal(printed_v).quantize(1, decimal.ROUND_HALF_UP), decimal.Decimal(v.replace(",", ".")))
                self.assertAlmostEqual(float(printed_v), statistics(self.documents[name]["sets"])[2], delta=0.005)
                # Each set's row as the report's table has it.
                table = lines[lines.index("Набор    N    N+   N-    T   Nдоп") + 1:][:5]
                self.assertEqual(rows, [tuple(c.replace(",", ".") for c in l.split()) for l in table])

    def test_an_incomplete_examination_is_marked_and_tables_its_finished_sets(self):
        for name in ("incomplete", "stopped", "stopped_ru"):
            with self.subTest(name=name):
                self.assertIn("незавершено", self.header(name))
                named, rows = self.summary(name)
                self.assertEqual(named, {})
                wanted = []
                for number, s in enumerate(self.documents[name]["sets"], 1):
                    n, plus, minus, ms, extra = set_values(s)
                    seconds = decimal.Decimal(ms / 1000).quantize(decimal.Decimal("0.1"), decimal.ROUND_HALF_UP)
                    wanted.append((str(number), str(n), str(plus), str(minus), str(seconds), str(extra)))
                self.assertTrue(wanted)
                self.assertEqual(rows, wanted)


if __name__ == "__main__":
    unittest.main(verbosity=2)
