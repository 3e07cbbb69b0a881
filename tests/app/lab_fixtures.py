"""What the lab-side tests share: the program under test and the results files they start from."""

import json
import os

PROGRAM = os.environ["TELVOR_QUENT"]
DATA = os.environ["TELVOR_RESULTS_DATA_DIR"]


def load(name):
    """A results document from the shared test data."""
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        return json.load(f)


def write(folder, stem, document):
    """Puts `document` into `folder` as the results file `stem`.json."""
    with open(os.path.join(folder, stem + ".json"), "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=2)
