"""to_json and from_json: the JSON document as Python objects, both ways."""

import array
import collections
import collections.abc
import json
import math
import os
import pathlib
import re
import subprocess
import sys
from typing import TypedDict

import pytest

import quorvil

DATA = pathlib.Path(__file__).resolve().parents[1] / "data" / "realworld"


def typed(value):
    """The value with every type spelled out, so that 1 == 1.0 == True no
    longer holds and dict key order counts."""
    if isinstance(value, dict):
        return ("dict", [(k, typed(v)) for k, v in value.items()])
    if isinstance(value, list):
        return ("list", [typed(v) for v in value])
    return (type(value).__name__, value)


NESTED_TEXT = (
    "[SCHEMA:Team]\nid:int|name:str\n[DATA]\n7|Core\n"
    "[SCHEMA:User]\nid:int|name:str|team:@Team.id|score:float|tags:any|note:str\n"
    "[DATA]\n1|Ada|7|2.0|[1,{\"b\":true,\"A\":null}]|_\n2|Bo|8|-1.5|{}|x\n"
    "[CALL]\n[get]\ncity:Paris\nn:3\n"
    "[RESULT]\n[t:float|n:int]\n21.5|18446744073709551615\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n"
)


@pytest.mark.parametrize(
    "text",
    [
        "",
        "[SCHEMA:User]\nid:int|name:str\n[DATA]\n1|Ada\n",
        NESTED_TEXT,
        "[FUNCTIONS]\n[get]\nDESC[d]\nIN[city:str*]\nOUT[t:float|u:@User.id]\n\n",
        "[SCHEMA:Customer]\nid:int\n[DATA]\n1\n[SCHEMA:call]\nid:int\n[DATA]\n-9223372036854775808\n",
    ],
)
def test_to_json_matches_the_c_face_value_for_value(cface, text):
    document = quorvil.to_json(text)
    assert type(document) is dict
    assert typed(document) == typed(cface.to_json(text))


def test_to_json_keys_in_byte_order_and_numbers_keep_their_kind():
    document = quorvil.to_json(NESTED_TEXT)
    keys = list(document)
    assert keys == sorted(keys, key=lambda k: k.encode())
    (ada, bo) = document["User"]
    assert list(ada) == sorted(ada, key=lambda k: k.encode())
    assert typed(ada["score"]) == ("float", 2.0)
    assert typed(ada["id"]) == ("int", 1)
    assert typed(ada["tags"]) == typed([1, {"A": None, "b": True}])
    assert list(ada["tags"][1]) == ["A", "b"]
    assert quorvil.to_json("") == {}


TAGS = "[SCHEMA:Tag]\nID:int|name:str\n[DATA]\n1|red\n2|blue\nk7|green\n\n"
RED, BLUE, GREEN = {"ID": 1, "name": "red"}, {"ID": 2, "name": "blue"}, {"ID": "k7", "name": "green"}


@pytest.mark.parametrize(
    "text, document",
    [
        # A reference cell holding a list: integer and string keys become
        # their records; a missing key, other values and nested lists stay.
        (TAGS + '[SCHEMA:Post]\nID:int|tags:@Tag.ID\n[DATA]\n1|[1,"k7",9,[2],null,"2.0"]\n2|[]\n',
         {"Post": [{"ID": 1, "tags": [RED, GREEN, 9, [2], None, "2.0"]}, {"ID": 2, "tags": []}]}),
        # A list in the first column comes as a JSON string literal.
        (TAGS + '[SCHEMA:Post]\ntags:@Tag.ID|ID:int\n[DATA]\n"[2,1]"|1\n"[]"|2\n',
         {"Post": [{"ID": 1, "tags": [BLUE, RED]}, {"ID": 2, "tags": []}]}),
        (TAGS + '[RESULT]\n[tags:@Tag.ID]\n"[1]"\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n',
         {"Tag": [RED, BLUE, GREEN], "result": {"data": [{"tags": [RED]}], "error": None, "status": "SUCCESS"}}),
        # Each record keeps the schema its data block was read with.
        ("[SCHEMA:U]\na:int|b:int\n[DATA]\n1|2\n[SCHEMA:U]\nx:str\n[DATA]\nq\n",
         {"U": [{"a": 1, "b": 2}, {"x": "q"}]}),
        ("[SCHEMA:U]\nID:int|a:int\n[DATA]\n1|5\n\n[SCHEMA:U]\nID:int|x:str\n[DATA]\n2|q\n\n"
         "[SCHEMA:O]\nID:int|u:@U.ID|w:@U.ID\n[DATA]\n10|1|[2,1]\n",
         {"O": [{"ID": 10, "u": {"ID": 1, "a": 5}, "w": [{"ID": 2, "x": "q"}, {"ID": 1, "a": 5}]}]}),
    ],
)
def test_to_json_lists_of_keys_and_the_schema_of_each_data_block(cface, text, document):
    assert typed(quorvil.to_json(text)) == typed(document)
    assert typed(cface.to_json(text)) == typed(document)


