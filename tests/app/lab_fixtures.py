"""What the lab-side tests share: the program under test and the results files they start from."""

import copy
import csv
import datetime
import json
import math
import numbers
import os
import subprocess

PROGRAM = os.environ["TELVOR_QUENT"]
DATA = os.environ["TELVOR_RESULTS_DATA_DIR"]


def load(name):
    """A results document from the shared test data."""
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        return json.load(f)


def recorded_complete():
    """example.json as the program writes it now: with its version, UTC offsets and screen."""
    complete = load("example.json")
    complete["program_version"] = "2.1.0"
    complete["registered_utc_offset"] = "+03:00"
    complete["finished_utc_offset"] = "+03:00"
    complete["screen"] = {
        "logical_width_px": 1097, "logical_height_px": 617, "device_width_px": 1920,
        "device_height_px": 1080, "device_pixel_ratio": 1.75, "physical_width_mm": 344.2,
        "physical_height_mm": 193.6, "refresh_hz": 60.0, "area_scale": 0.8237650200267023,
        "digit_height_mm": 10.72,
    }
    complete["workstation"] = {"platform": "xwayland", "unavailable": ["pointer-motion", "pointer-placement"],
                               "failed": ["keyboard-layout"], "frames": "xwayland-present"}
    return complete


def workstation_text(doc):
    """The summary's workstation cell of a results document; None where it has no record."""
    w = doc.get("workstation")
    if w is None:
        return None
    text = w["platform"]
    for label in ("unavailable", "failed"):
        if w.get(label):
            text += "; %s: %s" % (label, " ".join(w[label]))
    return text


def stopped_after_two_sets():
    """example.json of an examination that ended after its second set."""
    partial = load("example.json")
    partial["complete"] = False
    partial["finished_at"] = None
    partial["duration_ms"] = None
    partial["sets"] = partial["sets"][:2]
    return partial


