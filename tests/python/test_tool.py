"""quorvil.tool: function definitions built from Python callables."""

import dataclasses
import inspect
import re
import types
import typing

import pytest

import postponed_tools
import quorvil
from loop_check import assert_flat


class Address:
    city: str
    zip: str


class User:
    name: str
    age: int
    address: Address


class Empty:
    pass


class Node:
    value: int
    next: Node


class Left:
    right: Right


class Right:
    left: Left


@dataclasses.dataclass
class Point:
    x: float
    y: float


class Movie(typing.TypedDict):
    title: str
    year: int


ADDRESS_SCHEMA = "[SCHEMA:Address]\nID:int|city:str|zip:str\n\n"


def stored(func):
    assert quorvil.tool(func) is func
    return func.__quorvil__


def functions_block(name, desc, inputs, outputs):
    return f"[FUNCTIONS]\n[{name}]\nDESC[{desc}]\nIN[{inputs}]\nOUT[{outputs}]\n\n"


def returning(annotation):
    """A function named f with no parameters and the given return annotation."""

    def f():
        pass

    f.__annotations__ = {"return": annotation}
    return f


def taking(annotation):
    def f(p):
        pass

    f.__annotations__ = {"p": annotation}
    return f


def test_worked_example():
    def get_user(user_id: int, verbose: bool = False) -> User:
        "Fetch a user."

    assert stored(get_user) == (
        "[SCHEMA:Address]\n"
        "ID:int|city:str|zip:str\n"
        "\n"
        "[FUNCTIONS]\n"
        "[get_user]\n"
        "DESC[Fetch a user.]\n"
        "IN[user_id:int*|verbose:any]\n"
        "OUT[name:str*|age:int*|address:@Address.ID*]\n"
        "\n"
    )


@pytest.mark.parametrize(
    "annotation, schemas, outputs",
    [
        (User, ADDRESS_SCHEMA, "name:str*|age:int*|address:@Address.ID*"),
        (list[User], ADDRESS_SCHEMA, "name:str*|age:int*|address:@Address.ID*"),
        (int, "", "result:int*"),
        (str, "", "result:str*"),
        (float, "", "result:float*"),
        (bool, "", "result:any*"),
        (dict, "", "result:any*"),
        (list, "", "result:any*"),
        (list[int], "", "result:int*"),
        # The return hint loses one list level, process_type the next one.
        (list[list[float]], "", "result:float*"),
        (dict[str, int], "", "result:any*"),
        (int | None, "", "result:any*"),
        # get_type_hints turns None into NoneType, which has no annotations.
        (None, "", "result:any*"),
        (Empty, "", ""),
        (list[Empty], "", ""),
        (Point, "", "x:float*|y:float*"),
        (Movie, "", "title:str*|year:int*"),
        (list[Address], "", "city:str*|zip:str*"),
    ],
)
def test_return_annotation(annotation, schemas, outputs):
    assert stored(returning(annotation)) == schemas + functions_block(
        "f", "No description provided", "", outputs
    )


def test_no_return_annotation_gives_no_outputs():
    def f(a):
        pass

    assert stored(f).endswith("IN[a:any*]\nOUT[]\n\n")


@pytest.mark.parametrize(
    "annotation, text",
    [
        (int, "p:int*"),
        (str, "p:str*"),
        (float, "p:float*"),
        (bool, "p:any*"),
        (list[int], "p:any*"),
        (User, "p:any*"),
        (None, "p:any*"),
        # Text is evaluated first, in the function's globals.
        ("int", "p:int*"),
        ("list[int]", "p:any*"),
        ("User", "p:any*"),
        (types.SimpleNamespace(__name__="int"), "p:int*"),
        (types.SimpleNamespace(__name__="float"), "p:float*"),
    ],
)
def test_parameter_type_uses_the_name_only(annotation, text):
    assert f"IN[{text}]" in stored(taking(annotation))


def test_parameter_without_annotation_and_defaults():
    def f(a, *args, b=None, c: int = 0, **kwargs):
        pass

    assert "IN[a:any*|args:any*|b:any|c:int|kwargs:any*]" in stored(f)


class NameRaises:
    @property
    def __name__(self):
        raise RuntimeError("no name")


class NameIsInt:
    __name__ = 5


def test_annotation_name_that_cannot_be_read_gives_any():
    assert "IN[p:any*]" in stored(taking(NameRaises()))


