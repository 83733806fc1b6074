"""quorvil.serialize_result: return values as schema, data and result blocks."""

import dataclasses
import decimal
import enum
import json
import pathlib
import sys
import typing
import uuid

import pytest

import quorvil
from loop_check import assert_flat


class Address:
    city: str
    zip: str


class User:
    name: str
    age: int
    address: Address


class Node:
    value: int
    next: Node


class Pair:
    left: Pair
    right: Pair


@quorvil.tool
def get_user(user_id: int, verbose: bool = False) -> User:
    "Fetch a user."


@quorvil.tool
def get_node() -> Node:
    pass


@quorvil.tool
def get_pair() -> Pair:
    pass


@quorvil.tool
def no_outputs():
    pass


def with_text(text):
    """An object carrying a hand-written stored text."""

    class Func:
        pass

    func = Func()
    func.__quorvil__ = text
    return func


def outputs(line):
    return with_text(f"[FUNCTIONS]\n[f]\nDESC[]\nIN[]\nOUT[{line}]\n")


def result(header, *rows, status="SUCCESS", error=None):
    text = "[RESULT]\n[" + header + "]\n" + "".join(row + "\n" for row in rows)
    text += "[STATUS:str]\n" + status + "\n[ERROR:str]\n"
    return text if error is None else text + error + "\n"


USER_HEADER = "name:str|age:int|address:@Address.ID"
ANN = {"name": "Ann", "age": 30, "address": {"city": "Oslo", "zip": "0150"}}


def test_worked_example():
    assert quorvil.serialize_result(get_user, ANN) == (
        "[SCHEMA:Address]\n"
        "ID:int|city:str|zip:str\n"
        "[DATA]\n"
        "1|Oslo|0150\n"
        "\n"
        "[RESULT]\n"
        "[name:str|age:int|address:@Address.ID]\n"
        "Ann|30|1\n"
        "[STATUS:str]\n"
        "SUCCESS\n"
        "[ERROR:str]\n"
    )


def test_worked_example_with_data_classes():
    assert quorvil.serialize_result(get_user, ANN_RECORD) == (
        "[SCHEMA:Address]\nID:int|city:str|zip:str\n[DATA]\n1|Oslo|0150\n\n"
        + result(USER_HEADER, "Ann|30|1")
    )


def test_list_gives_ids_per_row():
    bo = {"name": "Bo", "age": 41, "address": {"city": "Rome", "zip": "00100"}}
    assert quorvil.serialize_result(get_user, [ANN, bo]) == (
        "[SCHEMA:Address]\nID:int|city:str|zip:str\n[DATA]\n1|Oslo|0150\n2|Rome|00100\n\n"
        + result(USER_HEADER, "Ann|30|1", "Bo|41|2")
    )


class Text:
    def __str__(self):
        return "custom text"


class DictSub(dict):
    pass


class ListSub(list):
    pass


@dataclasses.dataclass
class Point:
    x: int
    y: int


@pytest.mark.parametrize(
    "value, cell",
    [
        (True, "True"),
        (1.5, "1.5"),
        (-7, "-7"),
        ("", "_"),
        ("héllo ✓", "héllo ✓"),
        (None, "None"),
        ({"a": 1, "b": [1, 2]}, '{"a": 1, "b": [1, 2]}'),
        # A list's JSON text opens the row: written as a string literal.
        ([1, "x", None], r'"[1, \"x\", null]"'),
        (DictSub(k="v"), '{"k": "v"}'),
        (ListSub([1]), '"[1]"'),
        ((1, 2), "(1, 2)"),
        ({1}, "{1}"),
        (Text(), "custom text"),
        (Point(1, 2), "Point(x=1, y=2)"),
        ({"é": "✓"}, '{"\\u00e9": "\\u2713"}'),
    ],
)
def test_plain_cell(value, cell):
    assert quorvil.serialize_result(outputs("v:str|w:int"), {"v": value}) == result(
        "v:str|w:int", cell + "|_"
    )