class Item(TypedDict):
    sku: str
    quantity: int


class Order(TypedDict):
    items: list[Item]
    number: int


@quorvil.tool
def get_orders(customer: str) -> list[Order]:
    """Orders of a customer."""
    return []


def test_to_json_gives_back_the_lists_of_records_that_serialize_result_wrote(cface):
    # The list in the first column is written as a string literal.
    orders = [{"items": [{"sku": "pen", "quantity": 2}, {"sku": "ink", "quantity": 1}], "number": 7},
              {"items": [], "number": 8}]
    text = quorvil.serialize_result(get_orders, orders)
    data = [{"items": [{"ID": 1, "quantity": 2, "sku": "pen"}, {"ID": 2, "quantity": 1, "sku": "ink"}], "number": 7},
            {"items": [], "number": 8}]
    assert typed(quorvil.to_json(text)["result"]["data"]) == typed(data)
    assert typed(cface.to_json(text)["result"]["data"]) == typed(data)


def test_to_json_builds_new_objects_every_call():
    first, second = quorvil.to_json(NESTED_TEXT), quorvil.to_json(NESTED_TEXT)
    assert first == second and first is not second
    assert first["User"] is not second["User"]
    assert first["User"][0] is not second["User"][0]


REALWORLD = sorted(DATA.rglob("*.json"))


def test_every_attributed_folder_holds_its_documents():
    # The cases below come from what the folders hold: a folder whose files
    # went missing would drop its cases without a word.
    folders = re.findall(r"^## `([^`]+)/`", (DATA / "ATTRIBUTION.md").read_text(encoding="utf-8"), re.M)
    assert folders, "ATTRIBUTION.md names no folder"
    for folder in folders:
        assert any((DATA / folder).glob("*.json")), f"no documents in {DATA / folder}"


@pytest.mark.parametrize("path", REALWORLD, ids=lambda p: p.name)
def test_from_json_matches_the_c_face_on_real_documents(cface, path):
    text = path.read_text(encoding="utf-8")
    assert quorvil.from_json(json.loads(text)) == cface.call("quorvil_from_json", text)


def test_realworld_documents_are_there():
    assert len(REALWORLD) >= 10


class Cells(collections.abc.Sequence):
    def __init__(self, *items):
        self.items = items

    def __getitem__(self, index):
        return self.items[index]

    def __len__(self):
        return len(self.items)


class Fields(collections.abc.Mapping):
    def __init__(self, **items):
        self.items = items

    def __getitem__(self, key):
        return self.items[key]

    def __iter__(self):
        return iter(self.items)

    def __len__(self):
        return len(self.items)


def cell(value):
    """The text a value gives as the argument of a call document."""
    text = quorvil.from_json({"call": {"function": "f", "arguments": {"v": value}}})
    head, tail = "[CALL]\n[f]\nv:", "\n\n"
    assert text.startswith(head) and text.endswith(tail), text
    return text[len(head):-len(tail)]


@pytest.mark.parametrize(
    "value, text",
    [
        ("s", "s"),
        (True, "true"),
        (False, "false"),
        (1, "1"),
        (0, "0"),
        (None, "null"),
        (2.0, "2.0"),
        (float("nan"), "null"),
        (float("inf"), "null"),
        (-math.inf, "null"),
        (2**64 - 1, "18446744073709551615"),
        (-2**63, "-9223372036854775808"),
        ([1, "a"], '[1,"a"]'),
        ((1, "a"), '[1,"a"]'),
        ({3}, "[3]"),
        (frozenset(["x"]), '["x"]'),
        (Cells(1, Cells(2)), "[1,[2]]"),
        (collections.deque([1]), "[1]"),
        (range(3), "[0,1,2]"),
        (array.array("i", [4, 5]), "[4,5]"),
        ({"b": 1, "a": [2]}, '{"a":[2],"b":1}'),
        (Fields(b=1, a=2), '{"a":2,"b":1}'),
        (collections.OrderedDict(z=1, a=2), '{"a":2,"z":1}'),
        ({"A": 1, "a": 2, "B": 3}, '{"A":1,"B":3,"a":2}'),
    ],
)
def test_from_json_values(value, text):
    assert cell(value) == text


