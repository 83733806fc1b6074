"""to_json writes the document straight into Python objects, quorvil_to_json
straight into JSON text, through the same export: on every corpus document
and on generated texts, the module's objects equal the C face's text read by
the json module, with types, float signs and key order counted."""

import json
import math
import pathlib
import random

import pytest

import quorvil

ROOT = pathlib.Path(__file__).resolve().parents[2]
WORKPLACE = ROOT.parent / "shared" / "corpus"
CORPUS_DIRS = [ROOT / "tests" / "data", ROOT / "bench" / "data", WORKPLACE]


def strict(value):
    """The value with types, dict key order and the sign of zero spelled out."""
    if isinstance(value, dict):
        return ("dict", [(k, strict(v)) for k, v in value.items()])
    if isinstance(value, list):
        return ("list", [strict(v) for v in value])
    if isinstance(value, float):
        assert math.isfinite(value)
        return ("float", value.hex())
    return (type(value).__name__, value)


def corpus_texts(cface):
    """The notation the import makes of each corpus document (bare and inside
    an object), where it parses back."""
    texts = []
    for directory in CORPUS_DIRS:
        for path in sorted(directory.rglob("*.json")) if directory.exists() else []:
            try:
                document = json.loads(path.read_bytes())
            except (ValueError, UnicodeDecodeError, RecursionError):
                continue
            for wrapped in (document, {"doc": document}):
                try:
                    text = cface.from_json(wrapped)
                except (ValueError, RecursionError):
                    continue
                if text and cface.call("quorvil_to_json", text) is not None:
                    texts.append(text)
    return texts


def test_corpus_documents_are_the_same_objects_on_both_faces(cface):
    texts = corpus_texts(cface)
    # The project's own documents alone give a little over 20.
    assert len(texts) > (50 if WORKPLACE.exists() else 20)
    for text in texts:
        assert strict(quorvil.to_json(text)) == strict(cface.to_json(text))
    if not WORKPLACE.exists():
        pytest.skip("workplace corpus not present: only the project's own documents were compared")


def generated_text(rng):
    labels = ["A", "B", "Ab", "call", "result"]
    cells = ["1", "07", "-0", "+5", "2.50", "-0.0", "1e400", "nan", "x", "_", "true", "null", '"q"',
             "[1,2.5]", '{"b":1,"a":[null]}', "18446744073709551615", "-9223372036854775808", "é", "a\\tb",
             '[2,"x",[1]]', '"[3,1]"']
    types = ["int", "float", "str", "any", "@A.ID", "@B.ID", "@Ab.ID"]
    names = ["ID", "a", "b", "A", "B", "@A.ID", "@B.ID", "@Ab.x"]
    out = []
    width = 0
    for _ in range(rng.randint(1, 8)):
        kind = rng.randint(0, 9)
        if kind < 4:
            width = rng.randint(1, 4)
            fields = "|".join(f"{rng.choice(names)}:{rng.choice(types)}" for _ in range(width))
            out.append(f"[SCHEMA:{rng.choice(labels)}]\n{fields}\n")
        elif kind < 8:
            rows = ["|".join(rng.choice(["1", "2", "3"] + cells) for _ in range(width or 1))
                    for _ in range(rng.randint(0, 4))]
            out.append("[DATA]\n" + "".join(row + "\n" for row in rows) + "\n")
        elif kind == 8:
            out.append(f"[CALL]\n[f]\nx:{rng.choice(cells)}\nx:{rng.choice(cells)}\n\n")
        else:
            out.append(f"[RESULT]\n[r:@A.ID|v:any]\n{rng.choice(cells)}|{rng.choice(cells)}\n"
                       "[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n")
    return "".join(out)


def test_generated_texts_are_the_same_objects_on_both_faces(cface):
    rng = random.Random(15)
    compared = 0
    for _ in range(1500):
        text = generated_text(rng)
        expected = cface.to_json(text)
        if expected is None:
            with pytest.raises(ValueError):
                quorvil.to_json(text)
            continue
        compared += 1
        assert strict(quorvil.to_json(text)) == strict(expected), text
    assert compared > 1000