@pytest.mark.parametrize(
    "value, row",
    [
        # A missing key is empty; None as the whole value is a row of empties.
        ({}, "_|_|_"),
        (None, "_|_|_"),
        ({"c": 1, "zzz": 2}, "_|_|1"),
        # Values that are not dicts fill the first column, as str() does.
        (Point(1, 2), "Point(x=1, y=2)|_|_"),
        (("x", "y"), "('x', 'y')|_|_"),
        ("text", "text|_|_"),
        (5, "5|_|_"),
        (DictSub(a=1, b=2), "1|2|_"),
    ],
)
def test_row_layout(value, row):
    func = outputs("a:int|b:str|c:any")
    assert quorvil.serialize_result(func, value) == result("a:int|b:str|c:any", row)


@dataclasses.dataclass
class AddressRecord:
    city: str
    zip: str


@dataclasses.dataclass
class UserRecord:
    name: str
    age: int
    address: object


class Customer(UserRecord):
    """Annotates nothing itself: the names come from its base class."""


@dataclasses.dataclass
class Employee(UserRecord):
    team: str = "ops"


class PlainUser:
    """Annotated attributes, set only when given."""

    name: str
    age: int
    address: Address

    def __init__(self, **attributes):
        for name, value in attributes.items():
            setattr(self, name, value)


class NameOnly:
    """Annotates one of the columns; the others are read as attributes too."""

    name: str

    def __init__(self):
        self.name = "Ann"
        self.age = 30

    @property
    def address(self):
        return {"city": "Oslo", "zip": "0150"}


class SlotUser:
    __slots__ = ("name", "age", "address")
    name: str
    age: int
    address: object


class UserTuple(typing.NamedTuple):
    name: str
    age: int
    address: object


class Unresolved:
    """An annotation naming nothing defined: its name still counts."""

    name: UndefinedType  # noqa: F821  (never evaluated to a value)


def slot_user(**attributes):
    user = SlotUser()
    for name, value in attributes.items():
        setattr(user, name, value)
    return user


OSLO = AddressRecord("Oslo", "0150")
ANN_RECORD = UserRecord("Ann", 30, OSLO)


@pytest.mark.parametrize(
    "value, same_as",
    [
        (ANN_RECORD, ANN),
        (Customer("Ann", 30, OSLO), ANN),
        (Employee("Ann", 30, OSLO, team="dev"), ANN),
        (PlainUser(name="Ann", age=30, address=OSLO), ANN),
        (PlainUser(name="Ann"), {"name": "Ann"}),
        (PlainUser(), {}),
        (NameOnly(), ANN),
        (slot_user(name="Ann", address=None), {"name": "Ann", "address": None}),
        (UserTuple("Ann", 30, OSLO), ANN),
        (Unresolved(), {}),
        # Dicts and annotated instances nest in each other.
        ({"name": "Ann", "age": 30, "address": OSLO}, ANN),
        (UserRecord("Ann", 30, {"city": "Oslo", "zip": "0150"}), ANN),
        ([ANN_RECORD, None, PlainUser(age=41)], [ANN, None, {"age": 41}]),
    ],
)
def test_annotated_instances_are_laid_out_by_their_attributes(value, same_as):
    assert quorvil.serialize_result(get_user, value) == quorvil.serialize_result(get_user, same_as)


def test_annotated_instances_nest_through_reference_columns():
    @dataclasses.dataclass
    class Link:
        value: int
        next: object

    chain = Link(1, Link(2, Link(3, None)))
    as_dicts = {"value": 1, "next": {"value": 2, "next": {"value": 3, "next": None}}}
    text = quorvil.serialize_result(get_node, chain)
    assert text == quorvil.serialize_result(get_node, as_dicts)
    assert quorvil.parse(text)[1]["Data"]["records"] == [
        ["3", "", ""], ["2", "3", "3"], ["1", "2", "2"]
    ]


class Color(enum.Enum):
    RED = 1


@pytest.mark.parametrize(
    "value, cell",
    [
        (pathlib.PurePosixPath("/srv/data"), "/srv/data"),
        (Color.RED, "Color.RED"),
        (decimal.Decimal("1.50"), "1.50"),
        (uuid.UUID(int=1), "00000000-0000-0000-0000-000000000001"),
        # Annotated, but naming none of the columns.
        (Point(1, 2), "Point(x=1, y=2)"),
        (AddressRecord("Oslo", "0150"), "AddressRecord(city='Oslo', zip='0150')"),
    ],
)
def test_value_classes_keep_their_str(value, cell):
    func = outputs("a:any|b:any|nested:@A.ID")
    func.__quorvil__ = "[SCHEMA:A]\nID:int|p:any|q:any\n" + func.__quorvil__
    header = "a:any|b:any|nested:@A.ID"
    assert quorvil.serialize_result(func, value) == result(header, cell + "|_|_")
    # In a reference column the value fills the nested row's first column.
    assert quorvil.serialize_result(func, {"nested": value}) == (
        "[SCHEMA:A]\nID:int|p:any|q:any\n[DATA]\n1|" + cell + "|_\n\n"
        + result(header, "_|_|1")
    )