def test_annotation_name_of_wrong_kind():
    f = taking(NameIsInt())
    with pytest.raises(TypeError, match=r"^'int' object cannot be converted to 'PyString'$"):
        quorvil.tool(f)
    assert not hasattr(f, "__quorvil__")


@pytest.mark.parametrize(
    "doc, desc",
    [(None, "No description provided"), ("", ""), ("Fetch. [x] ", "Fetch. [x] ")],
)
def test_description(doc, desc):
    def f():
        pass

    f.__doc__ = doc
    assert f"DESC[{desc}]\n" in stored(f)


GOOGLE_STYLE = """Fetch the weather for a city.

    Args:
        city: The city name.
        units: "metric" or "imperial".

    Returns:
        The forecast as [min, max].
    """

NUMPY_STYLE = """
    Add two numbers.

    Parameters
    ----------
    a : int
        The first number.
    """


@pytest.mark.parametrize(
    "doc, desc",
    [
        (
            GOOGLE_STYLE,
            'Fetch the weather for a city. Args: city: The city name. units: "metric" or '
            '"imperial". Returns: The forecast as [min, max].',
        ),
        (NUMPY_STYLE, "Add two numbers. Parameters ---------- a : int The first number."),
        ("Add one.\r\nMore.\r\n", "Add one. More."),
        ("Add one.\rMore.\n\rLast.", "Add one. More. Last."),
        # Lines of whitespace only, Unicode whitespace included, are left out;
        # inner runs of spaces stay.
        ("Top.\n \t \n\u3000\n\nEnd.  ", "Top. End."),
        ("\u00a0Lead,\u2003\n  inner  spaces  stay.\u202f", "Lead, inner  spaces  stay."),
        ("Ends in a break.\n", "Ends in a break."),
        (" \n\t\r\n", ""),
        # Without a line feed or carriage return nothing changes, whatever
        # other separators or padding the text holds.
        ("  Padded  as  written.  ", "  Padded  as  written.  "),
        ("Line\u2028separator,\u0085next line\tand tab",) * 2,
    ],
)
def test_description_is_one_line(doc, desc):
    def f(x: int) -> int:
        pass

    f.__doc__ = doc
    text = stored(f)
    assert f"[f]\nDESC[{desc}]\nIN[x:int*]\n" in text
    (functions,) = [m["Functions"] for m in quorvil.parse(text) if "Functions" in m]
    assert functions["functions"][0]["description"] == desc


def test_function_with_multi_line_docstring_serializes_its_results():
    @quorvil.tool
    def get_weather(city: str, units: str = "metric") -> float:
        """Fetch the weather for a city.

        Args:
            city: The city name.
        """
        return 21.5

    desc = "DESC[Fetch the weather for a city. Args: city: The city name.]"
    assert desc in get_weather.__quorvil__
    text = quorvil.serialize_result(get_weather, get_weather("Oslo"))
    assert text == "[RESULT]\n[result:float]\n21.5\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n"


class Callable:
    """A callable instance whose attributes the tests set freely."""

    def __call__(self, x: int) -> int:
        return x


def test_doc_that_cannot_be_read_gives_default():
    class DocRaises(Callable):
        __name__ = "doc_raises"

        @property
        def __doc__(self):
            raise RuntimeError("no doc")

    assert "DESC[No description provided]" in stored(DocRaises())


def test_doc_of_wrong_kind():
    obj = Callable()
    obj.__name__ = "f"
    obj.__doc__ = b"bytes"
    with pytest.raises(TypeError, match=r"^'bytes' object cannot be converted to 'PyString'$"):
        quorvil.tool(obj)


def test_callable_instance_takes_parameters_from_call_and_hints_from_itself():
    # inspect.signature looks at __call__; get_type_hints at the instance,
    # which annotates nothing, so there are no outputs.
    obj = Callable()
    obj.__name__ = "double"
    assert stored(obj) == functions_block("double", Callable.__doc__, "x:int*", "")


class WeirdSignature(inspect.Signature):
    """A signature whose parameters give items of any shape."""

    def __init__(self, items):
        super().__init__()
        self._items = items

    @property
    def parameters(self):
        items = self._items

        class Mapping:
            def items(self):
                return items

        return Mapping()


