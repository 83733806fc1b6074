"""quorvil_agent: a toolbox shows the agent its functions, checks and converts
the arguments of the agent's calls, runs them and answers with results."""

import asyncio
import ast
import dataclasses
import inspect
import json
import math
import os
import pathlib
import runpy
import subprocess
import sys
from typing import TypedDict

import pytest

import quorvil
import quorvil_agent
from quorvil_agent import CallError, Toolbox

ROOT = pathlib.Path(__file__).resolve().parents[2]
# A real search response of the GitHub REST API (tests/data/realworld/ATTRIBUTION.md).
SEARCH = json.loads((ROOT / "tests/data/realworld/github/octokit-fixtures_search-issues.response-body.json")
                    .read_text(encoding="utf-8"))


class Author(TypedDict):
    login: str


class Issue(TypedDict):
    number: int
    title: str
    state: str
    comments: int
    author: Author


def search_issues(query: str, state: str = "open", limit: int = 10) -> list[Issue]:
    """Issues whose title or body holds the query."""
    found = [item for item in SEARCH["items"] if item["state"] == state
             and (query.lower() in item["title"].lower() or query.lower() in (item["body"] or "").lower())]
    return [{"number": item["number"], "title": item["title"], "state": item["state"],
             "comments": item["comments"], "author": {"login": item["user"]["login"]}}
            for item in found[:limit]]


@dataclasses.dataclass
class Forecast:
    city: str
    high_c: float
    rain: bool


def get_forecast(city: str, days: int = 1) -> Forecast:
    """Tomorrow's weather in a city."""
    if city == "Atlantis":
        raise LookupError(f"no forecast for {city}")
    return Forecast(city=city, high_c=4.5 + days, rain=True)


def probe(i: int = 0, f: float = 0.0, s: str = "", a: object = None) -> dict:
    """Gives back what it was called with."""
    return {"i": i, "f": f, "s": s, "a": a}


def test_the_module_sits_beside_quorvil_and_adds_nothing_to_it():
    assert pathlib.Path(quorvil_agent.__file__).parent.parent == pathlib.Path(quorvil.__file__).parent
    assert quorvil.__all__ == ["parse", "serialize", "to_json", "from_json", "tool", "serialize_result"]
    assert sorted(quorvil_agent.__all__) == ["CallError", "Toolbox", "read_calls"]
    assert issubclass(CallError, ValueError)


INF = float("inf")


@pytest.mark.parametrize("name, text, expected", [
    ("i", "42", 42),
    ("i", "  -7 ", -7),
    ("i", "+5", 5),
    ("i", "007", 7),
    ("i", "9223372036854775807", 9223372036854775807),
    ("i", "-9223372036854775808", -9223372036854775808),
    ("f", "2", 2.0),
    ("f", " .5", 0.5),
    ("f", "1e3", 1000.0),
    ("f", "-12.25", -12.25),
    ("f", "inf", INF),
    ("f", "-Infinity", -INF),
    ("f", "1e400", INF),
    ("s", "  Oslo ", "Oslo"),
    ("s", "42", "42"),
    ("s", "null", "null"),
    ("s", '"two\\nlines | one \\"quote\\""', 'two\nlines | one "quote"'),
    ("s", '"unclosed', '"unclosed'),
    ("a", '{"city": "Oslo", "days": [1, 2.5], "tags": {"q": "x|y"}}',
     {"city": "Oslo", "days": [1, 2.5], "tags": {"q": "x|y"}}),
    ("a", " null ", None),
    ("a", "true", True),
    ("a", "12", 12),
    ("a", "-0", -0.0),
    ("a", '"quoted"', "quoted"),
    ("a", "plain text, no JSON", "plain text, no JSON"),
    ("a", "[1, 2", "[1, 2"),
    ("a", "_", "_"),
    ("a", "a|b", "a|b"),
    ("a", '"a\\|b"', '"a\\|b"'),  # no JSON: "\|" is no escape
])
def test_arguments_are_read_by_the_inputs_types(name, text, expected):
    box = Toolbox([probe])
    function, kwargs = box.bind(f"[CALL]\n[probe]\n{name}:{text}\n")
    assert function is probe
    assert kwargs == {name: expected}
    assert type(kwargs[name]) is type(expected)
    if isinstance(expected, float):
        assert math.copysign(1, kwargs[name]) == math.copysign(1, expected)


