"""The README's "When a call fails" tables hold: each row's call, made on the
module, raises the exception and text the row gives (or returns what it
says), and each row's C call gives null or the result the row names."""

import ast
import datetime
import re

import pytest

import quorvil
from test_readme import README

SECTION = re.search(r"^### When a call fails\n(.*?)^## ", README, re.M | re.S)[1]


def _cells(line):
    # A `|` inside a cell is written `\|`.
    return [cell.strip().replace(r"\|", "|") for cell in re.split(r"(?<!\\)\|", line.strip())[1:-1]]


def _code_spans(cell):
    spans = []
    for ticks, content in re.findall(r"(`+)(.+?)\1(?!`)", cell):
        if len(content) > 2 and content[0] == content[-1] == " ":
            content = content[1:-1]
        spans.append(content)
    return spans


ROWS = [_cells(line) for line in SECTION.splitlines() if line.startswith("| `")]
C_ROWS = [row for row in ROWS if len(row) == 3 and row[2] != "—"]


def test_every_function_has_its_rows():
    called = {_code_spans(row[0])[0].split("(")[0] for row in ROWS}
    assert called == set(quorvil.__all__)
    assert {_code_spans(row[2])[0].split("(")[0] for row in C_ROWS} == {
        "quorvil_parse", "quorvil_to_json", "quorvil_serialize", "quorvil_from_json"}


@quorvil.tool
def get_weather(city: str, units: str = "metric") -> float:
    """Current temperature in a city."""
    return 21.5


def _python_namespace():
    names = {name: getattr(quorvil, name) for name in quorvil.__all__}
    names.update(datetime=datetime, get_weather=get_weather)
    return names


@pytest.mark.parametrize("row", ROWS, ids=[row[0] for row in ROWS])
def test_module_fails_as_the_row_says(row):
    call = _code_spans(row[0])[0]
    outcome = row[1]
    if outcome.startswith("nothing: returns"):
        expected = ast.literal_eval(_code_spans(outcome)[0])
        assert eval(call, _python_namespace()) == expected  # noqa: S307 - the README's own calls
        return
    name = re.match(r"\w+", outcome)[0]
    (text,) = _code_spans(outcome)
    with pytest.raises(BaseException) as raised:
        eval(call, _python_namespace())  # noqa: S307
    assert type(raised.value).__name__ == name
    assert str(raised.value) == text


@pytest.mark.parametrize("row", C_ROWS, ids=[row[0] for row in C_ROWS])
def test_c_face_fails_as_the_row_says(row, cface):
    call, *shown = _code_spans(row[2])
    found = re.fullmatch(r"(quorvil_\w+)\((.*)\)", call)
    # Lone surrogates kept: "\ud800" stands for bytes that are not UTF-8.
    result = cface.call(found[1], ast.literal_eval(found[2]).encode("utf-8", "surrogatepass"))
    if row[2].endswith(": null") or ": null (" in row[2]:
        assert result is None
    elif shown[-1].startswith(("'", '"')):
        assert result == ast.literal_eval(shown[-1])
    else:
        assert result is not None and shown[-1] in result