def test_from_json_bool_is_not_int_and_int_subclasses_are_numbers():
    import enum

    class Level(enum.IntEnum):
        HIGH = 3

    assert [cell(v) for v in (True, 1, Level.HIGH)] == ["true", "1", "3"]


def test_from_json_text_is_not_parsed():
    assert quorvil.from_json("[CALL]\n[f]\n") == ""
    assert quorvil.from_json('{"call": {"function": "f", "arguments": {}}}') == ""
    assert quorvil.from_json({}) == ""
    assert quorvil.from_json(None) == ""


def test_from_json_call_document():
    document = {"call": {"function": "get", "arguments": {"city": "Paris", "n": 3, "ok": True}}}
    assert quorvil.from_json(document) == "[CALL]\n[get]\ncity:Paris\nn:3\nok:true\n\n"
    assert quorvil.from_json(Fields(call=Fields(function="get", arguments=Fields(city="Paris")))) == (
        "[CALL]\n[get]\ncity:Paris\n\n")


def test_from_json_round_trips_the_document_of_to_json(cface):
    text = "[CALL]\n[get]\ncity:Paris\n"
    assert quorvil.from_json(quorvil.to_json(text)) == cface.from_json(cface.to_json(text))


class Boom(Exception):
    pass


class BadLength(collections.abc.Sequence):
    def __getitem__(self, index):
        return 1

    def __len__(self):
        raise Boom("no length")


class BadItem(Cells):
    def __getitem__(self, index):
        raise Boom(f"no item {index}")


class BadKeys(Fields):
    def __iter__(self):
        raise Boom("no keys")


class BadValue(Fields):
    def __getitem__(self, key):
        raise Boom(f"no {key}")


class Outer:
    class Inner:
        pass


BOOM = f"{Boom.__qualname__}: "


@pytest.mark.parametrize(
    "value, message",
    [
        (2**64, "JSON number out of range"),
        (-2**63 - 1, "JSON number out of range"),
        (2**128 - 1, "JSON number out of range"),
        (-2**127, "JSON number out of range"),
        (2**128, "OverflowError: int too big to convert"),
        (-2**127 - 1, "OverflowError: int too big to convert"),
        (10**100, "OverflowError: int too big to convert"),
        (b"x", "invalid type: byte array, expected any valid JSON value"),
        (bytearray(b"x"), "unexpected type: 'bytearray' object cannot be converted to 'PyBytes'"),
        ({1: "x"}, "unexpected type: 'int' object cannot be converted to 'PyString'"),
        ({("a",): "x"}, "unexpected type: 'tuple' object cannot be converted to 'PyString'"),
        ({None: 1}, "unexpected type: 'NoneType' object cannot be converted to 'PyString'"),
        (object(), "unsupported type object"),
        (1j, "unsupported type complex"),
        (Outer.Inner(), "unsupported type Outer.Inner"),
        (len, "unsupported type builtin_function_or_method"),
        ("\ud800", "UnicodeEncodeError: 'utf-8' codec can't encode character '\\ud800' in position 0:"
                   " surrogates not allowed"),
        ({"\udcff": 1}, "UnicodeEncodeError: 'utf-8' codec can't encode character '\\udcff' in "
                        "position 0: surrogates not allowed"),
        (BadLength(), BOOM + "no length"),
        (BadItem(1), BOOM + "no item 0"),
        (BadKeys(a=1), BOOM + "no keys"),
        (BadValue(a=1), BOOM + "no a"),
    ],
)
@pytest.mark.parametrize("where", ["top", "nested"])
def test_from_json_errors(value, message, where):
    document = value if where == "top" else {"items": [{"a": [1, {"b": value}]}]}
    with pytest.raises(ValueError) as raised:
        quorvil.from_json(document)
    assert str(raised.value) == message
    assert type(raised.value) is ValueError


def nested_lists(depth):
    value = []
    for _ in range(depth - 1):
        value = [value]
    return value