def with_signature(items):
    obj = Callable()
    obj.__name__ = "weird"
    obj.__signature__ = WeirdSignature(items)
    return obj


PARAM = inspect.Parameter("x", inspect.Parameter.POSITIONAL_OR_KEYWORD)


@pytest.mark.parametrize(
    "items, error, message",
    [
        ([["x", PARAM]], TypeError, "'list' object cannot be converted to 'PyTuple'"),
        ([(1, PARAM)], TypeError, "'int' object cannot be converted to 'PyString'"),
        ([("x", PARAM, 3)], ValueError, "expected tuple of length 2, but got tuple of length 3"),
        ([("x", object())], AttributeError, "'object' object has no attribute 'annotation'"),
    ],
)
def test_signature_items_of_wrong_kind(items, error, message):
    obj = with_signature(items)
    with pytest.raises(error, match="^" + re.escape(message) + "$"):
        quorvil.tool(obj)
    assert "__quorvil__" not in vars(obj)


def test_signature_items_are_read_through_the_mapping():
    obj = with_signature([("renamed", PARAM)])
    assert "IN[renamed:any*]" in stored(obj)


FORECAST_SCHEMAS = (
    "[SCHEMA:Coordinates]\nID:int|lat:float|lon:float\n\n"
    "[SCHEMA:Station]\nID:int|name:str|altitude:int|position:@Coordinates.ID\n\n"
)
COORDINATES_SCHEMA = "[SCHEMA:Coordinates]\nID:int|lat:float|lon:float\n\n"


@pytest.mark.parametrize(
    "func, text",
    [
        (postponed_tools.get_forecast, FORECAST_SCHEMAS + functions_block(
            "get_forecast", "Weather forecast for a city.",
            "city:str*|days:int|ratio:float|verbose:any",
            "city:str*|temp:float*|station:@Station.ID*|hourly:float*")),
        (postponed_tools.list_stations, COORDINATES_SCHEMA + functions_block(
            "list_stations", "Weather stations of a region.", "region:str*",
            "name:str*|altitude:int*|position:@Coordinates.ID*")),
        # Stop is a name of the class's own namespace.
        (postponed_tools.get_route, COORDINATES_SCHEMA * 2 + functions_block(
            "get_route", "A route between two places.", "start:str*|end:str*",
            "start:@Coordinates.ID*|end:@Coordinates.ID*")),
        # T is in scope, so list[T] evaluates.
        (postponed_tools.first, functions_block(
            "first", "The first item.", "items:any*", "result:any*")),
    ],
)
def test_postponed_annotations_are_evaluated(func, text):
    assert stored(func) == text


def test_postponed_annotations_serialize_results():
    text = quorvil.serialize_result(
        postponed_tools.get_forecast, postponed_tools.get_forecast("Oslo")
    )
    assert text == (
        "[SCHEMA:Coordinates]\nID:int|lat:float|lon:float\n[DATA]\n1|59.94|10.72\n\n"
        "[SCHEMA:Station]\nID:int|name:str|altitude:int|position:@Coordinates.ID\n[DATA]\n"
        "1|Blindern|94|1\n\n"
        "[RESULT]\n[city:str|temp:float|station:@Station.ID|hourly:float]\n"
        "Oslo|21.5|1|[20.0, 21.5]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n"
    )


def test_quoted_annotations_are_evaluated():
    class Quoted:
        home: "Address"
        homes: "list[Address]"
        count: "int"
        flag: "bool"

    assert stored(returning(Quoted)) == ADDRESS_SCHEMA * 2 + functions_block(
        "f", "No description provided", "", "home:@Address.ID*|homes:@Address.ID*|count:int*|flag:any*"
    )


@pytest.mark.parametrize(
    "func, name",
    [(postponed_tools.get_alert, "Authority"), (postponed_tools.convert, "UnitCode")],
)
def test_postponed_annotation_naming_nothing_raises_its_name_error(func, name):
    with pytest.raises(NameError, match=f"^name '{name}' is not defined$"):
        quorvil.tool(func)
    assert not hasattr(func, "__quorvil__")


