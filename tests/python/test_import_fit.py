"""from_json on documents whose records of one label differ, on real
documents, and past the output budget: both faces give the same text, and
that text parses back, strings with line breaks and "|" included."""

import json
import pathlib
import re

import pytest

import quorvil

CORPUS = pathlib.Path(__file__).resolve().parents[3] / "shared" / "corpus"
if not CORPUS.exists():  # a checkout at another depth: look beside the project
    CORPUS = pathlib.Path(__file__).resolve().parents[2].parent / "shared" / "corpus"


def corpus_documents():
    if not CORPUS.exists():
        return []
    files = []
    for folder in ("realworld", "agent-docs", "llm-shapes"):
        files += sorted((CORPUS / folder).rglob("*.json"))
        files += sorted((CORPUS / folder).rglob("*.geojson"))
    return files + [CORPUS / name for name in ("twitter.json", "citm_catalog.json", "canada.json")]


def strings(value):
    if isinstance(value, dict):
        for key, item in value.items():
            yield key
            yield from strings(item)
    elif isinstance(value, list):
        for item in value:
            yield from strings(item)
    elif isinstance(value, str):
        yield value


def literal(s):
    """A cell the notation would misread, as it is written: a JSON string
    literal with every "|" as \\u007c."""
    return json.dumps(s, ensure_ascii=False).replace("|", "\\u007c")


FITTING = [
    # A later record with an extra member, one lacking a member, one with
    # other members under the same count, an extra object-array.
    {"g": [{"o": {"a": 1}}, {"o": {"a": 2, "b": "x"}}, {"o": {"b": "y"}}]},
    {"g": [{"o": {"a": 1, "b": 2}}, {"o": {"c": 3, "d": 4}}]},
    {"g": [{"o": {"a": 1}}, {"o": {"l": [{"n": 1}], "p": {"q": 2}}}]},
    # A label made by a group, then as a nested record and under a parent link.
    {"a": [{"x": 1}], "b": [{"a": {"x": 2, "y": 3}}], "c": [{"a": [{"z": 4}]}]},
    # A child member named like its parent link field.
    {"o": [{"l": [{"n": 1}]}, {"l": [{"@o.ID": "own", "n": 2}]}]},
    # Group elements of a manifest, extracted again under the kind's label.
    {"apiVersion": "v1", "kind": "List", "items": [{"name": "a"}]},
]


@pytest.mark.parametrize("document", FITTING)
def test_records_of_one_label_fit_its_schema_on_both_faces(cface, document):
    text = quorvil.from_json(document)
    assert text == cface.call("quorvil_from_json", json.dumps(document))
    messages = quorvil.parse(text)
    assert cface.parse(text) is not None
    widths = {}
    for message in messages:
        if "Schema" in message:
            label = message["Schema"]["label"]
            widths[label] = len(message["Schema"]["fields"])
        elif "Data" in message:
            rows = message["Data"]["records"]
            assert rows and all(len(row) == widths[label] for row in rows), label


def test_a_record_with_other_members_lands_under_their_names():
    text = quorvil.from_json({"g": [{"o": {"a": 1, "b": 2}}, {"o": {"b": 3, "c": 4}}]})
    assert text.startswith("[SCHEMA:g]\nID:int|o:@o.ID\n\n[DATA]\n1|1\n2|2\n\n")
    assert "[SCHEMA:o]\nID:int|a:int|b:int|c:int\n\n[DATA]\n1|1|2|_\n2|_|3|4\n" in text
    o = quorvil.to_json(text)["g"][1]["o"]
    assert (o["b"], o["c"]) == (3, 4)


ISSUES = {"issues": [{"id": 1, "assignee": None},
                     {"id": 2, "assignee": {"login": "ann"}, "milestone": {"title": "v1"}}]}


def test_members_that_start_null_or_come_later_are_kept_on_both_faces(cface):
    text = quorvil.from_json(ISSUES)
    assert text == (
        "[SCHEMA:issues]\nID:int|assignee:@assignee.ID|id:int|milestone:@milestone.ID\n\n"
        "[DATA]\n1|null|1|_\n2|1|2|1\n\n"
        "[SCHEMA:assignee]\nID:int|login:str\n\n[DATA]\n1|ann\n\n"
        "[SCHEMA:milestone]\nID:int|title:str\n\n[DATA]\n1|v1\n\n")
    assert cface.from_json(ISSUES) == text
    assert len(quorvil.parse(text)) == len(cface.parse(text)) == 6
    for document in (quorvil.to_json(text), cface.to_json(text)):
        first, second = document["issues"]
        assert (first["id"], first["assignee"]) == (1, None)
        assert second["id"] == 2
        assert second["assignee"] == {"ID": 1, "login": "ann"}
        assert second["milestone"] == {"ID": 1, "title": "v1"}


