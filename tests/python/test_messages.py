"""parse and serialize: messages in the Python encoding of the structured
form, both ways, and every reading error of that encoding."""

import collections
import collections.abc
import json

import pytest

import quorvil

SCHEMA_TEXT = "[SCHEMA:User]\nid:int|team:@Team.id\n"
DATA_TEXT = "[DATA]\n1|x\n2|_\n"
FUNCTIONS_TEXT = (
    "[FUNCTIONS]\n[get]\nDESC[Weather]\nIN[city:str*|n:int]\nOUT[t:float|u:@User.id]\n\n"
)
CALL_TEXT = "[CALL]\n[get]\ncity:Paris\ncity:Oslo\n"
RESULT_TEXT = "[RESULT]\n[t:float]\n21.5\n[STATUS:str]\nERROR\n[ERROR:str]\nno luck\n"

SCHEMA = {"Schema": {"id": 0, "label": "User", "fields": [
    {"name": "id", "field_type": "Int"},
    {"name": "team", "field_type": {"Reference": ("Team", "id")}}]}}
DATA = {"Data": {"schema_label": None, "records": [["1", "x"], ["2", ""]]}}
FUNCTIONS = {"Functions": {"functions": [{
    "name": "get", "description": "Weather",
    "inputs": [{"name": "city", "param_type": "Str", "required": True},
               {"name": "n", "param_type": "Int", "required": False}],
    "outputs": [{"name": "t", "param_type": "Float", "required": False},
                {"name": "u", "param_type": {"Reference": ("User", "id")}, "required": False}]}]}}
CALL = {"Call": {"function_name": "get", "arguments": [("city", "Paris"), ("city", "Oslo")]}}
RESULT = {"Result": {"output_schema": [{"name": "t", "param_type": "Float", "required": False}],
                     "records": [["21.5"]], "status": "Error", "error_message": "no luck"}}

EXAMPLES = [
    (SCHEMA_TEXT, SCHEMA),
    (DATA_TEXT, DATA),
    (FUNCTIONS_TEXT, FUNCTIONS),
    (CALL_TEXT, CALL),
    (RESULT_TEXT, RESULT),
]


def shape(value):
    """The value with the types of its containers spelled out, so that a list
    in place of a tuple (or key order) makes a difference to ==."""
    if isinstance(value, dict):
        return ("dict", [(k, shape(v)) for k, v in value.items()])
    if isinstance(value, (list, tuple)):
        return (type(value).__name__, [shape(v) for v in value])
    return (type(value).__name__, value)


@pytest.mark.parametrize("text, message", EXAMPLES)
def test_parse_writes_the_python_encoding(text, message):
    (parsed,) = quorvil.parse(text)
    assert shape(parsed) == shape(message)


@pytest.mark.parametrize("text, message", EXAMPLES)
def test_serialize_writes_the_text_back(text, message):
    assert quorvil.serialize(message) == text


def test_parse_keeps_block_order_and_matches_the_c_face(cface):
    text = SCHEMA_TEXT + "[DATA]\n1|7\n" + FUNCTIONS_TEXT + CALL_TEXT + RESULT_TEXT
    parsed = quorvil.parse(text)
    assert [next(iter(m)) for m in parsed] == ["Schema", "Data", "Functions", "Call", "Result"]
    assert parsed[1] == {"Data": {"schema_label": "User", "records": [["1", "7"]]}}
    # Same tree as the JSON encoding, once tuples are read as arrays.
    assert json.loads(json.dumps(parsed)) == cface.parse(text)
    for message in parsed:
        assert quorvil.serialize(message) == cface.serialize(message)


def test_parse_of_empty_text_and_fresh_objects():
    assert quorvil.parse("") == []
    first, second = quorvil.parse(CALL_TEXT), quorvil.parse(CALL_TEXT)
    assert first == second
    assert first is not second
    assert first[0] is not second[0]
    assert first[0]["Call"]["arguments"] is not second[0]["Call"]["arguments"]


@pytest.mark.parametrize(
    "text, message",
    [
        ("[SCHEMA:A]\nx:date\n", "Unknown type: date"),
        ("[SCHEMA:User]", "Unexpected End of File"),
        ("[SCHEMA:User]\n\n", "Malformed line: Empty definition line for SCHEMA"),
        ("[SCHEMA:A]\nx:int|y:str\n[DATA]\n1\n", "Schema mismatch: expected 2 fields, found 1"),
    ],
)
@pytest.mark.parametrize("name", ["parse", "to_json"])
def test_parse_errors_raise_value_error_with_the_display_text(name, text, message):
    with pytest.raises(ValueError) as raised:
        getattr(quorvil, name)(text)
    assert str(raised.value) == message
    assert type(raised.value) is ValueError