@pytest.mark.parametrize(
    "make, error, message",
    [
        (lambda: __import__("functools").partial(print), AttributeError, "__name__"),
        (lambda: next, ValueError, "no signature found for builtin <built-in function next>"),
        (lambda: returning("Undefined"), NameError, "name 'Undefined' is not defined"),
        (lambda: types.SimpleNamespace(__name__="data"), TypeError, "is not a callable object"),
        # len has a signature and no hints but takes no attributes.
        (lambda: len, AttributeError, "__quorvil__"),
    ],
)
def test_errors_from_python_pass_through(make, error, message):
    obj = make()
    with pytest.raises(error) as raised:
        quorvil.tool(obj)
    assert type(raised.value) is error
    assert message in str(raised.value)
    assert "__quorvil__" not in getattr(obj, "__dict__", {})


def named(name):
    def f(x: int) -> int:
        pass

    f.__name__ = name
    return f


def with_fields(fields, name="Row"):
    return typing.TypedDict(name, fields)


class HoldsBadClass:
    inner: with_fields({"a": int}, name="[Inner]")


@pytest.mark.parametrize(
    "func, message",
    [
        (named("get\nweather"), "Function 'get\\nweather': name 'get\\nweather' would not read back: "
         "it holds a line break"),
        (named("get\r"), "Function 'get\\r': name 'get\\r' would not read back: it holds a line break"),
        (named("[get"), "Function '[get': name '[get' would not read back: it begins with \"[\""),
        (named("get]"), "Function 'get]': name 'get]' would not read back: it ends with \"]\""),
        (with_signature([("unit:code", PARAM)]),
         "Function 'weird': parameter 'unit:code' would not read back: it holds \":\""),
        (with_signature([("a|b", PARAM)]),
         "Function 'weird': parameter 'a|b' would not read back: it holds \"|\""),
        (with_signature([("a\nb", PARAM)]),
         "Function 'weird': parameter 'a\\nb' would not read back: it holds a line break"),
        # Output names come from the return class, field names from nested ones.
        (returning(with_fields({"x:int|y": int})),
         "Class 'Row': field 'x:int|y' would not read back: it holds \":\""),
        (returning(list[with_fields({"ok": int, "a|b": int})]),
         "Class 'Row': field 'a|b' would not read back: it holds \"|\""),
        (returning(with_fields({"inner": with_fields({"note\n": str}, name="Inner")})),
         "Class 'Inner': field 'note\\n' would not read back: it holds a line break"),
        (returning(HoldsBadClass),
         "Class '[Inner]': name '[Inner]' would not read back: it begins with \"[\""),
        (returning(with_fields({"inner": with_fields({}, name="In\nner")})),
         "Class 'In\\nner': name 'In\\nner' would not read back: it holds a line break"),
    ],
)
def test_names_that_would_not_read_back(func, message):
    with pytest.raises(ValueError) as raised:
        quorvil.tool(func)
    assert str(raised.value) == message
    assert "__quorvil__" not in vars(func)


def test_names_that_read_back_are_written_as_they_are():
    # Brackets and colons elsewhere in a name read back.
    inner = with_fields({"[x": int, "y]": str, "a.b": float}, name="In[n]er")
    text = stored(named("get[2]:weather"))
    assert "[get[2]:weather]\n" in text
    text = stored(returning(with_fields({"in": inner, "[q]": int})))
    messages = quorvil.parse(text)
    fields = [field["name"] for field in messages[0]["Schema"]["fields"]]
    assert (messages[0]["Schema"]["label"], fields) == ("In[n]er", ["ID", "[x", "y]", "a.b"])
    outputs = messages[1]["Functions"]["functions"][0]["outputs"]
    assert [output["name"] for output in outputs] == ["in", "[q]"]


def test_function_name_of_wrong_kind():
    obj = Callable()
    obj.__name__ = 42
    with pytest.raises(TypeError, match=r"^'int' object cannot be converted to 'PyString'$"):
        quorvil.tool(obj)


class AnnotationsList:
    pass


AnnotationsList.__annotations__ = ["a"]


class IntKey:
    pass


IntKey.__annotations__ = {1: int}


class BytesNameMeta(type):
    __name__ = property(lambda cls: b"meta")


BytesName = BytesNameMeta("BytesName", (), {"__annotations__": {"a": int}})


class HoldsAnnotationsList:
    a: AnnotationsList


class HoldsBytesName:
    m: BytesName


