"""Calls the type checker must judge as the module does: test_stubs.py runs
mypy --strict over this file (it is never executed). A right call carries an
assert_type of what it gives; a wrong call carries "type: ignore" with the
error it must raise, so a wrong call the stubs let through leaves an unused
ignore, which --strict reports."""

from dataclasses import dataclass
from typing import Any, assert_type

import quorvil


@dataclass
class Reading:
    temp: float
    city: str


@quorvil.tool
def get_weather(city: str, units: str = "metric") -> Reading:
    """Current weather for a city."""
    return Reading(21.5, city)


# The described function keeps its exact signature and gains its description.
assert_type(get_weather("Paris"), Reading)
assert_type(get_weather(city="Paris", units="imperial"), Reading)
assert_type(get_weather.__quorvil__, str)
assert_type(get_weather.__name__, str)
get_weather(21.5)  # type: ignore[arg-type]
get_weather()  # type: ignore[call-arg]
get_weather("Paris", unit="metric")  # type: ignore[call-arg]
get_weather("Paris").wind  # type: ignore[attr-defined]
quorvil.tool(42)  # type: ignore[arg-type]


def plain(city: str) -> float:
    return 21.5


plain.__quorvil__  # type: ignore[attr-defined]


# serialize_result takes anything that carries a description, and only that.
class Offered:
    __quorvil__ = "[FUNCTIONS]\n[f]\nDESC[x]\nIN[]\nOUT[]\n"


assert_type(quorvil.serialize_result(get_weather, get_weather("Paris")), str)
assert_type(quorvil.serialize_result(Offered(), None, status="ERROR", error="down"), str)
quorvil.serialize_result(plain, 21.5)  # type: ignore[arg-type]
quorvil.serialize_result(len, 1)  # type: ignore[arg-type]
quorvil.serialize_result(get_weather, None, status=1)  # type: ignore[arg-type]
quorvil.serialize_result(get_weather, None, error=b"down")  # type: ignore[arg-type]
quorvil.serialize_result(get_weather)  # type: ignore[call-arg]


# The text functions: text is a str, a message one mapping, a document a
# mapping of Python objects rather than JSON text.
messages = quorvil.parse("[CALL]\n[get_weather]\ncity:Paris\n")
assert_type(messages, list[dict[str, Any]])
assert_type(quorvil.serialize(messages[0]), str)
assert_type(quorvil.to_json("[SCHEMA:U]\nid:int\n[DATA]\n7\n"), dict[str, Any])
assert_type(quorvil.from_json({"users": [{"name": "Ada", "tags": ("a", "b"), "score": None}]}), str)
quorvil.parse(b"[CALL]\n[get_weather]\n")  # type: ignore[arg-type]
quorvil.to_json(b"[SCHEMA:U]\nid:int\n")  # type: ignore[arg-type]
quorvil.serialize(messages)  # type: ignore[arg-type]
quorvil.serialize("[CALL]\n[get_weather]\n")  # type: ignore[arg-type]
quorvil.from_json('{"users": [{"name": "Ada"}]}')  # type: ignore[arg-type]
quorvil.from_json(b'{"users": [{"name": "Ada"}]}')  # type: ignore[arg-type]
quorvil.from_json({"users": [{"name": object()}]})  # type: ignore[dict-item]
quorvil.from_json({1: "Ada"})  # type: ignore[dict-item]

assert_type(quorvil.__version__, str)
quorvil.__version__ + 1  # type: ignore[operator]
