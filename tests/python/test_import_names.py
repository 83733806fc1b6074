"""from_json on keys that hold the notation's own syntax: labels and field
names are written with %XX escapes where the grammar would misread them, so
the text parses on both faces and to_json gives the names as written."""

import json
import pathlib

import pytest

import quorvil

NAMES = pathlib.Path(__file__).resolve().parents[1] / "data" / "names"

# (document, a name the text must hold as written)
CASES = [
    ({"pods": [{"name": "a", "metadata.labels": {"app": "web"}}]}, "metadata.labels:@metadata%2Elabels.ID"),
    ({"pods": [{"name": "a", "spec.containers": [{"image": "x"}]}]}, "[SCHEMA:spec%2Econtainers]"),
    ({"n": 1, "x.y": {"items": [{"v": 2}]}}, "@x%2Ey_parent.ID:int"),
    ({"items": [{"xmlns:dc": "x"}]}, "xmlns%3Adc:str"),
    ({"items": [{"dc:creator": {"name": "A"}}]}, "dc%3Acreator:@dc%3Acreator.ID"),
    ({"apiVersion": "v1", "kind": "v1:Pod", "spec": {"n": 1}}, "[SCHEMA:v1%3APod]"),
    ({"g": [{"a|b": {"c": 1}}]}, "a%7Cb:@a%7Cb.ID"),
    ({"g": [{"x[0]": {"v": 1}}]}, "x[0]:@x%5B0%5D.ID"),
    ({"@graph": [{"@type": "Person", "name": "Ann"}], "@context": "https://schema.org"}, "|%40type:str|"),
    ({"g": [{" a ": 1}]}, "%20a%20:int"),
    ({"g": [{"\u2003b": {"c": 1}}]}, "[SCHEMA:%E2%80%83b]"),
    ({"result": {"data": [{"[x": 1, "a": 2}]}}, "[%5Bx:int|a:int]"),
    ({"result": {"data": [{"@id": "u1", "owner.name": {"v": 1}}]}}, "[%40id:str|owner.name:@owner%2Ename.ID]"),
    ({"g": [{"100%": 1, "a.b": 2, "a@b": 3}]}, "ID:int|100%:int|a.b:int|a@b:int"),
]


@pytest.mark.parametrize("document,written", CASES)
def test_names_read_back_and_export_as_written_on_both_faces(cface, document, written):
    text = quorvil.from_json(document)
    assert written in text
    assert cface.from_json(document) == text
    assert len(quorvil.parse(text)) == len(cface.parse(text)) == text.count("[SCHEMA:") * 2 + text.count("[RESULT]")
    exported = quorvil.to_json(text)
    assert cface.to_json(text) == exported
    assert exported


def test_a_dotted_key_holding_an_object_exports_its_record(cface):
    document = {"pods": [{"name": "a", "metadata.labels": {"app": "web"}}]}
    expected = {"pods": [{"ID": 1, "metadata.labels": {"ID": 1, "app": "web"}, "name": "a"}]}
    assert quorvil.to_json(quorvil.from_json(document)) == expected
    assert cface.to_json(cface.from_json(document)) == expected


def test_escaped_names_come_back_as_written():
    exported = quorvil.to_json(quorvil.from_json({"g": [{"@type": "Person", "xmlns:dc": "x"}]}))
    assert exported == {"g": [{"%40type": "Person", "ID": 1, "xmlns%3Adc": "x"}]}


@pytest.mark.parametrize("path", sorted(NAMES.glob("*.json")), ids=lambda p: p.name)
def test_documents_from_other_formats_read_back_on_both_faces(cface, path):
    raw = path.read_text(encoding="utf-8")
    text = quorvil.from_json(json.loads(raw))
    assert cface.call("quorvil_from_json", raw) == text
    assert len(quorvil.parse(text)) == len(cface.parse(text)) == text.count("[SCHEMA:") * 2
    assert cface.to_json(text) == quorvil.to_json(text)
