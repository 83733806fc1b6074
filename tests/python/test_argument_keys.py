"""from_json of a call document writes each argument key so that parse reads
it back whole: ":" anywhere, a "[" at the start and leading or trailing
whitespace as "%" and two uppercase hexadecimal digits per UTF-8 byte, on
both faces; every other key byte for byte."""

import json

import pytest

import quorvil

KEYS = [
    ("[k]", "%5Bk]"),
    ("a:b:c", "a%3Ab%3Ac"),
    (" lead", "%20lead"),
    ("trail\t", "trail%09"),
    ("\u00a0 [x", "%C2%A0%20[x"),
    ("\u3000", "%E3%80%80"),
    ("é:ü", "é%3Aü"),
    ("x[y] 50%", "x[y] 50%"),
    ("city", "city"),
    ("", ""),
]


@pytest.mark.parametrize("key, written", KEYS)
def test_argument_keys_read_back_whole_on_both_faces(cface, key, written):
    document = {"call": {"function": "f", "arguments": {key: "v", "next": "w"}}}
    text = quorvil.from_json(document)
    assert text == cface.call("quorvil_from_json", json.dumps(document))
    # Arguments come in the byte order of the document's keys.
    arguments = sorted([(key, written, "v"), ("next", "next", "w")], key=lambda a: a[0].encode())
    assert text == "[CALL]\n[f]\n" + "".join(f"{w}:{v}\n" for _, w, v in arguments) + "\n"
    pairs = [(w, v) for _, w, v in arguments]
    assert quorvil.parse(text) == [{"Call": {"function_name": "f", "arguments": pairs}}]
    assert cface.parse(text) == [{"Call": {"function_name": "f", "arguments": [list(p) for p in pairs]}}]
    assert quorvil.to_json(text)["call"]["arguments"] == dict(pairs)