def test_annotations_are_read_afresh_in_every_call():
    class Changing:
        a: int

    value = Changing()
    value.a = 1
    func = outputs("a:any|b:any")
    assert quorvil.serialize_result(func, value) == result("a:any|b:any", "1|_")
    Changing.__annotations__ = {"z": int}
    assert quorvil.serialize_result(func, value).startswith("[RESULT]\n[a:any|b:any]\n<")
    Changing.__annotations__ = {"b": int}
    assert quorvil.serialize_result(func, value) == result("a:any|b:any", "1|_")


class PropertyRaises:
    a: int

    @property
    def a(self):
        raise RuntimeError("from the property")


class PropertyMissing:
    a: int
    b: int

    @property
    def a(self):
        raise AttributeError("computed later")

    b = 2


class AnnotationRaises:
    a: 1 / 0


def test_attribute_reading():
    # AttributeError means absent, as for an attribute never set.
    func = outputs("a:any|b:any")
    assert quorvil.serialize_result(func, PropertyMissing()) == result("a:any|b:any", "_|2")
    # Every other error of the getter, or of evaluating an annotation, passes through.
    with pytest.raises(RuntimeError, match="^from the property$"):
        quorvil.serialize_result(func, PropertyRaises())
    with pytest.raises(ZeroDivisionError):
        quorvil.serialize_result(func, AnnotationRaises())


def test_list_subclass_is_a_list_of_rows_and_tuple_is_one_value():
    func = outputs("a:any")
    assert quorvil.serialize_result(func, ListSub([{"a": 1}, {"a": 2}])) == result("a:any", "1", "2")
    assert quorvil.serialize_result(func, ({"a": 1},)) == result("a:any", "({'a': 1},)")
    assert quorvil.serialize_result(func, []) == result("a:any")


def test_dict_subclass_lookup_never_calls_its_methods():
    class Strict(dict):
        def __getitem__(self, key):
            raise AssertionError("__getitem__ called")

        def __missing__(self, key):
            raise AssertionError("__missing__ called")

        def get(self, key, default=None):
            raise AssertionError("get called")

    assert quorvil.serialize_result(outputs("a:int|b:int"), Strict(a=1)) == result("a:int|b:int", "1|_")


def test_none_in_reference_column_still_makes_a_row():
    assert quorvil.serialize_result(get_user, {"name": "Ann", "address": None}) == (
        "[SCHEMA:Address]\nID:int|city:str|zip:str\n[DATA]\n1|_|_\n\n"
        + result(USER_HEADER, "Ann|_|1")
    )


def test_missing_reference_key_makes_no_row():
    assert quorvil.serialize_result(get_user, {"name": "Ann"}) == result(USER_HEADER, "Ann|_|_")


class Track(typing.TypedDict):
    title: str
    seconds: int


class Playlist(typing.TypedDict):
    tracks: list[Track]
    name: str


@dataclasses.dataclass
class LineItem:
    sku: str
    quantity: int


@dataclasses.dataclass
class Order:
    number: int
    items: list[LineItem]
    ship_to: AddressRecord


@dataclasses.dataclass
class Song:
    title: str
    seconds: int


@quorvil.tool
def get_playlists(user: str) -> list[Playlist]:
    "Playlists of a user."


@quorvil.tool
def get_order(number: int) -> Order:
    "One order."


TRACK_SCHEMA = "[SCHEMA:Track]\nID:int|title:str|seconds:int\n"
PLAYLIST_HEADER = "tracks:@Track.ID|name:str"