def test_not_a_number_and_values_of_several_lines():
    box = Toolbox([probe])
    _, kwargs = box.bind("[CALL]\n[probe]\nf:NaN\n")
    assert math.isnan(kwargs["f"])
    # A Call message built by the application may hold line breaks anywhere.
    message = {"Call": {"function_name": "probe", "arguments": [
        ("a", '[1,\n 2]'), ("s", "first\nsecond"), ("i", "1\n2")]}}
    with pytest.raises(CallError) as raised:
        box.bind(message)
    assert raised.value.problems == ["Argument 'i' is not an int: '1\n2'"]
    _, kwargs = box.bind({"Call": {"function_name": "probe", "arguments": [("a", "[1,\n 2]"), ("s", "x\ny")]}})
    assert kwargs == {"s": "x\ny", "a": [1, 2]}


def test_a_value_the_library_writes_as_a_literal_comes_back():
    # An argument value holding a line break is written as a JSON string literal.
    values = [("s", "two\nlines | one \"quote\""), ("a", "a\nb")]
    text = quorvil.serialize({"Call": {"function_name": "probe", "arguments": values}})
    assert '\ns:"two\\nlines' in text
    assert Toolbox([probe]).bind(text)[1] == dict(values)


def test_arguments_come_in_definition_order_and_only_when_given():
    box = Toolbox([probe])
    assert box.bind("[CALL]\n[probe]\na:1\ni:2\n")[1] == {"i": 2, "a": 1}
    assert list(box.bind("[CALL]\n[probe]\na:1\ni:2\n")[1]) == ["i", "a"]
    assert box.bind("[CALL]\n[probe]\n")[1] == {}


def book(room: int, nights: int, guest: str, rate: float = 0.0, note: str = "") -> str:
    """Books a room."""
    return f"{guest} in {room}"


def test_every_problem_of_a_call_is_reported_at_once():
    box = Toolbox([book])
    reply = ("[CALL]\n[book]\nroom:12b\nrate:cheap\nroom:3\nprice:90\nnights:9223372036854775808\n"
             "price:80\nrate:\n")
    problems = [
        "Argument 'room' is not an int: '12b'",
        "Argument 'rate' is not a float: 'cheap'",
        "Argument 'room' is given more than once",
        "Unknown argument 'price'",
        "Argument 'nights' is not an int: '9223372036854775808'",
        "Argument 'price' is given more than once",
        "Argument 'rate' is given more than once",
        "Missing required argument 'guest'",
    ]
    with pytest.raises(CallError) as raised:
        box.bind(reply)
    assert raised.value.problems == problems
    assert str(raised.value) == "; ".join(problems)
    # run answers the same problems to the agent instead.
    assert box.run(reply) == quorvil.serialize_result(book, [], status="ERROR", error="; ".join(problems))


def test_bind_takes_exactly_one_call():
    box = Toolbox([book])
    for text, count in (("no call here", 0), ("[CALL]\n[book]\n\n[CALL]\n[book]\n", 2)):
        with pytest.raises(CallError, match=f"^Expected one call, found {count}$"):
            box.bind(text)
    with pytest.raises(TypeError):
        box.bind(quorvil.parse("[SCHEMA:A]\nx:int\n")[0])


def test_an_unknown_function_is_named_with_the_known_ones():
    box = Toolbox([search_issues, book, get_forecast])
    message = "Unknown function 'get_weather' (known: search_issues, book, get_forecast)"
    reply = "[CALL]\n[get_weather]\ncity:Oslo\nunits:metric\n"
    with pytest.raises(CallError) as raised:
        box.bind(reply)
    assert raised.value.problems == [message]
    assert box.run(reply) == f"[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\n{message}\n"
    (result,) = quorvil.parse(box.run(reply))
    assert result == {"Result": {"output_schema": [], "records": [], "status": "Error",
                                 "error_message": message}}


def test_positional_only_parameters_are_passed_by_position():
    received = []

    def power(base: float, exponent: int = 2, /, modulus: int = 0) -> float:
        received.append((base, exponent, modulus))
        return base ** exponent % modulus if modulus else base ** exponent

    def pad(width: int = 8, fill: str = " ", /) -> str:
        received.append((width, fill))
        return fill * width

    box = Toolbox([power, pad])
    reply = ("[CALL]\n[power]\nbase:3\nmodulus:5\n\n[CALL]\n[power]\nexponent:3\nbase:2\n\n"
             "[CALL]\n[pad]\nfill:*\n")
    assert box.run(reply) == "\n".join([quorvil.serialize_result(power, 4.0),
                                        quorvil.serialize_result(power, 8.0),
                                        quorvil.serialize_result(pad, "********")])
    # A gap before a given positional-only argument is filled by its default.
    assert received == [(3.0, 2, 5), (2.0, 3, 0), (8, "*")]


def test_star_args_and_star_kwargs_are_spread():
    def total(*amounts, **labels) -> str:
        return f"{sum(amounts)} {labels}"

    box = Toolbox([total])
    assert box.run('[CALL]\n[total]\namounts:[1, 2.5]\nlabels:{"unit": "EUR"}\n') == \
        quorvil.serialize_result(total, "3.5 {'unit': 'EUR'}")