def test_serialize_takes_one_message_not_the_list():
    messages = quorvil.parse(SCHEMA_TEXT + CALL_TEXT)
    with pytest.raises(ValueError, match="^expected either a str or dict for enum$"):
        quorvil.serialize(messages)
    assert quorvil.serialize(messages[0]) == SCHEMA_TEXT


class Record(collections.abc.Mapping):
    """A mapping that is not a dict; may list a key twice."""

    def __init__(self, *pairs):
        self.pairs = pairs

    def __getitem__(self, key):
        for k, v in self.pairs:
            if k == key:
                return v
        raise KeyError(key)

    def __iter__(self):
        return iter([k for k, _ in self.pairs])

    def __len__(self):
        return len(self.pairs)


class Cells(collections.abc.Sequence):
    def __init__(self, *items):
        self.items = items

    def __getitem__(self, index):
        return self.items[index]

    def __len__(self):
        return len(self.items)


def call(arguments, name="f"):
    return {"Call": {"function_name": name, "arguments": arguments}}


def field(field_type):
    return {"Schema": {"id": 0, "label": "A", "fields": [{"name": "x", "field_type": field_type}]}}


def param(required):
    return {"Functions": {"functions": [{
        "name": "f", "description": "d", "outputs": [],
        "inputs": [{"name": "x", "param_type": "Int", "required": required}]}]}}


@pytest.mark.parametrize(
    "message, text",
    [
        # Lists in place of tuples, and the other sequence kinds.
        (call([["a", "b"]]), "[CALL]\n[f]\na:b\n"),
        (call((("a", "b"),)), "[CALL]\n[f]\na:b\n"),
        (call(frozenset([("a", "b")])), "[CALL]\n[f]\na:b\n"),
        (call({("a", "b")}), "[CALL]\n[f]\na:b\n"),
        (call(Cells(Cells("a", "b"))), "[CALL]\n[f]\na:b\n"),
        (call(collections.deque([["a", "b"]])), "[CALL]\n[f]\na:b\n"),
        (field({"Reference": ["T", "id"]}), "[SCHEMA:A]\nx:@T.id\n"),
        # Unit variants as a str or as a single-key mapping whatever its value.
        (field({"Int": 5}), "[SCHEMA:A]\nx:int\n"),
        (field({"Any": None}), "[SCHEMA:A]\nx:any\n"),
        (field(Record(("Float", []))), "[SCHEMA:A]\nx:float\n"),
        ({"Result": {"output_schema": [], "records": [], "status": {"Error": "x"}}},
         "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\n"),
        # required by truth value.
        (param(1), "[FUNCTIONS]\n[f]\nDESC[d]\nIN[x:int*]\nOUT[]\n\n"),
        (param("yes"), "[FUNCTIONS]\n[f]\nDESC[d]\nIN[x:int*]\nOUT[]\n\n"),
        (param(0), "[FUNCTIONS]\n[f]\nDESC[d]\nIN[x:int]\nOUT[]\n\n"),
        (param(""), "[FUNCTIONS]\n[f]\nDESC[d]\nIN[x:int]\nOUT[]\n\n"),
        # Optional fields missing or None; unknown keys skipped unread.
        ({"Data": {"records": []}}, "[DATA]\n"),
        ({"Data": {"schema_label": None, "records": [], "extra": object()}}, "[DATA]\n"),
        ({"Schema": {"id": 1, "label": "A", "fields": [], "note": "x"}}, "[SCHEMA:A]\n\n"),
        # Records as any mapping; ids through __index__ and bool.
        ({"Call": Record(("arguments", []), ("function_name", "g"))}, "[CALL]\n[g]\n"),
        ({"Schema": {"id": True, "label": "A", "fields": []}}, "[SCHEMA:A]\n\n"),
        ({"Schema": {"id": -2**31, "label": "A", "fields": []}}, "[SCHEMA:A]\n\n"),
        (collections.OrderedDict(Call=call([])["Call"]), "[CALL]\n[f]\n"),
    ],
)
def test_serialize_accepts(message, text):
    assert quorvil.serialize(message) == text


class Boom(Exception):
    pass


class Falsy:
    def __bool__(self):
        raise Boom("no truth")


class BadLength(collections.abc.Sequence):
    def __getitem__(self, index):
        raise IndexError(index)

    def __len__(self):
        raise Boom("no length")


class BadItem(collections.abc.Sequence):
    def __getitem__(self, index):
        raise Boom(f"no item {index}")

    def __len__(self):
        return 2


class BadMapping(Record):
    def __getitem__(self, key):
        raise Boom(f"no {key}")