DEPTH_ERROR = "JSON value nested deeper than 127 levels"


def test_from_json_depth_limit():
    assert quorvil.from_json(nested_lists(127)) == ""
    assert quorvil.from_json({"a": nested_lists(126)}) == ""
    for too_deep in (nested_lists(128), {"a": nested_lists(127)}, nested_lists(10_000)):
        with pytest.raises(ValueError) as raised:
            quorvil.from_json(too_deep)
        assert str(raised.value) == DEPTH_ERROR


@pytest.mark.parametrize("kind", ["list", "dict", "sequence", "mapping"])
def test_from_json_container_holding_itself(kind):
    if kind == "list":
        value = [1]
        value.append(value)
    elif kind == "dict":
        value = {"a": 1}
        value["self"] = value
    elif kind == "sequence":
        value = Cells()
        value.items = (value,)
    else:
        value = Fields()
        value.items = {"me": value}
    with pytest.raises(ValueError) as raised:
        quorvil.from_json(value)
    assert str(raised.value) == DEPTH_ERROR


class Swap:
    """Frees the only key of `first` and makes a key of the same length
    in `second`, once: the new str often lands where the freed one was."""

    def __init__(self):
        self.first = {"".join(["first", "_key"]): 1}
        self.second = {}
        self.armed = False

    def __call__(self):
        if self.armed:
            self.armed = False
            self.first.clear()
            self.second["".join(["other", "_key"])] = 2


def swapping_set(swap):
    class Swapping(set):
        def __iter__(self):
            swap()
            return super().__iter__()

    return Swapping()


def swapping_list(swap):
    class Swapping(list):
        def __len__(self):
            swap()
            return 0

    return Swapping()


def swapping_key(swap):
    class Key(str):
        def __hash__(self):
            swap()
            return str.__hash__(self)

    return type("Mapping", (dict,), {})({Key("k"): 0})


@pytest.mark.parametrize("hostile", [swapping_set, swapping_list, swapping_key])
def test_from_json_keys_freed_and_made_anew_while_read(hostile):
    # Python code run during the walk (a set's __iter__, a list's __len__, a
    # key's __hash__) frees a key already read and makes another of the same
    # length, often at the same address: each is written with its own text.
    for _ in range(50):
        swap = Swap()
        document = {"a": [swap.first], "h": hostile(swap), "b": [swap.second]}
        swap.armed = True
        assert quorvil.from_json(document) == (
            "[SCHEMA:a]\nID:int|first_key:int\n\n[DATA]\n1|1\n\n"
            "[SCHEMA:b]\nID:int|other_key:int\n\n[DATA]\n1|2\n\n")


def test_from_json_survives_containers_changed_while_read():
    # __len__ of the first element empties the list that holds it.
    holder = []

    class Shrinking(collections.abc.Sequence):
        def __getitem__(self, index):
            raise IndexError(index)

        def __len__(self):
            holder.clear()
            return 0

    holder.extend([Shrinking(), [1] * 10, {"k": "v"}])
    assert quorvil.from_json({"rows": holder}) == ""
    assert holder == []


# Many labels, fields and looked-up cells: everything the tables keyed by
# text hold, in both directions.
TABLES_SCRIPT = """
import quorvil
keys = ["key%05d" % i for i in range(3000)]
labels = {"r": [{k: {"a": i} for i, k in enumerate(keys)}]}
fields = {"r": [{"c": {"x": 0}}, {"c": {k: i for i, k in enumerate(keys)}}]}
notation = ("[SCHEMA:T]\\nk:str\\n[DATA]\\n" + "".join(k + "\\n" for k in keys)
            + "\\n[SCHEMA:R]\\nr:@T.k\\n[DATA]\\n" + "".join(k + "\\n" for k in reversed(keys)))
result = repr((quorvil.from_json(labels), quorvil.from_json(fields), quorvil.to_json(notation)))
"""


def test_outputs_do_not_depend_on_the_hash_key():
    # Each process draws its own hash key: another process gives the same
    # texts and the same objects, dict key order included.
    here = {}
    exec(TABLES_SCRIPT, here)
    env = dict(os.environ, PYTHONPATH=os.path.dirname(quorvil.__file__))
    run = subprocess.run([sys.executable, "-c", TABLES_SCRIPT + "print(result)"], env=env,
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout == here["result"] + "\n"

