"""Cells that the notation would misread (a line break, a "|", "_", white
space at either end, a "[" opening the line) are written as JSON string literals by
every writer, serialize, from_json and serialize_result, on both faces; the
parser keeps the literal as the cell and to_json gives the original back."""

import json
from typing import TypedDict

import pytest

import quorvil

# (first cell, second cell, the record's line as written)
RECORDS = [
    ("line\nfeed", "carriage\rreturn", r'"line\nfeed"|"carriage\rreturn"'),
    ("crlf\r\nend", "a|b", r'"crlf\r\nend"|"a\u007cb"'),
    ('say "hi"|now', "C:\\dir|x", r'"say \"hi\"\u007cnow"|"C:\\dir\u007cx"'),
    ("_", " ", r'"_"|" "'),
    ("\t\u00a0", "\u3000", '"\\t\u00a0"|"\u3000"'),
    ("[x", "[x", '"[x"|[x'),
    (" \u2003[x", "y", '" \u2003[x"|y'),
    ("café|日本", "naïve\n", r'"café\u007c日本"|"naïve\n"'),
    # Cells are trimmed on reading: white space at either end needs a literal.
    ("Maggie Becerril ", " x\u00a0", '"Maggie Becerril "|" x\u00a0"'),
    ("plain", "x_y", "plain|x_y"),
]

SCHEMA = {"Schema": {"id": 0, "label": "Note", "fields": [
    {"name": "a", "field_type": "Str"}, {"name": "b", "field_type": "Str"}]}}
OUTPUTS = [{"name": "a", "param_type": "Str", "required": False},
           {"name": "b", "param_type": "Str", "required": False}]


def both_faces(cface, function, argument):
    ours = getattr(quorvil, function)(argument)
    theirs = getattr(cface, function)(argument)
    assert ours == theirs
    return ours


@pytest.mark.parametrize("first, second, line", RECORDS)
def test_every_cell_reads_back_through_to_json_on_both_faces(cface, first, second, line):
    data = {"Data": {"schema_label": "Note", "records": [[first, second]]}}
    text = both_faces(cface, "serialize", SCHEMA) + both_faces(cface, "serialize", data)
    assert text.endswith("[DATA]\n" + line + "\n")
    # parse keeps the cell as written; to_json reads it back.
    assert quorvil.parse(text)[1] == cface.parse(text)[1]
    assert both_faces(cface, "to_json", text) == {"Note": [{"a": first, "b": second}]}

    result = {"Result": {"output_schema": OUTPUTS, "records": [[first, second]], "status": "Success",
                         "error_message": None}}
    text = both_faces(cface, "serialize", result)
    assert f"]\n{line}\n[STATUS:str]\n" in text
    assert both_faces(cface, "to_json", text)["result"]["data"] == [{"a": first, "b": second}]


def test_parse_gives_the_literal_as_the_cell():
    data = {"Data": {"schema_label": None, "records": [["a|b", "_"]]}}
    assert quorvil.parse(quorvil.serialize(data)) == [
        {"Data": {"schema_label": None, "records": [['"a\\u007cb"', '"_"']]}}]


def test_argument_values_description_and_error_message(cface):
    call = {"Call": {"function_name": "post", "arguments": [("body", "Hi,\r\nsee you"), ("q", "a|b")]}}
    text = both_faces(cface, "serialize", call)
    # A value is the rest of its line: a "|" stays, a line break makes a literal.
    assert text == '[CALL]\n[post]\nbody:"Hi,\\r\\nsee you"\nq:a|b\n'
    assert quorvil.parse(text)[0]["Call"]["arguments"] == [("body", '"Hi,\\r\\nsee you"'), ("q", "a|b")]

    functions = {"Functions": {"functions": [{"name": "f", "description": "Adds one.\n\n    Returns more.\n",
                                              "inputs": [], "outputs": []}]}}
    assert "DESC[Adds one. Returns more.]\n" in both_faces(cface, "serialize", functions)
    result = {"Result": {"output_schema": [], "records": [], "status": "Error",
                         "error_message": "Timeout\r\n  after 3 tries "}}
    assert both_faces(cface, "serialize", result).endswith("[ERROR:str]\nTimeout after 3 tries\n")


ISSUE_TEXT = "Steps:\n1. run `a | b`\n2. see\r\nthe error"


def test_from_json_writes_values_with_line_feeds_and_bars_as_literals(cface):
    document = {"issues": [{"title": "Pipes | break", "body": ISSUE_TEXT, "labels": "_"},
                           {"title": "[WIP] fix", "body": " ", "labels": "bug"}]}
    text = both_faces(cface, "from_json", document)
    assert text.endswith('[DATA]\n1|"Steps:\\n1. run `a \\u007c b`\\n2. see\\r\\nthe error"|"_"|"Pipes \\u007c break"\n'
                         '2|" "|bug|[WIP] fix\n\n')
    assert len(quorvil.parse(text)) == len(cface.parse(text)) == 2
    issues = both_faces(cface, "to_json", text)["issues"]
    assert [(i["title"], i["body"], i["labels"]) for i in issues] == [
        ("Pipes | break", ISSUE_TEXT, "_"), ("[WIP] fix", " ", "bug")]


def test_from_json_of_results_and_calls(cface):
    document = {"result": {"status": "ERROR", "error": "partial:\nsee log",
                           "data": [{"a": [1, 2], "b": "x|y"}, {"a": "[", "b": "\n"}]}}
    text = both_faces(cface, "from_json", document)
    assert text.startswith('[RESULT]\n[a:str|b:str]\n"[1,2]"|"x\\u007cy"\n"["|"\\n"\n')
    assert "[ERROR:str]\npartial: see log\n" in text
    result = both_faces(cface, "to_json", text)["result"]
    # The list comes back as its JSON text, a string: a cell holds text.
    assert result["data"] == [{"a": "[1,2]", "b": "x|y"}, {"a": "[", "b": "\n"}]
    assert result["error"] == "partial: see log"

    call = {"call": {"function": "post", "arguments": {"body": "two\nlines", "q": "a|b"}}}
    text = both_faces(cface, "from_json", call)
    assert text == '[CALL]\n[post]\nbody:"two\\nlines"\nq:a|b\n\n'
    assert quorvil.parse(text)[0]["Call"]["arguments"] == [("body", '"two\\nlines"'), ("q", "a|b")]


class Reply(TypedDict):
    tags: list[str]
    text: str


@quorvil.tool
def reply(channel: str) -> Reply:
    """Posts a reply."""
    return {"tags": ["a", "b"], "text": "hi | all\nsee you"}


def test_serialize_result_writes_cells_as_literals():
    text = quorvil.serialize_result(reply, reply("dev"), "ERROR", "rate limited\nretry later")
    assert text == ('[RESULT]\n[tags:str|text:str]\n"[\\"a\\", \\"b\\"]"|"hi \\u007c all\\nsee you"\n'
                    "[STATUS:str]\nERROR\n[ERROR:str]\nrate limited retry later\n")
    result = quorvil.to_json(text)["result"]
    assert result["data"] == [{"tags": json.dumps(["a", "b"]), "text": "hi | all\nsee you"}]
    assert result["error"] == "rate limited retry later"
