#!/usr/bin/env python3
"""The BIDS export of a results folder: the real validator finds no error, one subject per code
with one session per examination under labels that another export with more files keeps, and
each set's numbers shown, its panel, its events and its scores as its results file says."""

import copy
import csv
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import pandas

from lab_fixtures import PROGRAM, check_passed_over, load, set_values, write, write_hostile_folder
# The codes the summary is checked with, which a spreadsheet likes to take for something else.
from lab_fixtures import AWKWARD_CODES

VALIDATOR = os.environ["BIDS_VALIDATOR"]
# The program cannot know the dataset's authors; a session is one examination of its subject, at a
# time of its own, so no session is meant to be in every subject; everything else must be in order.
ACCEPTED_WARNINGS = {"NO_AUTHORS", "MISSING_SESSION"}
TASK = "_task-digitmemory_beh"
# Codes of people as Russian and Ukrainian labs write them.
CYRILLIC_CODES = ["Иванов", "Ёлкина-Щукина", "ЖЩ-07", "Їжак", "иванов", "ь"]
# A code that R and pandas, and the validator, take for a missing value.
MISSING_LOOKING = "NA"


def read_tsv(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def read_frame(path):
    """A table as an analyst reads it: every cell text, n/a alone missing."""
    return pandas.read_csv(path, sep="\t", dtype=str, keep_default_na=False, na_values=["n/a"])


def seconds(ms):
    sign = "-" if ms < 0 else ""
    return "%s%d.%03d" % (sign, abs(ms) // 1000, abs(ms) % 1000)


def fnv1a(data, bits):
    h, prime = (2166136261, 16777619) if bits == 32 else (14695981039346656037, 1099511628211)
    for b in data:
        h = ((h ^ b) * prime) % (1 << bits)
    return "%0*x" % (bits // 4, h)


# ICAO Doc 9303: the Russian alphabet, then Ukrainian and Belarusian letters.
ICAO = dict(zip("абвгдеёжзийклмнопрстуфхцчшщъыьэюяґєіїў",
                "a b v g d e e zh z i i k l m n o p r s t u f kh ts ch sh shch ie y - e iu ia g ie i i u".split()))
ICAO["ь"] = ""


def letters(code):
    out = ""
    for c in code:
        if c.isascii() and c.isalnum():
            out += c
        elif c.lower() in ICAO:
            latin = ICAO[c.lower()]
            out += latin[:1].upper() + latin[1:] if c != c.lower() else latin
    return out


def expected_label(code, others=()):
    """A code of up to 64 ASCII letters and digits as it is; any other its letters, cut to 56, and a
    hash of the code; a longer hash where another code gives the same label but for letter case."""
    def short(c):
        plain = c.isascii() and c.isalnum() and len(c) <= 64
        return c if plain else letters(c)[:56] + fnv1a(c.encode("utf-8"), 32)
    label = short(code)
    if any(o != code and short(o).lower() == label.lower() for o in others):
        return letters(code)[:48] + fnv1a(code.encode("utf-8"), 64)
    return label


def session_stem(document):
    """The registration's local date and time to the second, as a session label begins."""
    return re.sub(r"[-:]", "", document["registered_at"][:19])


def expected_rows(document):
    """The events table as the results file defines it, worked out here on its own."""
    rows = []
    origin = next((s["exposure"]["onset_ms"] for s in document["sets"] if s.get("exposure")), None)
    na = "n/a"
    for s in document["sets"]:
        exposure = s.get("exposure")

        def onset(ms):
            return seconds(ms - origin) if exposure and origin is not None else na

        blank = dict(response_time=na, cell=na, number=na, marked=na, target=na, N=na, N_plus=na, N_minus=na,
                     N_extra=na, clicks=na)
        shown = onset(exposure["onset_ms"]) if exposure else na
        panel_onset = onset(exposure["offset_ms"]) if exposure else na
        if exposure:
            rows.append(dict(blank, onset=shown, set=str(s["set"]), trial_type="exposure_onset"))
        for k, key in enumerate(s["keys"], 1):
            rows.append(dict(blank, onset=shown, set=str(s["set"]), trial_type="stimulus", cell=str(k),
                             number=str(key), target="1"))
        if exposure:
            rows.append(dict(blank, onset=panel_onset, set=str(s["set"]), trial_type="exposure_offset"))
        for p, number in enumerate(s["panel"], 1):
            rows.append(dict(blank, onset=panel_onset, set=str(s["set"]), trial_type="panel", cell=str(p),
                             number=str(number), marked="1" if number in s["answers"] else "0",
                             target="1" if number in s["keys"] else "0"))
        panel_ms = exposure["offset_ms"] if exposure else 0
        for e in s["events"]:
            number = s["panel"][e["cell"] - 1]
            rows.append(dict(blank, onset=onset(panel_ms + e["ms"]), set=str(s["set"]), trial_type="click",
                             response_time=seconds(e["ms"]), cell=str(e["cell"]), number=str(number),
                             marked="1" if e["marked"] else "0", target="1" if number in s["keys"] else "0"))
        plus = sum(1 for a in s["answers"] if a in s["keys"])
        n = len(s["answers"])
        rows.append(dict(blank, onset=onset(panel_ms + s["time_ms"]), set=str(s["set"]), trial_type="set_end",
                         response_time=seconds(s["time_ms"]), N=str(n), N_plus=str(plus), N_minus=str(n - plus),
                         N_extra=str(s["clicks"] - n), clicks=str(s["clicks"])))
    return rows


def sessions_of(dataset):
    """{source file: (subject, session, its row of the sessions table, its folder)} of a dataset."""
    found = {}
    for p in read_tsv(os.path.join(dataset, "participants.tsv")):
        sub = p["participant_id"]
        for row in read_tsv(os.path.join(dataset, sub, sub + "_sessions.tsv")):
            ses = row["session_id"]
            found[row["source_file"]] = (sub, ses, row, os.path.join(dataset, sub, ses))
    return found


def behaviour_path(folder, sub, ses, ext=".tsv"):
    return os.path.join(folder, "beh", sub + "_" + ses + TASK + ext)


def all_files(dataset):
    """{path under the dataset: bytes} of every file."""
    files = {}
    for root, _, names in os.walk(dataset):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, dataset)] = f.read()
    return files


def run_export(config, out, results, *extra):
    return subprocess.run([PROGRAM, "--config", config, "--bids", out, results, *extra], capture_output=True,
                          timeout=120, env=dict(os.environ, QT_QPA_PLATFORM="offscreen", LANGUAGE="ru"))


def exported(config, out, results, *extra):
    done = run_export(config, out, results, *extra)
    if done.returncode != 0:
        raise AssertionError(done.stderr.decode("utf-8", "replace"))
    return done


def at(document, registered_at, code=None):
    """`document` registered at another time, under another code if given."""
    moved = copy.deepcopy(document)
    moved["registered_at"] = registered_at
    if code is not None:
        moved["subject"]["code"] = code
    return moved


class BidsExportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.config = os.path.join(cls.tmp.name, "settings.ini")
        cls.results = os.path.join(cls.tmp.name, "results")
        os.mkdir(cls.results)
        example = load("example.json")  # version 1, without the program's version and UTC offsets
        newer = copy.deepcopy(example)
        newer["program_version"] = "2.1.0"
        newer["registered_utc_offset"] = "+03:00"
        newer["finished_utc_offset"] = "+03:00"
        newer["subject"] = {"code": "A-17", "name": "Иванова И.И."}
        newer["operator"] = {"name": "petrova"}
        # The desktop's record goes into the sidecar, and the validator takes it.
        newer["workstation"] = {"platform": "wayland", "unavailable": ["pointer-placement"], "failed": [],
                                "frames": "timer"}
        # Registered in the same second as `example`, with another name.
        clash = copy.deepcopy(example)
        clash["subject"]["name"] = "Петров П.П."
        cyrillic = copy.deepcopy(example)
        cyrillic["subject"] = {"code": "=Сидоров", "name": "Сидоров С.С."}
        no_frames = copy.deepcopy(example)
        no_frames["subject"]["code"] = "88"
        for s in no_frames["sets"]:
            del s["exposure"]
        cls.documents = {
            "2024-12-21_10-15-02_417": example,
            "2024-12-21_11-00-00_A-17": newer,
            "2024-12-21_12-00-00_417": clash,
            "2024-12-21_13-00-00_x_incomplete": at(load("incomplete_started.json"), "2024-12-21T13:00:00.000"),
            "2024-12-21_14-00-00_y_incomplete": at(load("incomplete_registered.json"), "2024-12-21T14:00:00.000"),
            "2024-12-21_15-00-00_z": cyrillic,
            "2024-12-21_16-00-00_88": no_frames,
        }
        for i, code in enumerate(AWKWARD_CODES + CYRILLIC_CODES + [MISSING_LOOKING]):
            cls.documents["2024-12-22_10-00-%02d_awkward" % i] = at(
                example, "2024-12-22T10:00:%02d.000" % i, code)
        for stem, document in cls.documents.items():
            write(cls.results, stem, document)
        with open(os.path.join(cls.results, "2024-12-21_17-00-00_broken.json"), "w") as f:
            f.write("{")
        cls.dataset = os.path.join(cls.tmp.name, "bids")
        cls.exported = exported(cls.config, cls.dataset, cls.results)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def export(self, out, *extra, results=None):
        return exported(self.config, out, results or self.results, *extra)

    def validate(self, dataset):
        done = subprocess.run([VALIDATOR, "--json", dataset], capture_output=True, timeout=300)
        report = json.loads(done.stdout.decode("utf-8"))
        issues = report["issues"]
        described = [(i["key"], [f.get("evidence") for f in i.get("files", [])][:3]) for i in issues["errors"]]
        self.assertEqual(described, [])
        # The code "NA" is a code, kept as it was typed, though it looks like a missing value.
        warnings = {i["key"] for i in issues["warnings"]
                    if i["key"] != "TSV_IMPROPER_NA" or
                    {f["file"]["relativePath"] for f in i["files"]} != {"/participants.tsv"}}
        self.assertLessEqual(warnings, ACCEPTED_WARNINGS, json.dumps(issues["warnings"], indent=1)[:4000])
        self.assertEqual(done.returncode, 0)

    def test_the_validator_finds_no_error(self):
        self.assertIn("2024-12-21_17-00-00_broken.json", self.exported.stderr.decode("utf-8"))
        self.validate(self.dataset)
        named = os.path.join(self.tmp.name, "bids-with-names")
        self.export(named, "--with-names")
        self.validate(named)

    def test_one_subject_per_code_as_typed_one_session_per_examination(self):
        participants = read_frame(os.path.join(self.dataset, "participants.tsv"))
        self.assertEqual(list(participants.columns), ["participant_id", "code"])
        codes = sorted({d["subject"]["code"] for d in self.documents.values()})
        self.assertEqual(sorted(participants["code"]), codes)
        for _, p in participants.iterrows():
            self.assertEqual(p["participant_id"], "sub-" + expected_label(p["code"], codes), p["code"])
            self.assertLessEqual(len(p["participant_id"]), 4 + 64)
        sessions = sessions_of(self.dataset)
        self.assertEqual(sorted(sessions), sorted(self.documents))
        for stem, (sub, ses, row, folder) in sessions.items():
            document = self.documents[stem]
            with self.subTest(stem=stem):
                self.assertEqual(sub, "sub-" + expected_label(document["subject"]["code"], codes))
                same_second = [s for s, d in self.documents.items() if d["subject"]["code"] ==
                               document["subject"]["code"] and session_stem(d) == session_stem(document)]
                self.assertRegex(ses, "^ses-%s%s$" % (session_stem(document),
                                                      "[0-9a-f]{8}" if len(same_second) > 1 else ""))
                self.assertEqual(row["complete"], "true" if document["complete"] else "false")
                self.assertEqual(row["sets_done"], str(len(document["sets"])))
                self.assertEqual(row["registered_at"],
                                 document["registered_at"] + document.get("registered_utc_offset", ""))
                self.assertEqual(row["program_version"], document.get("program_version", "n/a"))
                self.assertEqual(row["operator"], document.get("operator", {}).get("name", "n/a"))
                self.assertNotIn("name", row)
                rows = read_tsv(behaviour_path(folder, sub, ses))
                self.assertEqual(rows, expected_rows(document))
                with open(behaviour_path(folder, sub, ses, ".json"), encoding="utf-8") as f:
                    sidecar = json.load(f)
                # Every column described, the times in seconds.
                self.assertLessEqual(set(rows[0]) if rows else set(), set(sidecar))
                for column in ("onset", "response_time"):
                    self.assertEqual(sidecar[column]["Units"], "s")
        self.assertEqual(sessions["2024-12-21_11-00-00_A-17"][2]["acq_time"], "2024-12-21T07:15:02.345Z")
        with open(os.path.join(self.dataset, "dataset_description.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["GeneratedBy"][0]["Name"], "TELVOR-Quent")
        for name, data in all_files(self.dataset).items():
            text = data.decode("utf-8")
            for document in self.documents.values():
                self.assertNotIn(document["subject"]["name"], text, name)
            # The operator is told of the sessions alone.
            if "petrova" in text:
                self.assertTrue(name.endswith("_sessions.tsv"), name)

    def test_each_set_is_scored_again_from_the_dataset_alone(self):
        """Pandas, given the dataset and nothing else, finds each set's numbers, panel, answers and
        scores as its results file has them."""
        sessions = sessions_of(self.dataset)
        checked = 0
        for stem, (sub, ses, _, folder) in sessions.items():
            document = self.documents[stem]
            events = read_frame(behaviour_path(folder, sub, ses))
            for s in document["sets"]:
                rows = events[events["set"] == str(s["set"])]
                with self.subTest(stem=stem, set=s["set"]):
                    shown = rows[rows["trial_type"] == "stimulus"].astype({"cell": int, "number": int})
                    self.assertEqual(sorted(shown["cell"]), list(range(1, 10)))
                    keys = list(shown.sort_values("cell")["number"])
                    panel = rows[rows["trial_type"] == "panel"].astype({"cell": int, "number": int, "marked": int})
                    panel = panel.sort_values("cell")
                    self.assertEqual(list(panel["cell"]), list(range(1, 37)))
                    answers = list(panel[panel["marked"] == 1]["number"])
                    n, plus = len(answers), sum(1 for a in answers if a in keys)
                    end = rows[rows["trial_type"] == "set_end"].iloc[0]
                    clicks = int(end["clicks"])
                    self.assertEqual(keys, s["keys"])
                    self.assertEqual(list(panel["number"]), s["panel"])
                    self.assertEqual(answers, s["answers"])
                    recorded_n, recorded_plus, recorded_minus, _, recorded_extra = set_values(s)
                    self.assertEqual((n, plus, n - plus, clicks - n),
                                     (recorded_n, recorded_plus, recorded_minus, recorded_extra))
                    self.assertEqual([int(end[c]) for c in ("N", "N_plus", "N_minus", "N_extra")],
                                     [n, plus, n - plus, clicks - n])
                    # The clicks, replayed on the panel, leave the answers marked.
                    marks = {}
                    for _, c in rows[rows["trial_type"] == "click"].iterrows():
                        marks[int(c["cell"])] = c["marked"] == "1"
                    self.assertEqual([int(panel.iloc[p - 1]["number"]) for p in sorted(marks) if marks[p]], answers)
                    checked += 1
        self.assertEqual(checked, sum(len(d["sets"]) for d in self.documents.values()))

    def test_another_export_with_more_files_keeps_every_path_and_label(self):
        results = os.path.join(self.tmp.name, "growing")
        shutil.copytree(self.results, results)
        before = all_files(self.dataset)
        # An examination of 007 older than the one there, and codes whose letters are those of codes there.
        write(results, "2020-01-01_08-00-00_007", at(self.documents["2024-12-22_10-00-00_awkward"],
                                                     "2020-01-01T08:00:00.000"))
        write(results, "2024-12-30_10-00-00_0-07", at(self.documents["2024-12-22_10-00-00_awkward"],
                                                      "2024-12-30T10:00:00.000", "0-07"))
        write(results, "2024-12-30_11-00-00_Ivanov", at(self.documents["2024-12-22_10-00-00_awkward"],
                                                        "2024-12-30T11:00:00.000", "Ivanov"))
        later = os.path.join(self.tmp.name, "bids-later")
        self.export(later, results=results)
        self.validate(later)
        after = all_files(later)
        for path, data in before.items():
            with self.subTest(path=path):
                self.assertIn(path, after)
                if path == "participants.tsv" or path.endswith("_sessions.tsv"):
                    # The tables of subjects and sessions only gain rows.
                    self.assertLessEqual(set(data.decode().splitlines()), set(after[path].decode().splitlines()))
                else:
                    self.assertEqual(after[path], data)
        gained = sessions_of(later)
        self.assertEqual(gained["2020-01-01_08-00-00_007"][:2], ("sub-007", "ses-20200101T080000"))
        self.assertEqual(gained["2024-12-30_10-00-00_0-07"][0], "sub-007" + fnv1a(b"0-07", 32))
        self.assertEqual(gained["2024-12-30_11-00-00_Ivanov"][0], "sub-Ivanov")

    def test_names_only_when_asked(self):
        dataset = os.path.join(self.tmp.name, "named")
        self.export(dataset, "--with-names")
        self.assertNotIn("name", read_tsv(os.path.join(dataset, "participants.tsv"))[0])
        for stem, (_, _, row, _) in sessions_of(dataset).items():
            self.assertEqual(row["name"], self.documents[stem]["subject"]["name"])

    def test_hostile_files_are_exported_or_named_with_their_field(self):
        results = os.path.join(self.tmp.name, "hostile")
        os.mkdir(results)
        taken, refused = write_hostile_folder(results)
        dataset = os.path.join(self.tmp.name, "hostile-bids")
        done = run_export(self.config, dataset, results)
        problems = done.stderr.decode("utf-8")
        self.assertEqual(done.returncode, 0, problems)
        check_passed_over(self, problems, refused)
        self.assertEqual(len(problems.splitlines()), len(refused), problems)
        self.validate(dataset)
        sessions = sessions_of(dataset)
        self.assertEqual(sorted(sessions), sorted(taken))
        codes = sorted({d["subject"]["code"] for d in taken.values()})
        for stem, (sub, ses, _, folder) in sessions.items():
            document = taken[stem]
            with self.subTest(stem=stem):
                self.assertEqual(sub, "sub-" + expected_label(document["subject"]["code"], codes))
                self.assertLessEqual(len(sub), 4 + 64)
                self.assertEqual(read_tsv(behaviour_path(folder, sub, ses)), expected_rows(document))

    def test_a_killed_export_leaves_nothing_under_its_name(self):
        results = os.path.join(self.tmp.name, "many")
        os.mkdir(results)
        example = self.documents["2024-12-21_10-15-02_417"]
        for attempt in range(4):
            # Enough examinations that the export is still writing when it is seen at it.
            for i in range(len(os.listdir(results)), 100 * 4 ** attempt):
                write(results, "2024-12-2%d_%05d" % (attempt, i),
                      at(example, "2024-12-2%dT%02d:%02d:%02d.000" % (attempt, i // 3600, i // 60 % 60, i % 60),
                         "s%d" % i))
            parent = os.path.join(self.tmp.name, "killed-%d" % attempt)
            os.mkdir(parent)
            out = os.path.join(parent, "bids")
            child = subprocess.Popen([PROGRAM, "--config", self.config, "--bids", out, results],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     env=dict(os.environ, QT_QPA_PLATFORM="offscreen", LANGUAGE="ru"))
            while child.poll() is None and not any(n.startswith(".bids.tmp-") for n in os.listdir(parent)):
                pass
            killed = child.poll() is None
            child.kill()
            child.wait()
            if killed and not os.path.exists(out):
                break
            self.assertTrue(os.path.exists(out), "the export ended by itself without the dataset")
            # It was done before it was killed: whole, and tried again with more to write.
            self.assertEqual(len(read_tsv(os.path.join(out, "participants.tsv"))), len(os.listdir(results)))
        else:
            self.fail("every export was done before it could be killed")
        self.assertEqual([n for n in os.listdir(parent) if not n.startswith(".bids.tmp-")], [])
        # The place is free for the next export, which is whole.
        self.export(out, results=results)
        self.assertEqual(len(read_tsv(os.path.join(out, "participants.tsv"))), len(os.listdir(results)))

    def test_an_earlier_export_is_not_overwritten(self):
        again = run_export(self.config, self.dataset, self.results)
        self.assertEqual(again.returncode, 1)
        self.assertIn("уже существует", again.stderr.decode("utf-8"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