def test_list_of_records_gives_a_row_per_element_and_an_array_of_ids():
    order = Order(7, [LineItem("pen", 2), LineItem("ink", 1)], OSLO)
    text = quorvil.serialize_result(get_order, order)
    assert text == (
        "[SCHEMA:LineItem]\nID:int|sku:str|quantity:int\n[DATA]\n1|pen|2\n2|ink|1\n\n"
        "[SCHEMA:AddressRecord]\nID:int|city:str|zip:str\n[DATA]\n1|Oslo|0150\n\n"
        + result("number:int|items:@LineItem.ID|ship_to:@AddressRecord.ID", "7|[1,2]|1")
    )
    row = quorvil.to_json(text)["result"]["data"][0]
    assert [item["ID"] if isinstance(item, dict) else item for item in row["items"]] == [1, 2]


@pytest.mark.parametrize(
    "tracks, rows, cell",
    [
        # Each element is laid out as a value in the column is: a dict by
        # its keys, an annotated instance by its attributes, None as empty
        # cells, anything else into the first column; a list element is one
        # value too, not a list of records.
        ([{"title": "Intro", "seconds": 61}, Song("Rain", 240), None, "Outro", [1, 2]],
         ["1|Intro|61", "2|Rain|240", "3|_|_", "4|Outro|_", "5|[1, 2]|_"], "[1,2,3,4,5]"),
        (ListSub([{"title": "Intro"}]), ["1|Intro|_"], "[1]"),
        ([], [], "[]"),
    ],
)
def test_list_in_reference_column_elements(tracks, rows, cell):
    func = outputs("name:str|tracks:@Track.ID")
    func.__quorvil__ = TRACK_SCHEMA + func.__quorvil__
    data = TRACK_SCHEMA + "[DATA]\n" + "".join(row + "\n" for row in rows) + "\n" if rows else ""
    assert quorvil.serialize_result(func, {"name": "Mix", "tracks": tracks}) == data + result(
        "name:str|tracks:@Track.ID", "Mix|" + cell
    )


def test_list_of_records_in_the_first_column_numbers_across_rows():
    playlists = [
        {"name": "Morning", "tracks": [{"title": "Sun", "seconds": 200}, {"title": "Tea", "seconds": 95}]},
        {"name": "Empty", "tracks": []},
        {"name": "Night", "tracks": [{"title": "Moon", "seconds": 310}]},
    ]
    text = quorvil.serialize_result(get_playlists, playlists)
    assert text.startswith(TRACK_SCHEMA + "[DATA]\n1|Sun|200\n2|Tea|95\n3|Moon|310\n\n[RESULT]\n")
    # The first cell of each row is the array of the row's track IDs,
    # written as a string literal so that the line is not read as a header.
    assert quorvil.parse(text)[2]["Result"]["records"] == [
        ['"[1,2]"', "Morning"], ['"[]"', "Empty"], ['"[3]"', "Night"]
    ]


def test_labels_in_the_order_they_first_received_a_row():
    func = with_text(
        "[SCHEMA:C]\nID:int|v:int\n"
        "[SCHEMA:A]\nID:int|c:@C.ID\n"
        "[SCHEMA:B]\nID:int|v:int\n"
        "[FUNCTIONS]\n[f]\nDESC[]\nIN[]\nOUT[b:@B.ID|a:@A.ID]\n"
    )
    # B's row completes first, then C's (inside A), then A's.
    value = [{"b": {"v": 1}, "a": {"c": {"v": 2}}}, {"a": {"c": {"v": 3}}}]
    assert quorvil.serialize_result(func, value) == (
        "[SCHEMA:B]\nID:int|v:int\n[DATA]\n1|1\n\n"
        "[SCHEMA:C]\nID:int|v:int\n[DATA]\n1|2\n2|3\n\n"
        "[SCHEMA:A]\nID:int|c:@C.ID\n[DATA]\n1|1\n2|2\n\n"
        + result("b:@B.ID|a:@A.ID", "1|1", "_|2")
    )


def test_same_label_nested_rows_come_before_their_container():
    value = {"value": 1, "next": {"value": 2, "next": {"value": 3, "next": None}}}
    # IDs are handed out outside in, rows completed inside out.
    assert quorvil.serialize_result(get_node, value) == (
        "[SCHEMA:Node]\nID:int|value:int|next:@Node.ID\n[DATA]\n3|_|_\n2|3|3\n1|2|2\n\n"
        + result("value:int|next:@Node.ID", "1|1")
    )


