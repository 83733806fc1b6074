"""Every function, on success and on every kind of error path, called many
times: no references kept, no Python objects left, no memory gained."""

import collections.abc
import ctypes
import gc
import itertools
import sys

import pytest

import quorvil
from loop_check import UNDER_ASAN, heap_bytes, resident_kib

# The sanitized build checks references and objects only, with fewer calls.
CALLS = 10_000 if UNDER_ASAN else 100_000
RSS_LIMIT_KIB = 2048
HEAP_LIMIT_KIB = 256


def heap_kib():
    return heap_bytes() // 1024


TEXT = (
    "[SCHEMA:User]\nid:int|name:str|team:@Team.id\n[DATA]\n1|Ada|7\n2|_|8\n"
    "[FUNCTIONS]\n[get]\nDESC[d]\nIN[city:str*]\nOUT[t:float]\n\n"
    "[CALL]\n[get]\ncity:Paris\n"
    "[RESULT]\n[t:float]\n21.5\n[STATUS:str]\nERROR\n[ERROR:str]\nx\n"
)
MESSAGES = quorvil.parse(TEXT)
DOCUMENT = {"users": [{"name": "Ada", "tags": ["a", 1, 2.5, None, True], "team": {"id": 7}}],
            "call": {"function": "f", "arguments": {"a": 1}}}


class Boom(Exception):
    pass


class Falsy:
    def __bool__(self):
        raise Boom("no truth")


class FailingSequence(collections.abc.Sequence):
    def __getitem__(self, index):
        return 1

    def __len__(self):
        raise Boom("no length")


SELF = [1]
SELF.append(SELF)


def schema(**fields):
    return {"Schema": {"id": 0, "label": "A", "fields": [], **fields}}


def function(required):
    return {"Functions": {"functions": [{"name": "f", "description": "", "outputs": [],
                                         "inputs": [{"name": "x", "param_type": "Int",
                                                     "required": required}]}]}}


# (id, function, args, kwargs, exception type or None)
CASES = [
    ("parse", quorvil.parse, (TEXT,), {}, None),
    ("serialize-each", None, (), {}, None),  # filled in below, one call per message
    ("to_json", quorvil.to_json, (TEXT,), {}, None),
    ("from_json", quorvil.from_json, (DOCUMENT,), {}, None),
    ("missing", quorvil.parse, (), {}, TypeError),
    ("too-many", quorvil.serialize_result, (1, 2, 3, 4, 5), {}, TypeError),
    ("unexpected-keyword", quorvil.to_json, (), {"text": TEXT}, TypeError),
    ("multiple-values", quorvil.from_json, (DOCUMENT,), {"input": DOCUMENT}, TypeError),
    ("parse-not-str", quorvil.parse, (b"x",), {}, TypeError),
    ("parse-surrogate", quorvil.parse, ("\ud800",), {}, UnicodeEncodeError),
    ("parse-error", quorvil.parse, ("[SCHEMA:A]\nx:date\n",), {}, ValueError),
    ("to_json-not-str", quorvil.to_json, (1,), {}, TypeError),
    ("to_json-error", quorvil.to_json, ("[SCHEMA:A]\nx:int|y:int\n[DATA]\n1\n",), {}, ValueError),
    ("serialize-missing", quorvil.serialize, ({"Data": {"schema_label": "X"}},), {}, ValueError),
    ("serialize-variant", quorvil.serialize, (schema(fields=[{"name": "x", "field_type": "Date"}]),),
     {}, ValueError),
    ("serialize-enum-keys", quorvil.serialize, ({"Schema": {}, "Data": {}},), {}, ValueError),
    ("serialize-dict-key", quorvil.serialize, ({"Call": {1: 2}},), {}, ValueError),
    ("serialize-kind", quorvil.serialize, (schema(fields="ab"),), {}, ValueError),
    ("serialize-length", quorvil.serialize,
     ({"Call": {"function_name": "f", "arguments": [("a", "b", "c")]}},), {}, ValueError),
    ("serialize-id", quorvil.serialize, (schema(id=2**40),), {}, ValueError),
    ("serialize-id-type", quorvil.serialize, (schema(id="1"),), {}, ValueError),
    ("serialize-truth", quorvil.serialize, (function(Falsy()),), {}, ValueError),
    ("serialize-len", quorvil.serialize,
     ({"Call": {"function_name": "f", "arguments": FailingSequence()}},), {}, ValueError),
    ("from_json-range", quorvil.from_json, ({"a": [2**64]},), {}, ValueError),
    ("from_json-overflow", quorvil.from_json, ({"a": [2**200]},), {}, ValueError),
    ("from_json-bytes", quorvil.from_json, ([b"x"],), {}, ValueError),
    ("from_json-bytearray", quorvil.from_json, ([bytearray(b"x")],), {}, ValueError),
    ("from_json-key", quorvil.from_json, ({"a": {1: 2}},), {}, ValueError),
    ("from_json-unsupported", quorvil.from_json, ({"a": [object()]},), {}, ValueError),
    ("from_json-surrogate", quorvil.from_json, ({"a": "\udcff"},), {}, ValueError),
    ("from_json-len", quorvil.from_json, ({"a": FailingSequence()},), {}, ValueError),
    ("from_json-self", quorvil.from_json, (SELF,), {}, ValueError),
]