FENCED_REPLY = """I'll look both up.

```quorvil
[CALL]
[search_issues]
query: pop
limit: 5
```
And the weather, since you asked:
  ```
[CALL]
[get_forecast]
city:Oslo
days:2
```

[CALL]
[get_forecast]
city: Atlantis

Let me know if you need more.
"""


def test_several_calls_in_a_fenced_reply_with_prose_around_them():
    calls = quorvil_agent.read_calls(FENCED_REPLY)
    assert [c["Call"]["function_name"] for c in calls] == ["search_issues", "get_forecast", "get_forecast"]
    box = Toolbox([search_issues, get_forecast], errors="result")
    issues = search_issues("pop", limit=5)
    assert issues and issues[0]["author"] == {"login": SEARCH["items"][0]["user"]["login"]}
    assert box.run(FENCED_REPLY) == "\n".join([
        quorvil.serialize_result(search_issues, issues),
        quorvil.serialize_result(get_forecast, Forecast("Oslo", 6.5, True)),
        quorvil.serialize_result(get_forecast, [], status="ERROR",
                                 error="LookupError: no forecast for Atlantis"),
    ])


def test_a_reply_without_calls_gives_nothing_and_a_malformed_one_raises():
    box = Toolbox([get_forecast])
    assert box.run("It is sunny today, no call needed.\n[SCHEMA:A]\nx:int\n") == ""
    with pytest.raises(ValueError, match="^Malformed line: Expected KEY:VALUE, found: Thanks!$"):
        box.run("[CALL]\n[get_forecast]\ncity:Oslo\nThanks!\n")
    with pytest.raises(TypeError):
        quorvil_agent.read_calls(b"[CALL]\n[get_forecast]\n")


def test_a_failing_function_raises_or_answers_by_the_errors_mode():
    reply = "[CALL]\n[get_forecast]\ncity:Atlantis\n"
    with pytest.raises(LookupError, match="^no forecast for Atlantis$"):
        Toolbox([get_forecast]).run(reply)
    with pytest.raises(LookupError):
        Toolbox([get_forecast], errors="raise").run(reply)
    assert Toolbox([get_forecast], errors="result").run(reply) == quorvil.serialize_result(
        get_forecast, [], status="ERROR", error="LookupError: no forecast for Atlantis")
    with pytest.raises(ValueError, match="^errors must be 'raise' or 'result', not 'ignore'$"):
        Toolbox([get_forecast], errors="ignore")


def test_a_data_class_result_is_laid_out_as_serialize_result_does():
    box = Toolbox([get_forecast])
    assert box.run("[CALL]\n[get_forecast]\ncity:Oslo\n") == \
        quorvil.serialize_result(get_forecast, Forecast("Oslo", 5.5, True))


def test_coroutine_functions_need_run_async():
    ran = []

    def note(text: str) -> str:
        ran.append(text)
        return text

    async def fetch_forecast(city: str) -> Forecast:
        await asyncio.sleep(0)
        if city == "Atlantis":
            raise LookupError(city)
        return Forecast(city, 3.0, False)

    box = Toolbox([note, fetch_forecast], errors="result")
    reply = ("[CALL]\n[note]\ntext:first\n\n[CALL]\n[fetch_forecast]\ncity:Bergen\n\n"
             "[CALL]\n[fetch_forecast]\ncity:Atlantis\n")
    with pytest.raises(TypeError, match="^use run_async$"):
        box.run(reply)
    assert ran == [], "a call ran before the coroutine function was refused"
    assert asyncio.run(box.run_async(reply)) == "\n".join([
        quorvil.serialize_result(note, "first"),
        quorvil.serialize_result(fetch_forecast, Forecast("Bergen", 3.0, False)),
        quorvil.serialize_result(fetch_forecast, [], status="ERROR", error="LookupError: Atlantis"),
    ])
    # Without a call to it, a coroutine function in the box does not stop run.
    assert box.run("[CALL]\n[note]\ntext:x\n") == quorvil.serialize_result(note, "x")


class Station(TypedDict):
    name: str
    altitude: int


class Reading(TypedDict):
    temp_c: float
    station: Station


class Route(TypedDict):
    start: Station
    end: Station


def current_reading(city: str) -> Reading:
    """The latest reading near a city."""
    return {"temp_c": 4.5, "station": {"name": city, "altitude": 75}}


def route(start: str, end: str, max_km: float = 50.0) -> Route:
    """A route between two stations."""
    return {"start": {"name": start, "altitude": 1}, "end": {"name": end, "altitude": 2}}