OVERFLOW = "OverflowError: out of range integral type conversion attempted"
TYPE_ENUM = "unknown variant `{}`, expected one of `Int`, `Str`, `Float`, `Any`, `Reference`"
MESSAGE_ENUM = "unknown variant `{}`, expected one of `Schema`, `Data`, `Functions`, `Call`, `Result`"
BOOM = f"{Boom.__qualname__}: "


@pytest.mark.parametrize(
    "message, error",
    [
        # Missing and duplicate fields.
        ({"Data": {"schema_label": "X"}}, "missing field `records`"),
        ({"Schema": {"label": "A", "fields": []}}, "missing field `id`"),
        ({"Schema": {}}, "missing field `id`"),
        ({"Result": {"records": [], "status": "Success"}}, "missing field `output_schema`"),
        ({"Call": Record(("function_name", "f"), ("function_name", "g"), ("arguments", []))},
         "duplicate field `function_name`"),
        # Variant names.
        ({"Foo": {}}, MESSAGE_ENUM.format("Foo")),
        ("Foo", MESSAGE_ENUM.format("Foo")),
        ({"schema": {}}, MESSAGE_ENUM.format("schema")),
        (field("Date"), TYPE_ENUM.format("Date")),
        (field({"int": None}), TYPE_ENUM.format("int")),
        ({"Result": {"output_schema": [], "records": [], "status": "Done"}},
         "unknown variant `Done`, expected `Success` or `Error`"),
        ({"Result": {"output_schema": [], "records": [], "status": {"SUCCESS": None}}},
         "unknown variant `SUCCESS`, expected `Success` or `Error`"),
        ("Schema", "invalid type: unit variant, expected newtype variant"),
        ("Call", "invalid type: unit variant, expected newtype variant"),
        (field("Reference"), "invalid type: unit variant, expected tuple variant"),
        # Enum shapes.
        (5, "expected either a str or dict for enum"),
        ([SCHEMA], "expected either a str or dict for enum"),
        (field(None), "expected either a str or dict for enum"),
        ({"Result": {"output_schema": [], "records": [], "status": True}},
         "expected either a str or dict for enum"),
        ({}, "expected tagged enum dict to have exactly 1 key"),
        ({"Call": call([])["Call"], "Data": {"records": []}},
         "expected tagged enum dict to have exactly 1 key"),
        (field({"Int": None, "Str": None}), "expected tagged enum dict to have exactly 1 key"),
        ({1: {}}, "dict keys must have type str"),
        (field({b"Int": None}), "dict keys must have type str"),
        ({"Call": {"function_name": "f", "arguments": [], 3: None}}, "dict keys must have type str"),
        # Lengths of pairs and payloads.
        (call([("a", "b", "c")]), "expected sequence of length 2, got 3"),
        (call([()]), "expected sequence of length 2, got 0"),
        (field({"Reference": ("T",)}), "expected sequence of length 2, got 1"),
        # Values of the wrong kind.
        ({"Call": ["f", []]}, "unexpected type: 'list' object cannot be converted to 'Mapping'"),
        ({"Functions": {"functions": ["get"]}},
         "unexpected type: 'str' object cannot be converted to 'Mapping'"),
        (call("ab"), "unexpected type: 'str' object cannot be converted to 'Sequence'"),
        (call({"a": "b"}), "unexpected type: 'dict' object cannot be converted to 'Sequence'"),
        (call(None), "unexpected type: 'NoneType' object cannot be converted to 'Sequence'"),
        (call([{"a", "b"}]), "unexpected type: 'set' object cannot be converted to 'Sequence'"),
        (field({"Reference": 5}), "unexpected type: 'int' object cannot be converted to 'Sequence'"),
        (field({"Reference": {"T", "id"}}),
         "unexpected type: 'set' object cannot be converted to 'Sequence'"),
        (call([("a", 1)]), "unexpected type: 'int' object cannot be converted to 'PyString'"),
        (call([], name=None), "unexpected type: 'NoneType' object cannot be converted to 'PyString'"),
        (call([], name=b"f"), "unexpected type: 'bytes' object cannot be converted to 'PyString'"),
        ({"Data": {"schema_label": 5, "records": []}},
         "unexpected type: 'int' object cannot be converted to 'PyString'"),
        ({"Data": {"records": [[1]]}}, "unexpected type: 'int' object cannot be converted to 'PyString'"),
        (call([Falsy()]), "unexpected type: 'Falsy' object cannot be converted to 'Sequence'"),
        # id: the interpreter's conversion errors.
        ({"Schema": {"id": 2**31, "label": "A", "fields": []}}, OVERFLOW),
        ({"Schema": {"id": -2**31 - 1, "label": "A", "fields": []}}, OVERFLOW),
        ({"Schema": {"id": 2**63, "label": "A", "fields": []}},
         "OverflowError: Python int too large to convert to C long"),
        ({"Schema": {"id": "1", "label": "A", "fields": []}},
         "TypeError: 'str' object cannot be interpreted as an integer"),
        ({"Schema": {"id": 1.0, "label": "A", "fields": []}},
         "TypeError: 'float' object cannot be interpreted as an integer"),
        ({"Schema": {"id": None, "label": "A", "fields": []}},
         "TypeError: 'NoneType' object cannot be interpreted as an integer"),
        # Errors the interpreter raises while values are read.
        (param(Falsy()), BOOM + "no truth"),
        (call(BadLength()), BOOM + "no length"),
        (call(BadItem()), BOOM + "no item 0"),
        (call([BadLength()]), BOOM + "no length"),
        ({"Call": BadMapping(("function_name", "f"))}, BOOM + "no function_name"),
        (call([], name="\ud800"),
         "UnicodeEncodeError: 'utf-8' codec can't encode character '\\ud800' in position 0: "
         "surrogates not allowed"),
        ({"Ca\udcffll": {}}, "UnicodeEncodeError: 'utf-8' codec can't encode character '\\udcff' "
                             "in position 2: surrogates not allowed"),
        # Fields are read in key order; missing ones only after the last key.
        ({"Call": {"arguments": 5, "function_name": 1}},
         "unexpected type: 'int' object cannot be converted to 'Sequence'"),
        ({"Call": {"function_name": 1, "arguments": 5}},
         "unexpected type: 'int' object cannot be converted to 'PyString'"),
        ({"Call": {"arguments": [("a",)]}}, "expected sequence of length 2, got 1"),
    ],
)
def test_serialize_reading_errors(message, error):
    with pytest.raises(ValueError) as raised:
        quorvil.serialize(message)
    assert str(raised.value) == error
    assert type(raised.value) is ValueError