def serialize_each():
    for message in MESSAGES:
        quorvil.serialize(message)


def make_call(function, args, kwargs, expected):
    if function is None:
        return serialize_each
    if expected is None:
        return lambda: function(*args, **kwargs)

    def failing():
        try:
            function(*args, **kwargs)
        except expected:
            return
        raise AssertionError("no exception")

    return failing


def watched(args, kwargs):
    """The objects handed to the call, nested ones included."""
    objects = list(args) + list(kwargs.values())
    for value in list(objects):
        if isinstance(value, dict):
            objects.extend(value.values())
    return objects + list(MESSAGES)


def assert_nothing_left(call, keep=()):
    """Runs `call` CALLS times after a warm-up and fails when references to
    the objects in `keep` changed, or Python blocks, heap or resident memory
    stayed behind."""
    for _ in range(CALLS // 10):  # warm up caches and free lists
        call()
    gc.collect()
    refs = [sys.getrefcount(obj) for obj in keep]
    blocks, heap, rss = sys.getallocatedblocks(), heap_kib(), resident_kib()
    for _ in range(CALLS):
        call()
    gc.collect()
    blocks = sys.getallocatedblocks() - blocks
    heap, rss = heap_kib() - heap, resident_kib() - rss
    assert [sys.getrefcount(obj) for obj in keep] == refs
    # A leak of one object per call would leave CALLS blocks.
    assert blocks < CALLS // 100, f"{blocks} blocks left after {CALLS} calls"
    if not UNDER_ASAN:
        # A leak of a few bytes of C++ memory per call shows in the heap.
        assert heap < HEAP_LIMIT_KIB, f"{heap} KiB of heap kept over {CALLS} calls"
        assert rss < RSS_LIMIT_KIB, f"{rss} KiB resident gained over {CALLS} calls"


@pytest.mark.parametrize("case, function, args, kwargs, expected", CASES, ids=[c[0] for c in CASES])
def test_calls_leave_nothing_behind(case, function, args, kwargs, expected):
    assert_nothing_left(make_call(function, args, kwargs, expected), watched(args, kwargs))


@pytest.mark.skipif(UNDER_ASAN, reason="ASan replaces malloc; the heap is measured in the plain build")
def test_heap_measure_sees_a_leak_of_8_bytes_per_call():
    libc = ctypes.CDLL(None)
    libc.malloc.restype = ctypes.c_void_p
    libc.malloc.argtypes = [ctypes.c_size_t]
    libc.free.argtypes = [ctypes.c_void_p]
    # The leaked pointers go to a buffer allocated before anything is
    # measured, so that the heap grows by the leaked blocks alone.
    kept = (ctypes.c_void_p * (CALLS + CALLS // 10))()
    count = itertools.count()

    def leak():
        kept[next(count)] = libc.malloc(8)

    try:
        with pytest.raises(AssertionError, match="KiB of heap kept"):
            assert_nothing_left(leak)
    finally:
        for block in kept:
            libc.free(block)
    # The same calls with each block freed pass every check.
    assert_nothing_left(lambda: libc.free(libc.malloc(8)))