def test_definitions_hold_each_schema_once_and_one_functions_block():
    box = Toolbox([current_reading, route, book])
    schema = "[SCHEMA:Station]\nID:int|name:str|altitude:int\n\n"
    assert quorvil.tool(route).__quorvil__.startswith(schema * 2)
    assert quorvil.tool(current_reading).__quorvil__.startswith(schema)
    assert box.definitions == schema + (
        "[FUNCTIONS]\n"
        "[current_reading]\nDESC[The latest reading near a city.]\nIN[city:str*]\n"
        "OUT[temp_c:float*|station:@Station.ID*]\n\n"
        "[route]\nDESC[A route between two stations.]\nIN[start:str*|end:str*|max_km:float]\n"
        "OUT[start:@Station.ID*|end:@Station.ID*]\n\n"
        "[book]\nDESC[Books a room.]\nIN[room:int*|nights:int*|guest:str*|rate:float|note:str]\n"
        "OUT[result:str*]\n\n")
    messages = quorvil.parse(box.definitions)
    assert [next(iter(m)) for m in messages] == ["Schema", "Functions"]
    assert box.run("[CALL]\n[route]\nstart:Blindern\nend: Tryvann\n") == \
        quorvil.serialize_result(route, route("Blindern", "Tryvann"))


def test_functions_are_described_once_and_names_are_unique():
    def lookup(key: str) -> str:
        return key

    assert not hasattr(lookup, "__quorvil__")
    Toolbox([lookup])
    described = lookup.__quorvil__
    assert described == quorvil.tool(lookup).__quorvil__
    with pytest.raises(ValueError, match="^Two functions are defined with the name 'lookup'$"):
        Toolbox([lookup, lookup])
    with pytest.raises(TypeError):
        Toolbox([42])


STUB = pathlib.Path(quorvil_agent.__file__).with_name("__init__.pyi")


def _stub_functions(body):
    return {node.name: node for node in body if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef))}


def _parameters(arguments):
    positional = arguments.posonlyargs + arguments.args
    defaults = [inspect.Parameter.empty] * (len(positional) - len(arguments.defaults)) + [
        ast.literal_eval(d) for d in arguments.defaults]
    kw_defaults = [inspect.Parameter.empty if d is None else ast.literal_eval(d) for d in arguments.kw_defaults]
    return ([(a.arg, d) for a, d in zip(positional, defaults)]
            + [(a.arg, d) for a, d in zip(arguments.kwonlyargs, kw_defaults)])


def test_stub_describes_the_module_as_it_is():
    tree = ast.parse(STUB.read_text(encoding="utf-8"))
    (exported,) = [n for n in tree.body if isinstance(n, ast.Assign) and n.targets[0].id == "__all__"]
    assert ast.literal_eval(exported.value) == quorvil_agent.__all__
    assert (STUB.parent / "py.typed").is_file()
    classes = {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}
    checked = {"read_calls": (_stub_functions(tree.body)["read_calls"], quorvil_agent.read_calls)}
    for cls in (Toolbox, CallError):
        for name, node in _stub_functions(classes[cls.__name__].body).items():
            checked[f"{cls.__name__}.{name}"] = (node, getattr(cls, name))
    assert set(checked) == {"read_calls", "CallError.__init__", "Toolbox.__init__", "Toolbox.definitions",
                            "Toolbox.bind", "Toolbox.run", "Toolbox.run_async"}
    for name, (node, runtime) in checked.items():
        if isinstance(runtime, property):
            runtime = runtime.fget
        declared = [(p.name, p.default) for p in inspect.signature(runtime).parameters.values()]
        assert _parameters(node.args) == declared, name
        assert isinstance(node, ast.AsyncFunctionDef) == inspect.iscoroutinefunction(runtime), name
        assert node.returns is not None, name


def test_the_example_loop_runs_until_the_agent_answers():
    example = ROOT / "examples" / "agent_loop.py"
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(quorvil_agent.__file__)))
    run = subprocess.run([sys.executable, str(example)], env=env, capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""
    loop = runpy.run_path(str(example))
    forecast, flights = loop["get_forecast"], loop["find_flights"]
    # Each text to the agent is printed with a line feed after it.
    answers = [a.split("\n== from the agent\n")[0] for a in run.stdout.split("== to the agent\n")[1:]]
    assert answers == [
        quorvil_agent.Toolbox([forecast, flights]).definitions,
        quorvil.serialize_result(forecast, [], status="ERROR",
                                 error="Argument 'days_ahead' is not an int: 'tomorrow'") + "\n"
        + quorvil.serialize_result(flights, [loop["FLIGHTS"][0], loop["FLIGHTS"][2]]),
        quorvil.serialize_result(forecast, loop["Forecast"]("Oslo", 6.0, "cloudy")),
    ]
    assert run.stdout.endswith("== from the agent\n" + loop["SCRIPT"][-1] + "\n")
