"""from_json reads Python objects and quorvil_from_json reads JSON text into
the same import: on generated documents aimed at the import's corners, both
faces give the same text or both refuse the document."""

import json
import random

import pytest

import quorvil

KEYS = ["a", "b", "c", "ID", "items", "a_parent", "@items.ID", "B", "é", "", "node", "spec", "kind",
        "apiVersion", "status", "data", "error", "call", "function", "arguments"]
FLOATS = [0.0, -0.0, 1.0, 2.5, 0.1, 78.09, 1e-5, 1e-6, 1e15, 1e16, 123456789012345.6, 0.30000000000000004,
          5e-324, 1.7976931348623157e308, float("nan"), float("inf")]
INTS = [0, 1, -7, 42, 2**63 - 1, 2**63, 2**64 - 1, -(2**63)]
STRINGS = ["x", "", "a|b", "line\nbreak", "\x00", "\U0001d11e", "café", '"q"', "_", "ERROR",
           json.dumps({"g": [{"x": 1}, {"x": 2, "y": "s"}], "h": 3}), json.dumps({"a": [{"b": 1}]}), "{not json"]


def generate(rng, depth=0):
    kind = rng.randrange(4 if depth > 4 else 8)
    if kind == 0:
        return rng.choice(INTS)
    if kind == 1:
        return rng.choice(FLOATS)
    if kind == 2:
        return rng.choice(STRINGS)
    if kind == 3:
        return rng.choice([True, False, None, [], [1, "x"]])
    if kind in (4, 5):
        return {rng.choice(KEYS): generate(rng, depth + 1) for _ in range(rng.randrange(5))}
    return [generate_object(rng, depth + 1) if i == 0 or rng.randrange(4) else generate(rng, depth + 1)
            for i in range(rng.randrange(4))]


def generate_object(rng, depth):
    return {rng.choice(KEYS): generate(rng, depth + 1) for _ in range(rng.randrange(1, 5))}


def document(rng):
    form = rng.randrange(4)
    if form == 0:
        return {"result": {"status": rng.choice(["ERROR", "error", "ok", 1]), "error": "e",
                           "data": [generate_object(rng, 1) for _ in range(rng.randrange(4))]}}
    if form == 1:
        return {"call": generate(rng, 1)}
    if form == 2:
        return {"apiVersion": "v1", "kind": rng.choice(["Job", 7]), "spec": generate_object(rng, 1),
                rng.choice(KEYS): generate(rng, 1)}
    return generate_object(rng, 0)


@pytest.mark.parametrize("seed", range(400))
def test_generated_documents_give_the_same_text_on_both_faces(cface, seed):
    value = document(random.Random(seed))
    # The C face reads what json writes; NaN and the infinities are null there,
    # as from_json makes them.
    text = json.dumps(value).replace("NaN", "null").replace("-Infinity", "null").replace("Infinity", "null")
    try:
        ours = quorvil.from_json(value)
    except ValueError:
        ours = None
    theirs = cface.call("quorvil_from_json", text)
    if ours is not None and "\x00" in ours:
        assert theirs is None  # a C string cannot carry the NUL
    else:
        assert ours == theirs


def test_keys_shared_by_records_and_keys_of_other_mappings():
    # Records of one shape share their key objects (json.loads memoizes
    # them); a mapping that is not a dict gives its keys anew each time.
    class Items(dict):
        def keys(self):
            return [k + "" for k in super().keys()]

    rows = json.loads(json.dumps([{"name": "a", "qty": 1}, {"qty": 2, "name": "b"}]))
    plain = {"g": rows + [{"name": "c", "qty": 3}]}
    foreign = {"g": rows + [Items(name="c", qty=3)]}
    expected = "[SCHEMA:g]\nID:int|name:str|qty:int\n\n[DATA]\n1|a|1\n2|b|2\n3|c|3\n\n"
    assert quorvil.from_json(plain) == expected
    assert quorvil.from_json(foreign) == expected