def test_result_columns_come_from_every_row_on_both_faces(cface):
    document = {"result": {"status": "SUCCESS", "data": [
        {"name": "a", "size": None},
        {"name": "b", "size": 3, "owner": {"login": "ann"}}]}}
    text = quorvil.from_json(document)
    assert text == ("[RESULT]\n[name:str|size:int|owner:@owner.ID]\na|null|_\nb|3|1\n"
                    "[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"
                    "[SCHEMA:owner]\nID:int|login:str\n\n[DATA]\n1|ann\n\n")
    assert cface.from_json(document) == text
    for exported in (quorvil.to_json(text), cface.to_json(text)):
        first, second = exported["result"]["data"]
        assert (first["name"], first["size"]) == ("a", None)
        assert (second["name"], second["size"]) == ("b", 3)
        assert second["owner"] == {"ID": 1, "login": "ann"}


def without_links(value):
    """An exported record as the member it came from: its ID, its links and
    its empty cells (members it lacked) dropped."""
    if isinstance(value, dict):
        return {key: without_links(item) for key, item in value.items()
                if item != "" and key != "ID" and not (key.startswith("@") and key.endswith(".ID"))}
    if isinstance(value, list):
        return [without_links(item) for item in value]
    return value


SLACK_VIEWS = [CORPUS / "agent-docs" / name for name in ("slack_view_home_001.json", "slack_view_modal_007.json")]


@pytest.mark.skipif(not CORPUS.exists(), reason="workplace corpus not present beside the checkout")
@pytest.mark.parametrize("path", SLACK_VIEWS, ids=lambda p: p.name)
def test_every_member_of_a_real_block_list_is_a_field(cface, path):
    # Slack's blocks differ by type: the first one is a section with text
    # and type, later ones add images, elements, accessories and fields.
    raw = path.read_text(encoding="utf-8")
    document = json.loads(raw)
    blocks = document["blocks"]
    members = sorted(blocks[0])
    for block in blocks[1:]:
        members += [key for key in sorted(block) if key not in members]
    assert len(members) > len(blocks[0]) + 5
    text = quorvil.from_json(document)
    assert text == cface.call("quorvil_from_json", raw)
    schema = text.split("[SCHEMA:blocks]\n", 1)[1].split("\n", 1)[0]
    assert [field.split(":", 1)[0] for field in schema.split("|")] == ["ID", "@blocks_parent.ID"] + members
    for exported in (quorvil.to_json(text), cface.to_json(text)):
        assert without_links(exported["blocks_parent"][0]["blocks"]) == blocks


@pytest.mark.parametrize("status", ["ERROR", "error", "Error", "eRrOr"])
def test_any_case_of_error_imports_as_a_failure(cface, status):
    document = {"result": {"status": status, "error": "boom"}}
    expected = "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\nboom\n\n"
    assert quorvil.from_json(document) == expected
    assert cface.call("quorvil_from_json", json.dumps(document)) == expected


@pytest.mark.parametrize("status", ["SUCCESS", "ERRORS", "failed", " ERROR"])
def test_other_statuses_import_as_success(status):
    assert "\nSUCCESS\n" in quorvil.from_json({"result": {"status": status}})


DOCUMENTS = corpus_documents()


@pytest.mark.skipif(not DOCUMENTS, reason="workplace corpus not present beside the checkout")
@pytest.mark.parametrize("path", DOCUMENTS, ids=lambda p: p.name)
def test_real_documents_agree_on_both_faces_and_parse_back(cface, path):
    raw = path.read_text(encoding="utf-8")
    document = json.loads(raw)
    if isinstance(document, list):  # a bare array imports nothing; as an API sends it, it does
        document = {"items": document}
        raw = json.dumps(document)
    text = quorvil.from_json(document)
    assert text == cface.call("quorvil_from_json", raw)
    messages = text.count("[SCHEMA:") * 2 + text.startswith(("[RESULT]", "[CALL]"))
    assert len(quorvil.parse(text)) == len(cface.parse(text)) == messages
    # Every string with a line break, a "|" or white space at an end that the
    # text carries as a cell comes back exactly.
    carried = {s for s in strings(document)
               if ("|" in s or "\n" in s or "\r" in s or s != s.strip()) and literal(s) in text}
    assert carried <= set(strings(quorvil.to_json(text)))
    assert carried <= set(strings(cface.to_json(text)))


def test_notation_far_larger_than_the_document_is_refused(cface):
    # Every record group's parent record copies all of the root's scalars.
    n = 3000
    document = {f"s{i:05}": i for i in range(n)} | {f"t{i:05}": [{}] for i in range(n)}
    # Its parent records' fields count as held before their notation passes
    # the budget: either limit may be the first to refuse it.
    too_large = (r"^Document too large to import: (the notation would exceed \d+ bytes"
                 r"|the import would hold more than \d+ bytes of memory)$")
    with pytest.raises(ValueError, match=too_large):
        quorvil.from_json(document)
    assert cface.call("quorvil_from_json", json.dumps(document)) is None
    # The same shape, small, imports.
    small = {"s": 1, "t": [{}], "u": [{}]}
    assert quorvil.from_json(small).count("[SCHEMA:") == 4