def test_first_schema_with_the_label_is_used():
    func = with_text(
        "[SCHEMA:A]\nID:int|x:int\n[SCHEMA:A]\nID:int|y:int|z:int\n"
        "[FUNCTIONS]\n[f]\nDESC[]\nIN[]\nOUT[a:@A.nothing]\n"
    )
    assert quorvil.serialize_result(func, {"a": {"x": 5, "y": 6}}) == (
        "[SCHEMA:A]\nID:int|x:int\n[DATA]\n1|5\n\n" + result("a:@A.nothing", "1")
    )


def test_outputs_come_from_the_last_functions_block_with_a_function():
    func = with_text(
        "[FUNCTIONS]\n[f]\nDESC[]\nIN[]\nOUT[a:int]\n\n[g]\nDESC[]\nIN[]\nOUT[g:int]\n"
        "[DATA]\n1\n"
        "[FUNCTIONS]\n[h]\nDESC[]\nIN[]\nOUT[b:int|c:int]\n"
        "[FUNCTIONS]\n"
        "[CALL]\n[h]\nx:1\n"
    )
    assert quorvil.serialize_result(func, {"a": 1, "b": 2, "c": 3}) == result("b:int|c:int", "2|3")


@pytest.mark.parametrize(
    "status, written",
    [
        (None, "SUCCESS"),
        ("ERROR", "ERROR"),
        ("error", "ERROR"),
        ("Error", "ERROR"),
        ("eRRoR", "ERROR"),
        ("SUCCESS", "SUCCESS"),
        ("success", "SUCCESS"),
        ("", "SUCCESS"),
        ("ERROR ", "SUCCESS"),
        (" error", "SUCCESS"),
        ("ERRORS", "SUCCESS"),
        ("ERRO", "SUCCESS"),
        ("failed", "SUCCESS"),
        # Only ASCII letters fold: full-width letters are another word.
        ("\uff25\uff32\uff32\uff2f\uff32", "SUCCESS"),
    ],
)
def test_status_error_in_any_ascii_case_marks_failure(status, written):
    text = quorvil.serialize_result(no_outputs, None, status)
    assert text == "[RESULT]\n[]\n\n[STATUS:str]\n" + written + "\n[ERROR:str]\n"
    assert quorvil.parse(text)[0]["Result"]["status"] == written.title()


@pytest.mark.parametrize(
    "status, error, tail",
    [
        ("ERROR", "City not found", "ERROR\n[ERROR:str]\nCity not found\n"),
        ("SUCCESS", "still written", "SUCCESS\n[ERROR:str]\nstill written\n"),
        (None, "", "SUCCESS\n[ERROR:str]\n\n"),
    ],
)
def test_status_and_error(status, error, tail):
    text = quorvil.serialize_result(no_outputs, None, status, error)
    assert text == "[RESULT]\n[]\n\n[STATUS:str]\n" + tail
    assert quorvil.serialize_result(no_outputs, None, error=error, status=status) == text


class Empty:
    pass


@quorvil.tool
def returns_dict(city: str) -> dict:
    "Raw weather data."


@quorvil.tool
def returns_any(city: str) -> typing.Any:
    pass


@quorvil.tool
def returns_empty() -> Empty:
    pass


@quorvil.tool
def not_annotated(city):
    pass


WEATHER = {"temp": 21.5, "city": "Oslo"}


@pytest.mark.parametrize("func", [returns_dict, returns_any, not_annotated, returns_empty, with_text("")])
@pytest.mark.parametrize(
    "value, rows",
    [
        # A dict is the one value of the column "result", unless it names it.
        (WEATHER, ['{"temp": 21.5, "city": "Oslo"}']),
        ({"result": 5, "extra": 1}, ["5"]),
        ([WEATHER, {"result": [1]}, None, 3], ['{"temp": 21.5, "city": "Oslo"}', '"[1]"', "_", "3"]),
        (DictSub(a=1), ['{"a": 1}']),
        ({}, ["{}"]),
        ("text", ["text"]),
    ],
)
def test_a_return_value_always_has_a_column(func, value, rows):
    assert quorvil.serialize_result(func, value) == result("result:any", *rows)


@pytest.mark.parametrize("func", [not_annotated, returns_empty, with_text("")])
def test_none_and_the_empty_list_fill_no_column(func):
    assert quorvil.serialize_result(func, None) == result("", "")
    assert quorvil.serialize_result(func, []) == result("")
    assert quorvil.serialize_result(func, ListSub()) == result("")


