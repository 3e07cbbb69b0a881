#!/usr/bin/env python3
"""The BIDS export of a results folder: the real validator finds no error, and the
events table of each examination holds what its results file says, row by row."""

import copy
import csv
import json
import os
import subprocess
import tempfile
import unittest

from lab_fixtures import PROGRAM, check_passed_over, load, write, write_hostile_folder

VALIDATOR = os.environ["BIDS_VALIDATOR"]
# The program cannot know the dataset's authors; everything else must be in order.
ACCEPTED_WARNINGS = {"NO_AUTHORS"}


def read_tsv(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def seconds(ms):
    sign = "-" if ms < 0 else ""
    return "%s%d.%03d" % (sign, abs(ms) // 1000, abs(ms) % 1000)


def fnv1a32(text):
    h = 2166136261
    for b in text.encode("ascii"):
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def expected_label(code):
    """The code's letters and digits; past 64 of them the first 56 and a hash of them all."""
    label = "".join(c for c in code if c.isascii() and c.isalnum())
    return label if len(label) <= 64 else label[:56] + "%08x" % fnv1a32(label)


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
        if exposure:
            rows.append(dict(blank, onset=onset(exposure["onset_ms"]), set=str(s["set"]), trial_type="exposure_onset"))
            rows.append(dict(blank, onset=onset(exposure["offset_ms"]), set=str(s["set"]),
                             trial_type="exposure_offset"))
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


class BidsExportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.results = os.path.join(cls.tmp.name, "results")
        os.mkdir(cls.results)
        example = load("example.json")  # version 1, without the program's version and UTC offsets
        newer = copy.deepcopy(example)
        newer["program_version"] = "2.1.0"
        newer["registered_utc_offset"] = "+03:00"
        newer["finished_utc_offset"] = "+03:00"
        newer["subject"] = {"code": "A-17", "name": "Иванова И.И."}
        # The desktop's record goes into the sidecar, and the validator takes it.
        newer["workstation"] = {"platform": "wayland", "unavailable": ["pointer-placement"], "failed": [],
                                "frames": "timer"}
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
            "2024-12-21_13-00-00_x_incomplete": load("incomplete_started.json"),
            "2024-12-21_14-00-00_y_incomplete": load("incomplete_registered.json"),
            "2024-12-21_15-00-00_z": cyrillic,
            "2024-12-21_16-00-00_88": no_frames,
        }
        for stem, document in cls.documents.items():
            write(cls.results, stem, document)
        with open(os.path.join(cls.results, "2024-12-21_17-00-00_broken.json"), "w") as f:
            f.write("{")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def export(self, out, *extra):
        done = subprocess.run([PROGRAM, "--config", os.path.join(self.tmp.name, "settings.ini"), "--bids", out,
                               self.results, *extra], capture_output=True, timeout=120,
                              env=dict(os.environ, QT_QPA_PLATFORM="offscreen", LANGUAGE="ru"))
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        self.assertIn("2024-12-21_17-00-00_broken.json", done.stderr.decode("utf-8"))
        return done

    def validate(self, dataset):
        done = subprocess.run([VALIDATOR, "--json", dataset], capture_output=True, timeout=300)
        report = json.loads(done.stdout.decode("utf-8"))
        issues = report["issues"]
        described = [(i["key"], [f.get("evidence") for f in i.get("files", [])][:3]) for i in issues["errors"]]
        self.assertEqual(described, [])
        warnings = {i["key"] for i in issues["warnings"]}
        self.assertLessEqual(warnings, ACCEPTED_WARNINGS, json.dumps(issues["warnings"], indent=1)[:4000])
        self.assertEqual(done.returncode, 0)

    def test_the_validator_finds_no_error(self):
        for extra in ((), ("--with-names",)):
            with self.subTest(extra=extra):
                dataset = os.path.join(self.tmp.name, "bids" + "".join(extra))
                self.export(dataset, *extra)
                self.validate(dataset)

    def test_every_event_of_every_examination_is_a_row(self):
        dataset = os.path.join(self.tmp.name, "rows")
        self.export(dataset)
        participants = read_tsv(os.path.join(dataset, "participants.tsv"))
        self.assertEqual([p["source_file"] for p in participants], sorted(self.documents))
        labels = [p["participant_id"] for p in participants]
        self.assertEqual(labels, ["sub-417", "sub-A17", "sub-n1", "sub-n2", "sub-n3", "sub-n4", "sub-88"])
        for p in participants:
            document = self.documents[p["source_file"]]
            with self.subTest(stem=p["source_file"]):
                self.assertEqual(p["code"], document["subject"]["code"])
                self.assertEqual(p["complete"], "true" if document["complete"] else "false")
                self.assertEqual(p["sets_done"], str(len(document["sets"])))
                self.assertEqual(p["registered_at"],
                                 document["registered_at"] + document.get("registered_utc_offset", ""))
                self.assertEqual(p["program_version"], document.get("program_version", "n/a"))
                self.assertNotIn("name", p)
                sub = p["participant_id"]
                rows = read_tsv(os.path.join(dataset, sub, "beh", sub + "_task-digitmemory_beh.tsv"))
                self.assertEqual(rows, expected_rows(document))
                with open(os.path.join(dataset, sub, "beh", sub + "_task-digitmemory_beh.json"),
                          encoding="utf-8") as f:
                    sidecar = json.load(f)
                # Every column described, the times in seconds.
                self.assertLessEqual(set(rows[0]) if rows else set(), set(sidecar))
                for column in ("onset", "response_time"):
                    self.assertEqual(sidecar[column]["Units"], "s")
        newer = read_tsv(os.path.join(dataset, "sub-A17", "sub-A17_scans.tsv"))
        self.assertEqual(newer[0]["acq_time"], "2024-12-21T07:15:02.345Z")
        with open(os.path.join(dataset, "dataset_description.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["GeneratedBy"][0]["Name"], "TELVOR-Quent")
        for root, _, files in os.walk(dataset):
            for name in files:
                with open(os.path.join(root, name), encoding="utf-8") as f:
                    text = f.read()
                for document in self.documents.values():
                    self.assertNotIn(document["subject"]["name"], text, name)

    def test_names_only_when_asked(self):
        dataset = os.path.join(self.tmp.name, "named")
        self.export(dataset, "--with-names")
        participants = read_tsv(os.path.join(dataset, "participants.tsv"))
        self.assertEqual([p["name"] for p in participants],
                         [self.documents[p["source_file"]]["subject"]["name"] for p in participants])

    def test_hostile_files_are_exported_or_named_with_their_field(self):
        results = os.path.join(self.tmp.name, "hostile")
        os.mkdir(results)
        taken, refused = write_hostile_folder(results)
        dataset = os.path.join(self.tmp.name, "hostile-bids")
        done = subprocess.run([PROGRAM, "--config", os.path.join(self.tmp.name, "settings.ini"), "--bids", dataset,
                               results], capture_output=True, timeout=120,
                              env=dict(os.environ, QT_QPA_PLATFORM="offscreen", LANGUAGE="ru"))
        problems = done.stderr.decode("utf-8")
        self.assertEqual(done.returncode, 0, problems)
        check_passed_over(self, problems, refused)
        self.assertEqual(len(problems.splitlines()), len(refused), problems)
        self.validate(dataset)
        participants = read_tsv(os.path.join(dataset, "participants.tsv"))
        self.assertEqual(sorted(p["source_file"] for p in participants), sorted(taken))
        for p in participants:
            document = taken[p["source_file"]]
            with self.subTest(stem=p["source_file"]):
                sub = p["participant_id"]
                code = document["subject"]["code"]
                if code != "417":
                    self.assertEqual(sub, "sub-" + expected_label(code))
                self.assertLessEqual(len(sub), 4 + 64)
                rows = read_tsv(os.path.join(dataset, sub, "beh", sub + "_task-digitmemory_beh.tsv"))
                self.assertEqual(rows, expected_rows(document))

    def test_an_earlier_export_is_not_overwritten(self):
        dataset = os.path.join(self.tmp.name, "twice")
        self.export(dataset)
        again = subprocess.run([PROGRAM, "--config", os.path.join(self.tmp.name, "settings.ini"), "--bids", dataset,
                                self.results], capture_output=True, timeout=120,
                               env=dict(os.environ, QT_QPA_PLATFORM="offscreen", LANGUAGE="ru"))
        self.assertEqual(again.returncode, 1)
        self.assertIn("уже существует", again.stderr.decode("utf-8"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