def write(folder, stem, document):
    """Puts `document` into `folder` as the results file `stem`.json."""
    with open(os.path.join(folder, stem + ".json"), "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=2)


def set_values(s):
    """N, N+, N-, the answer time in milliseconds and the extra clicks of one set."""
    keys = set(s["keys"])
    n = len(s["answers"])
    plus = sum(1 for a in s["answers"] if a in keys)
    return n, plus, n - plus, s["time_ms"], s["clicks"] - n


def statistics(sets):
    """Tcp, SD and V of the five sets' answer times."""
    times = [s["time_ms"] / 1000.0 for s in sets]
    total = sum(times)
    squares = sum(t * t for t in times)
    sd = math.sqrt(max(0.0, (5 * squares - total * total) / 20))
    mean = total / 5
    return mean, sd, (100 * sd / mean if mean > 0 else 0.0)


def hostile_cases():
    """The table of hostile results files: (name, document, file name as bytes without ".json",
    the field the reader refuses or None)."""
    table = load("hostile_results.json")["cases"]
    cases = []
    for i, case in enumerate(table):
        document = load("example.json")
        for pointer, value in case["set"].items():
            parts = [int(p) if p.isdigit() else p for p in pointer.split("/")[1:]]
            target = document
            for part in parts[:-1]:
                target = target[part]
            target[parts[-1]] = value
        stem = case.get("file_name_latin1", "2024-12-23_10-%02d-00_%s" % (i, case["name"])).encode("latin-1")
        cases.append((case["name"], document, stem, case["refused"]))
    return cases


def write_bytes_named(folder, stem, document):
    """Puts `document` into `folder` under the file name `stem` + ".json", `stem` being bytes."""
    with open(os.path.join(os.fsencode(folder), stem + b".json"), "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=2)


def shown_stem(stem):
    """A file name of ASCII and stray bytes as the program gives it: each stray byte as \\xFF."""
    try:
        return stem.decode("utf-8")
    except UnicodeDecodeError:
        return "".join(chr(b) if b < 0x80 else "\\x%02X" % b for b in stem)


def write_hostile_folder(folder):
    """Writes the hostile table into `folder`; returns what the reader takes, {shown stem: document},
    and what it refuses, {file name: the field it names}."""
    taken, refused = {}, {}
    for _, document, stem, field in hostile_cases():
        write_bytes_named(folder, stem, document)
        if field is None:
            taken[shown_stem(stem)] = document
        else:
            refused[stem.decode("ascii") + ".json"] = field
    return taken, refused


def check_passed_over(test, problems, refused):
    """Each refused file is one line of `problems`, with the field that the reader names."""
    lines = problems.splitlines()
    for name, field in refused.items():
        said = [l for l in lines if name in l]
        test.assertEqual(len(said), 1, problems)
        test.assertIn(": не файл результатов (%s: " % field, said[0])
        test.assertTrue(said[0].endswith("), пропущен"), said[0])


# Codes a spreadsheet likes to take for numbers, dates, booleans or formulas.
AWKWARD_CODES = ["007", "00123", "12.03", "1,5", "1e5", "TRUE", "+7", " 42", "a;b", "=HYPERLINK(\"x\")",
                 # A spreadsheet reads this as the escape of "A" unless it is escaped itself.
                 "_x0041_",
                 # R and pandas read this as a missing value unless told otherwise.
                 "NA"]
CYRILLIC_NAME = "Ёлкина-Щукина Ю. Э."
OPERATOR = "ivanova"


def awkward_folder(folder):
    """Writes the awkward set into `folder`: real examinations, complete and not, and one complete
    examination per awkward code, in its code and name and, every other one, as its operator.
    Returns {stem: results document}."""
    example = load("example.json")  # no program version, no offsets, no screen, no operator
    complete = recorded_complete()
    complete["subject"]["name"] = CYRILLIC_NAME
    complete["sets"][2]["time_ms"] = 31517
    complete["operator"] = {"name": OPERATOR}
    expected = {"2024-12-21_10-15-02_417": complete, "2024-12-20_09-00-00_old": example}
    for i, code in enumerate(AWKWARD_CODES):
        awkward = copy.deepcopy(complete)
        awkward["subject"]["code"] = code
        awkward["subject"]["name"] = code
        awkward["sets"][0]["time_ms"] = 1000 * i + 7
        if i % 2 == 0:
            awkward["operator"]["name"] = code
        expected["2024-12-22_10-00-%02d_awkward" % i] = awkward
    expected["2024-12-21_11-00-00_8_incomplete"] = load("incomplete_started.json")
    expected["2024-12-21_12-00-00_9_incomplete"] = stopped_after_two_sets()
    for stem, document in expected.items():
        write(folder, stem, document)
    return expected


def summary_values(doc, stem):
    """{column: value} of one summary row as the results file gives it: texts as str, counts as
    int, seconds and the statistics as float, `complete` as bool, `registered_at` as its ISO
    text with the offset; None where the cell is empty."""
    values = {
        "stem": stem, "code": doc["subject"]["code"], "name": doc["subject"]["name"],
        "registered_at": doc["registered_at"] + doc.get("registered_utc_offset", ""),
        "complete": doc["complete"],
    }
    for i in range(1, 6):
        if i > len(doc["sets"]):
            got = [None] * 5
        else:
            n, plus, minus, ms, extra = set_values(doc["sets"][i - 1])
            got = [n, plus, minus, ms / 1000, extra]
        for column, value in zip(("N_%d", "N_plus_%d", "N_minus_%d", "T_%d", "N_extra_%d"), got):
            values[column % i] = value
    stats = statistics(doc["sets"]) if doc["complete"] else [None] * 3
    values.update(zip(("Tcp", "SD", "V"), stats))
    values["program_version"] = doc.get("program_version")
    scale = doc.get("screen", {}).get("area_scale")
    values["scale"] = None if scale is None else float("%.4f" % scale)
    values["operator"] = doc.get("operator", {}).get("name")
    values["workstation"] = workstation_text(doc)
    return values


# The columns that hold texts; registered_at_iso is the workbook's own.
TEXTS = ("stem", "code", "name", "program_version", "operator", "workstation", "registered_at_iso")


def unguarded(cell):
    """The text of an excel-dialect cell: the first apostrophe removed where the cell begins with one."""
    return cell[1:] if cell.startswith("'") else cell


def kind(column):
    if column in TEXTS:
        return "text"
    if column.startswith("T_") or column in ("Tcp", "SD", "V", "scale"):
        return "decimal"
    return {"registered_at": "time", "complete": "boolean"}.get(column, "count")


def missing(value):
    return value is None or value == "" or (isinstance(value, float) and value != value)


def is_number(value):
    return isinstance(value, numbers.Number) and not isinstance(value, bool)


def right(column, want, got):
    """Whether `got`, a value as a tool gives it, is `want`, the results file's (summary_values)."""
    if missing(want) or missing(got):
        return missing(want) and missing(got)
    if kind(column) == "text":
        return got == want
    if kind(column) == "boolean":
        return str(got).lower() == str(want).lower()
    if kind(column) == "time":
        if isinstance(got, datetime.datetime):
            # Calc: the local time as recorded; readr: the instant, a time without offset as UTC.
            wanted = datetime.datetime.fromisoformat(want)
            if got.tzinfo is None:
                wanted = wanted.replace(tzinfo=None)
            elif wanted.tzinfo is None:
                wanted = wanted.replace(tzinfo=datetime.timezone.utc)
            return abs((got - wanted).total_seconds()) < 0.002
        return got == want
    if not is_number(got):
        return False
    # The statistics are rounded to the two places the summary shows.
    return abs(got - want) <= (0.005 + 1e-9 if column in ("Tcp", "SD", "V") else 1e-9)


def wrong_cells(expected, rows, excel, values=summary_values):
    """[(stem, column, wanted, got)] of every cell of `rows` (dicts in file-name order) that is not
    the results file's value (`values`); in the excel dialect a text's guard apostrophe is taken
    off first."""
    wrong = []
    stems = sorted(expected)
    for i, stem in enumerate(stems):
        want = values(expected[stem], stem)
        row = rows[i] if i < len(rows) else {}
        for column in want:
            got = row.get(column)
            if excel and kind(column) == "text" and isinstance(got, str):
                got = unguarded(got)
            if not right(column, want[column], got):
                wrong.append((stem, column, want[column], got))
    if len(rows) != len(stems):
        wrong.append(("rows", "", len(stems), len(rows)))
    return wrong


def read_r(path, mode, work):
    """{reader: rows} as tests/app/read_summary.R reads the file: a CSV summary (mode excel or
    rfc4180) with base R and readr, a workbook (mode xlsx) with readxl."""
    out = os.path.join(work, "r-%s.csv" % mode)
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "read_summary.R")
    done = subprocess.run(["Rscript", "--vanilla", script, path, mode, out], capture_output=True,
                          timeout=120)
    if done.returncode != 0:
        raise AssertionError(done.stderr.decode("utf-8", "replace"))
    tables = {}
    with open(out, encoding="utf-8", newline="") as f:
        for v in csv.DictReader(f):
            rows = tables.setdefault(v["reader"], [])
            while len(rows) < int(v["row"]):
                rows.append({})
            value = v["value"]
            if v["missing"] == "TRUE":
                value = None
            elif v["class"] in ("numeric", "integer"):
                value = float(value)
            elif v["class"] == "logical":
                value = value == "TRUE"
            elif v["class"] == "POSIXct":
                value = datetime.datetime.fromisoformat(value)
                # readxl gives a workbook's date and time, the local time as recorded, labelled UTC.
                if v["reader"] != "readxl":
                    value = value.replace(tzinfo=datetime.timezone.utc)
            rows[int(v["row"]) - 1][v["column"]] = value
    return tables