def test_dict_lookup_of_the_result_column():
    # Only the top level: a nested dict is a value like any other.
    func = outputs("result:any")
    assert quorvil.serialize_result(func, {"result": {"result": 1}}) == result(
        "result:any", '{"result": 1}'
    )
    # Another single column, or a "result" beside others, lays a dict out by its keys.
    assert quorvil.serialize_result(outputs("value:any"), WEATHER) == result("value:any", "_")
    assert quorvil.serialize_result(outputs("result:any|b:any"), WEATHER) == result(
        "result:any|b:any", "_|_"
    )
    with pytest.raises(RuntimeError, match="^from __eq__$"):
        quorvil.serialize_result(func, {ResultEqRaises(): 1})


def test_a_reference_column_result_takes_the_dict_as_its_record():
    func = with_text(
        "[SCHEMA:A]\nID:int|temp:float\n[FUNCTIONS]\n[f]\nDESC[]\nIN[]\nOUT[result:@A.ID]\n"
    )
    assert quorvil.serialize_result(func, WEATHER) == (
        "[SCHEMA:A]\nID:int|temp:float\n[DATA]\n1|21.5\n\n" + result("result:@A.ID", "1")
    )


def test_a_nested_row_without_value_columns_drops_the_value():
    class Bare:
        pass

    class Holder:
        bare: Bare

    @quorvil.tool
    def f() -> Holder:
        pass

    assert quorvil.serialize_result(f, {"bare": "dropped"}) == (
        "[SCHEMA:Bare]\nID:int\n[DATA]\n1\n\n" + result("bare:@Bare.ID", "1")
    )


def test_same_value_twice_gives_the_same_text():
    assert quorvil.serialize_result(get_user, [ANN, ANN]) == quorvil.serialize_result(
        get_user, [ANN, ANN]
    )


def test_output_reads_back_through_parse():
    text = quorvil.serialize_result(get_user, [ANN, None], "ERROR", "partial")
    messages = quorvil.parse(text)
    assert [next(iter(m)) for m in messages] == ["Schema", "Data", "Result"]
    assert messages[1]["Data"]["records"] == [["1", "Oslo", "0150"]]
    assert messages[2]["Result"]["records"] == [["Ann", "30", "1"], ["", "", ""]]
    assert messages[2]["Result"]["status"] == "Error"
    assert messages[2]["Result"]["error_message"] == "partial"


def self_containing():
    node = {"value": 1}
    node["next"] = node
    return node


def nested_chain(depth):
    value = None
    for i in range(depth):
        value = {"value": i, "next": value}
    return value


def test_nesting_bound():
    # A chain of 100 nodes nests its last None 100 levels deep.
    text = quorvil.serialize_result(get_node, {"value": 0, "next": nested_chain(99)})
    assert len(quorvil.parse(text)[1]["Data"]["records"]) == 100
    message = r"^Nested value too deep: more than 100 levels$"
    with pytest.raises(ValueError, match=message):
        quorvil.serialize_result(get_node, {"value": 0, "next": nested_chain(100)})
    with pytest.raises(ValueError, match=message):
        quorvil.serialize_result(get_node, self_containing())
    # A list of records nests no deeper than its elements do.
    node = {"value": 1}
    node["next"] = [None, node]
    with pytest.raises(ValueError, match=message):
        quorvil.serialize_result(get_node, node)


def test_row_count_bound():
    # Laid out row by row, a shared sub-object of depth d gives 2**d rows.
    shared = None
    for _ in range(10):
        shared = {"left": shared, "right": shared}
    text = quorvil.serialize_result(get_pair, shared)
    assert len(quorvil.parse(text)[1]["Data"]["records"]) == 2**11 - 2
    for _ in range(30):
        shared = {"left": shared, "right": shared}
    with pytest.raises(ValueError, match=r"^Too many nested rows: more than 1000000$"):
        quorvil.serialize_result(get_pair, shared)


def wide(count):
    return "|".join(f"c{i}:any" for i in range(count))