@pytest.mark.parametrize(
    "annotation, message",
    [
        (AnnotationsList, "'list' object cannot be converted to 'PyDict'"),
        (HoldsAnnotationsList, "'list' object cannot be converted to 'PyDict'"),
        (IntKey, "'int' object cannot be converted to 'PyString'"),
        (list[IntKey], "'int' object cannot be converted to 'PyString'"),
        (HoldsBytesName, "'bytes' object cannot be converted to 'PyString'"),
    ],
)
def test_class_annotations_of_wrong_kind(annotation, message):
    with pytest.raises(TypeError, match=f"^{message}$"):
        quorvil.tool(returning(annotation))


def test_get_args_of_wrong_kind(monkeypatch):
    monkeypatch.setattr(typing, "get_args", lambda annotation: [int])
    with pytest.raises(TypeError, match=r"^'list' object cannot be converted to 'PyTuple'$"):
        quorvil.tool(returning(list[int]))


def test_typing_is_imported_per_call(monkeypatch):
    # A replaced get_type_hints is seen by the next call: nothing is cached.
    monkeypatch.setattr(typing, "get_type_hints", lambda func: {"return": float})
    assert stored(returning(int)).endswith("OUT[result:float*]\n\n")


def test_annotations_that_cannot_be_evaluated_take_the_name_branch():
    class Broken:
        x: Undefined  # noqa: F821  (evaluated lazily, when read)

    class Holder:
        broken: Broken

    assert "OUT[broken:any*]" in stored(returning(Holder))


def test_field_types_and_nested_schemas_depth_first():
    class Team:
        title: str

    class Member:
        team: Team
        tags: list[str]
        score: float
        active: bool
        extra: dict

    class Report:
        lead: Member
        members: list[Member]
        note: "str"

    assert stored(returning(Report)) == (
        "[SCHEMA:Team]\nID:int|title:str\n\n"
        "[SCHEMA:Member]\nID:int|team:@Team.ID|tags:str|score:float|active:any|extra:any\n\n"
        "[SCHEMA:Team]\nID:int|title:str\n\n"
        "[SCHEMA:Member]\nID:int|team:@Team.ID|tags:str|score:float|active:any|extra:any\n\n"
        + functions_block(
            "f", "No description provided", "", "lead:@Member.ID*|members:@Member.ID*|note:str*"
        )
    )


def test_field_of_class_without_annotations_gives_id_only_schema():
    class Holder:
        empty: Empty

    assert stored(returning(Holder)).startswith("[SCHEMA:Empty]\nID:int\n\n")


def test_class_used_twice_gives_two_schemas():
    class Route:
        start: Address
        end: Address

    assert stored(returning(Route)) == ADDRESS_SCHEMA * 2 + functions_block(
        "f", "No description provided", "", "start:@Address.ID*|end:@Address.ID*"
    )


@pytest.mark.parametrize(
    "annotation, text",
    [
        (
            Node,
            "[SCHEMA:Node]\nID:int|value:int|next:@Node.ID\n\n"
            + functions_block("f", "No description provided", "", "value:int*|next:@Node.ID*"),
        ),
        (
            Left,
            "[SCHEMA:Left]\nID:int|right:@Right.ID\n\n"
            "[SCHEMA:Right]\nID:int|left:@Left.ID\n\n"
            + functions_block("f", "No description provided", "", "right:@Right.ID*"),
        ),
    ],
)
def test_self_referring_classes_end(annotation, text):
    assert stored(returning(annotation)) == text


def test_self_referring_field_expands_each_class_once_per_path():
    class Tree:
        label: str
        children: list[Tree]
        parent: Tree

    class Holder:
        tree: Tree

    assert stored(returning(Holder)).startswith(
        "[SCHEMA:Tree]\nID:int|label:str|children:@Tree.ID|parent:@Tree.ID\n\n[FUNCTIONS]"
    )


def chain(depth):
    """A class whose field type nests `depth` classes deep."""
    inner = type("C0", (), {"__annotations__": {"v": int}})
    for i in range(1, depth):
        inner = type(f"C{i}", (), {"__annotations__": {"v": inner}})
    return type("Top", (), {"__annotations__": {"top": inner}})


def test_class_nesting_bound():
    text = stored(returning(chain(64)))
    assert text.count("[SCHEMA:") == 64
    with pytest.raises(ValueError, match=r"^Class nesting too deep: more than 64 levels$"):
        quorvil.tool(returning(chain(65)))


