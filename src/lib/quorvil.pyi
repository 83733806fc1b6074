"""Text notation for typed messages between an application and a
language-model agent: parse and write it, convert it to and from a JSON
document, and describe Python functions and their results in it."""

from collections.abc import Callable, Mapping, Sequence, Set
from typing import Any, ParamSpec, Protocol, TypeAlias, TypeVar

__all__ = ["parse", "serialize", "to_json", "from_json", "tool", "serialize_result"]

# The project's version, as the wheel's metadata gives it.
__version__: str

# A JSON value as from_json reads it: dicts or other mappings with str keys,
# lists, tuples, sets or other sequences, and scalars (NaN and the
# infinities become null).
_JsonInput: TypeAlias = (
    None | bool | int | float | str
    | Mapping[str, _JsonInput] | Sequence[_JsonInput] | Set[_JsonInput]
)

_P = ParamSpec("_P")
_R = TypeVar("_R")
_R_co = TypeVar("_R_co", covariant=True)

class _Described(Protocol):
    """Anything that carries a description in the notation, as tool stores
    it: what serialize_result reads its layout from."""

    @property
    def __quorvil__(self) -> str: ...

class _Tool(Protocol[_P, _R_co]):
    """A function that tool described: called with the same parameters, it
    returns the same type, and it carries its description."""

    __quorvil__: str
    # tool reads the function's name for its description, so it has one.
    __name__: str
    def __call__(self, *args: _P.args, **kwargs: _P.kwargs) -> _R_co: ...

def parse(input: str) -> list[dict[str, Any]]:
    """Parses text in the notation into its messages, each a one-key dict
    naming its kind ("Schema", "Data", "Functions", "Call", "Result").
    Raises ValueError when the text does not parse."""

def serialize(input: Mapping[str, Any]) -> str:
    """Writes one message, shaped as parse returns it, as text in the
    notation. Raises ValueError when input is not exactly one message."""

def to_json(input: str) -> dict[str, Any]:
    """Parses text in the notation into its nested JSON document, as Python
    objects with keys in sorted order. Raises ValueError when the text does
    not parse."""

# The root is typed as a mapping: the function also takes any other JSON
# value there, but imports nothing from it (the result is ""), so a root of
# another kind, JSON text given as a str above all, is a mistake to report.
def from_json(input: Mapping[str, _JsonInput]) -> str:
    """Converts a JSON document, given as Python objects (not JSON text), to
    text in the notation, each message followed by a line feed. Raises
    ValueError for a value that is no JSON value."""

def tool(func: Callable[_P, _R]) -> _Tool[_P, _R]:
    """Describes func in the notation (name, docstring, parameters, return
    type and the classes it refers to) and stores the text as
    func.__quorvil__. A docstring of several lines is stored as one line:
    its lines trimmed, the empty ones left out, joined with spaces.
    Annotations written as text (postponed or quoted) are evaluated as
    typing.get_type_hints evaluates them. Returns func itself, so it works
    as a decorator."""

def serialize_result(
    func: _Described, value: object, status: str | None = None, error: str | None = None
) -> str:
    """Lays out value, a return value of func, as result blocks, nested
    objects as rows of their own schemas. Dicts give their keys' values,
    instances of classes that annotate the columns' names (data classes,
    say) their attributes; a list in a reference column gives a row per
    element and the array of their IDs. A value with no column to fill (a
    dict under the single output "result" that lacks that key, any value
    but None or [] when func has no outputs) fills the column "result".
    func is anything carrying the __quorvil__ text that tool stored; status
    "ERROR", in any letter case, marks a failure."""