def test_cell_bound():
    # Every cell counts, empty ones and those of the top-level rows too.
    func = outputs(wide(1000))
    text = quorvil.serialize_result(func, [None] * 4000)
    assert text.count("\n_|") == 4000
    with pytest.raises(ValueError, match=r"^Too many cells: more than 4000000$"):
        quorvil.serialize_result(func, [None] * 4001)
    # Each element of a list of records makes its row of cells.
    func = with_text(f"[SCHEMA:W]\nID:int|{wide(999)}\n[FUNCTIONS]\n[f]\nDESC[]\nIN[]\nOUT[w:@W.ID]\n")
    text = quorvil.serialize_result(func, {"w": [None] * 3999})
    assert text.count("|_\n") == 3999
    with pytest.raises(ValueError, match=r"^Too many cells: more than 4000000$"):
        quorvil.serialize_result(func, {"w": [None] * 4000})


class CountedReads:
    """Annotates a reference column; every column read is counted and gives
    None, which makes a nested row of empty cells."""

    a0: None
    reads = 0

    def __getattr__(self, name):
        CountedReads.reads += 1
        return None


def test_cell_bound_stops_shared_sub_objects_early():
    # Three levels of w reference columns, every top column holding the
    # same object: w**3 cells (10**9 for w = 1000) in only w + w**2 rows.
    w = 1000
    func = with_text(
        "[SCHEMA:B]\nID:int|" + "|".join(f"b{i}:str" for i in range(w)) + "\n"
        "[SCHEMA:A]\nID:int|" + "|".join(f"a{i}:@B.ID" for i in range(w)) + "\n"
        "[FUNCTIONS]\n[f]\nDESC[]\nIN[]\nOUT[" + "|".join(f"c{i}:@A.ID" for i in range(w)) + "]\n"
    )
    shared = CountedReads()
    CountedReads.reads = 0
    refs = sys.getrefcount(shared), sys.getrefcount(CountedReads)
    with pytest.raises(ValueError, match=r"^Too many cells: more than 4000000$"):
        quorvil.serialize_result(func, {f"c{i}": shared for i in range(w)})
    assert (sys.getrefcount(shared), sys.getrefcount(CountedReads)) == refs
    # Each read makes a row of w + 1 cells: the bound stops the walk after
    # about 4,000 of the million reads.
    assert 0 < CountedReads.reads <= 4_000_000 // (w + 1) + 1


class StrRaises:
    def __str__(self):
        raise KeyError("from __str__")


class EqRaises:
    def __hash__(self):
        return hash("a")

    def __eq__(self, other):
        raise RuntimeError("from __eq__")


class ResultEqRaises(EqRaises):
    def __hash__(self):
        return hash("result")


@pytest.mark.parametrize(
    "func, value, status, error, exception, message",
    [
        (no_outputs, 1, 1, None, TypeError,
         "argument 'status': 'int' object cannot be converted to 'PyString'"),
        (no_outputs, 1, None, b"x", TypeError,
         "argument 'error': 'bytes' object cannot be converted to 'PyString'"),
        (no_outputs, 1, 1, b"x", TypeError,
         "argument 'status': 'int' object cannot be converted to 'PyString'"),
        (object(), 1, None, None, AttributeError, "'object' object has no attribute '__quorvil__'"),
        (with_text(b"[FUNCTIONS]"), 1, None, None, TypeError,
         "'bytes' object cannot be converted to 'PyString'"),
        (with_text("[SCHEMA:A]\nid:date\n"), 1, None, None, ValueError, "Unknown type: date"),
        # A hand-written line break inside DESC is still malformed.
        (with_text("[FUNCTIONS]\n[f]\nDESC[Add one.\nMore.]\nIN[]\nOUT[]\n"), 1, None, None,
         ValueError, "Malformed line: Expected DESC, found: DESC[Add one."),
        (outputs("a:@Missing.ID"), {"a": 1}, None, None, ValueError, "Schema Missing not found"),
        (outputs("a:@Missing.ID"), [{}, 5], None, None, ValueError, "Schema Missing not found"),
        (outputs("a:any"), {"a": {"s": {1}}}, None, None, TypeError,
         "Object of type set is not JSON serializable"),
        (outputs("a:any"), {"a": [float("nan"), StrRaises()]}, None, None, TypeError,
         "Object of type StrRaises is not JSON serializable"),
        (outputs("a:any"), StrRaises(), None, None, KeyError, "'from __str__'"),
        (outputs("a:str"), {EqRaises(): 1}, None, None, RuntimeError, "from __eq__"),
        (outputs("a:str"), {"a": "\ud800"}, None, None, UnicodeEncodeError, "surrogates not allowed"),
    ],
)
def test_errors(func, value, status, error, exception, message):
    with pytest.raises(exception) as raised:
        quorvil.serialize_result(func, value, status, error)
    assert type(raised.value) is exception
    assert message in str(raised.value)