def doubling(depth):
    """Each class has two fields of the next, so expansions double per level."""
    inner = type("D0", (), {"__annotations__": {"v": int}})
    for i in range(1, depth):
        inner = type(f"D{i}", (), {"__annotations__": {"a": inner, "b": inner}})
    return inner


def test_schema_count_bound():
    # 2**13 - 1 schemas fit, 2**14 - 1 do not.
    assert stored(returning(list[doubling(13)])).count("[SCHEMA:") == 2**13 - 2
    with pytest.raises(ValueError, match=r"^Too many schemas: more than 10000$"):
        quorvil.tool(returning(list[doubling(14)]))


def wide_paths(fields, paths, annotation=int):
    """A class of `fields` fields reached along paths × paths ways."""
    big = type("Big", (), {"__annotations__": {f"f{i}": annotation for i in range(fields)}})
    mid = type("Mid", (), {"__annotations__": {f"m{i}": big for i in range(paths)}})
    return type("Top", (), {"__annotations__": {f"t{i}": mid for i in range(paths)}})


def test_schema_field_bound():
    # One path: Mid (ID, m0) and Big (ID and its fields) are all the fields.
    text = stored(returning(wide_paths(99_997, 1)))
    assert text.count("[SCHEMA:") == 2
    assert len(quorvil.parse(text)[0]["Schema"]["fields"]) == 99_998
    with pytest.raises(ValueError, match=r"^Too many schema fields: more than 100000$"):
        quorvil.tool(returning(wide_paths(99_998, 1)))


class CountedAnnotation:
    """An annotation that counts how often tool looks at it."""

    reads = 0

    def __getattr__(self, name):
        if name == "__annotations__":
            CountedAnnotation.reads += 1
        raise AttributeError(name)


def test_schema_field_bound_stops_before_copying_a_class_again():
    # 2,000 fields along 100 × 100 paths are 20 million field copies; the
    # bound is met after about 50 copies of the class, and no field is
    # looked at past it.
    CountedAnnotation.reads = 0
    f = returning(wide_paths(2000, 100, CountedAnnotation()))
    with pytest.raises(ValueError, match=r"^Too many schema fields: more than 100000$"):
        quorvil.tool(f)
    assert 0 < CountedAnnotation.reads < 100_000
    assert not hasattr(f, "__quorvil__")


def test_tool_keeps_the_function_working():
    @quorvil.tool
    def add(a: int, b: int = 1) -> int:
        "Add."
        return a + b

    assert add(2) == 3
    assert add.__name__ == "add"
    assert "[add]\nDESC[Add.]\nIN[a:int*|b:int]\nOUT[result:int*]\n" in add.__quorvil__


def test_binding():
    with pytest.raises(TypeError, match=r"^tool\(\) missing 1 required positional argument: 'func'$"):
        quorvil.tool()
    f = returning(int)
    assert quorvil.tool(func=f) is f


def test_calls_leave_nothing_behind():
    def get_user(user_id: int, verbose: bool = False) -> User:
        "Fetch a user."

    def documented():
        """Fetch.

        Args:
            none.
        """

    unknown = returning("Undefined")
    postponed = postponed_tools.get_forecast
    postponed_error = postponed_tools.get_alert
    broken_name = named("a\nb")
    broken_field = returning(with_fields({"inner": with_fields({"a|b": int}, name="Inner")}))
    wrong_name = taking(NameIsInt())
    cycle = returning(Left)

    def failing(func, error):
        def call():
            with pytest.raises(error):
                quorvil.tool(func)

        return call

    for call, keep_alive, count in [
        (lambda: quorvil.tool(get_user), (get_user, User, Address), 20000),
        (lambda: quorvil.tool(cycle), (cycle, Left, Right), 5000),
        (lambda: quorvil.tool(documented), (documented,), 20000),
        (failing(unknown, NameError), (unknown,), 5000),
        (lambda: quorvil.tool(postponed), (postponed, postponed_tools.Station), 5000),
        (failing(postponed_error, NameError), (postponed_error, postponed_tools.Alert), 5000),
        (failing(broken_name, ValueError), (broken_name,), 5000),
        (failing(broken_field, ValueError), (broken_field,), 5000),
        (failing(wrong_name, TypeError), (wrong_name,), 5000),
        (failing(len, AttributeError), (len,), 5000),
    ]:
        assert_flat(call, count, keep_alive)