def test_failing_exception_str_is_named():
    class Mute(Exception):
        def __str__(self):
            raise RuntimeError("mute")

    class Silent:
        def __bool__(self):
            raise Mute()

    with pytest.raises(ValueError) as raised:
        quorvil.serialize(param(Silent()))
    assert str(raised.value) == f"{Mute.__qualname__}: <exception str() failed>"



def fresh(text, i):
    """A str made at run time (never shared with a constant), so that dropping
    the last reference frees it."""
    return "".join([text, str(i)])


def refill(garbage, sizes):
    """New strs of the given lengths, likely where strs just freed were."""
    garbage.extend(fresh("z" * (size - 1), 0) for size in sizes)


class DroppingRecord(Record):
    """A mapping whose item access, past the first key, runs `drop`."""

    def __init__(self, drop, *pairs):
        super().__init__(*pairs)
        self.drop = drop
        self.reads = 0

    def __getitem__(self, key):
        self.reads += 1
        if self.reads > 1:
            self.drop()
        return super().__getitem__(key)


def dropped_by_mapping(cells, garbage):
    rows = [cells]
    sizes = [len(c) for c in cells]

    def drop():
        rows.clear()
        refill(garbage, sizes)

    return {"Data": DroppingRecord(drop, ("records", rows), ("schema_label", fresh("L", 0)))}, ""


def dropped_by_list(cells, garbage):
    sizes = [len(c) for c in cells]

    class DroppingRows(list):
        """Empties the first row while a later one is read."""

        def __getitem__(self, index):
            if index > 0 and self[0]:
                self[0].clear()
                refill(garbage, sizes)
            return super().__getitem__(index)

    return {"Data": {"records": DroppingRows([cells, [fresh("tail", 0)]])}}, "tail0\n"


@pytest.mark.parametrize("dropped_by", [dropped_by_mapping, dropped_by_list])
def test_serialize_keeps_cells_dropped_while_read(dropped_by):
    # Python code run during the walk (a mapping's __getitem__, a list's
    # __getitem__) drops the last reference to cells already read and makes
    # new strs of their sizes: each cell is still written with its own text.
    # Non-ASCII cells keep their UTF-8 in a buffer of their own.
    for round_ in range(50):
        cells = [fresh("cell", round_), fresh("x" * 40, round_), fresh("été", round_), fresh("雨", round_)]
        text = "[DATA]\n" + "|".join(cells) + "\n"
        garbage = []
        message, rest = dropped_by(cells, garbage)
        del cells
        assert quorvil.serialize(message) == text + rest
        assert len(garbage) == 4  # the cells were dropped during the call