def test_stored_text_with_unicode_error_passes_through():
    with pytest.raises(UnicodeEncodeError):
        quorvil.serialize_result(with_text("[SCHEMA:\ud800]\nid:int\n"), None)


def test_json_is_imported_for_every_cell(monkeypatch):
    calls = []

    def dumps(value):
        calls.append(value)
        return "dumped"

    monkeypatch.setattr(json, "dumps", dumps)
    assert quorvil.serialize_result(outputs("a:any|b:any"), {"a": [1], "b": {}}) == result(
        "a:any|b:any", "dumped|dumped"
    )
    assert calls == [[1], {}]
    monkeypatch.setattr(json, "dumps", lambda value: b"bytes")
    with pytest.raises(TypeError, match=r"^'bytes' object cannot be converted to 'PyString'$"):
        quorvil.serialize_result(outputs("a:any"), {"a": []})
    monkeypatch.setitem(sys.modules, "json", None)
    with pytest.raises(ImportError):
        quorvil.serialize_result(outputs("a:any"), {"a": 1})
    # No cell is made, so json is not needed.
    assert quorvil.serialize_result(outputs("a:any"), {}) == result("a:any", "_")


def test_binding():
    with pytest.raises(
        TypeError,
        match=r"^serialize_result\(\) missing 2 required positional arguments: 'func' and 'value'$",
    ):
        quorvil.serialize_result()
    with pytest.raises(
        TypeError,
        match=r"^serialize_result\(\) takes from 2 to 4 positional arguments but 5 were given$",
    ):
        quorvil.serialize_result(get_user, None, None, None, None)
    assert quorvil.serialize_result(value=None, func=no_outputs) == result("", "")


def test_calls_leave_nothing_behind():
    values = [ANN, {"name": "Bo", "address": None}, None, 7]
    node = nested_chain(20)
    bad_json = {"name": {"s": {1}}}
    missing = outputs("a:@Missing.ID")
    records = [ANN_RECORD, PlainUser(name="Bo"), UserTuple("Cy", 5, None)]
    one_column = outputs("a:any")
    order = Order(7, [LineItem("pen", 2), None, {"sku": "ink"}], OSLO)
    weather = [WEATHER, {"result": 1}]
    result_eq = {ResultEqRaises(): 1}
    raising = PropertyRaises()
    not_evaluable = AnnotationRaises()

    def failing(error, *args):
        def call():
            with pytest.raises(error):
                quorvil.serialize_result(*args)

        return call

    for call, keep_alive, count in [
        (lambda: quorvil.serialize_result(get_user, values, "ERROR", "x"), (get_user, ANN), 20000),
        (lambda: quorvil.serialize_result(get_node, node), (node,), 5000),
        (lambda: quorvil.serialize_result(get_user, records),
         (records, UserRecord, AddressRecord, PlainUser, UserTuple), 20000),
        (failing(RuntimeError, one_column, raising), (raising, PropertyRaises), 10000),
        (failing(ZeroDivisionError, one_column, not_evaluable), (AnnotationRaises,), 10000),
        (failing(TypeError, get_user, bad_json), (bad_json,), 10000),
        (lambda: quorvil.serialize_result(get_order, order), (order, Order, LineItem), 20000),
        (lambda: quorvil.serialize_result(returns_dict, weather), (weather, WEATHER), 20000),
        (lambda: quorvil.serialize_result(not_annotated, 5), (not_annotated,), 20000),
        (failing(RuntimeError, returns_dict, result_eq), (result_eq,), 10000),
        (failing(ValueError, missing, {"a": ANN}), (missing, ANN), 10000),
        (failing(ValueError, get_node, self_containing()), (get_node,), 5000),
        (failing(TypeError, get_user, ANN, 1), (ANN,), 10000),
        (failing(AttributeError, object(), ANN), (ANN,), 10000),
    ]:
        assert_flat(call, count, keep_alive)
