"""The Python face against the standard json module, on the data sets of the
C benchmark (bench/data: flat, nested, twitter, citm_catalog, canada):

  to_json(text)        against json.loads of the JSON text that the C face's
                       quorvil_to_json writes for the same text (the objects
                       must be equal)
  from_json(obj)       against json.dumps(obj), obj = json.loads(data set)
                       (the text must equal what quorvil_from_json makes of
                       the data set's JSON text)
  parse(text)          against json.loads of quorvil_parse's JSON text (the
                       messages must be equal up to tuples read as lists)
  serialize(message)   per message of parse(text), against json.dumps of the
                       same messages (the texts joined must give `text` back)

`text` is what quorvil_from_json makes of the data set, as in the C
benchmark. Both sides build or read the same Python objects, so the ratio
says what the module costs against the interpreter's own JSON code. Times are
medians of repeated runs; speedup = json time / quorvil time (above 1:
quorvil is faster). The last column is the C face on the same input through
ctypes.

  QUORVIL_BUILD_DIR=build python3.14 bench/python_bench.py [--repeats N] [--json FILE]
"""

import argparse
import ctypes
import json
import os
import pathlib
import statistics
import sys
import time

build = pathlib.Path(os.environ.get("QUORVIL_BUILD_DIR", "build"))
sys.path.insert(0, str(build / "src" / "lib"))
import quorvil  # noqa: E402

DATA = pathlib.Path(__file__).resolve().parent / "data"
DATA_SETS = ("flat", "nested", "twitter", "citm_catalog", "canada")


# ---- Timing.

def median_seconds(function, argument, repeats):
    function(argument)  # warm up
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        function(argument)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


class CFace:
    def __init__(self, path):
        lib = ctypes.CDLL(path)
        for name in ("quorvil_parse", "quorvil_to_json", "quorvil_from_json", "quorvil_serialize"):
            getattr(lib, name).restype = ctypes.c_void_p
            getattr(lib, name).argtypes = [ctypes.c_char_p]
        lib.quorvil_free_string.argtypes = [ctypes.c_void_p]
        self.lib = lib

    def call(self, name, data):
        """The result as bytes, or None for a null result."""
        pointer = getattr(self.lib, name)(data)
        if not pointer:
            return None
        try:
            return ctypes.string_at(pointer)
        finally:
            self.lib.quorvil_free_string(pointer)

    def run(self, name, data):
        pointer = getattr(self.lib, name)(data)
        assert pointer, f"{name} returned null"
        self.lib.quorvil_free_string(pointer)


def as_lists(value):
    """The value as JSON would read it back: tuples become lists."""
    return json.loads(json.dumps(value))


def serialize_all(messages):
    for message in messages:
        quorvil.serialize(message)


def dumps_all(messages):
    for message in messages:
        json.dumps(message)


# ---- One data set.

def measure(name, c_face, repeats):
    """Rows of (operation, quorvil s, json s, C face s or None, input bytes, checked)."""
    json_bytes = (DATA / f"{name}.json").read_bytes()
    text_bytes = c_face.call("quorvil_from_json", json_bytes)
    text = text_bytes.decode()
    document = json.loads(json_bytes)
    rows = []

    # from_json(obj) against json.dumps(obj); the module's text must be the C face's.
    checked = quorvil.from_json(document) == text
    rows.append(("from_json", median_seconds(quorvil.from_json, document, repeats),
                 median_seconds(json.dumps, document, repeats),
                 median_seconds(lambda d: c_face.run("quorvil_from_json", d), json_bytes, repeats),
                 len(json_bytes), checked))

    to_json_text = c_face.call("quorvil_to_json", text_bytes)
    if to_json_text is None:
        # A data set whose keys the notation cannot carry gives text that
        # does not parse back.
        return rows, False

    # to_json(text) against json.loads of the C face's JSON for the same text.
    checked = quorvil.to_json(text) == json.loads(to_json_text)
    rows.append(("to_json", median_seconds(quorvil.to_json, text, repeats),
                 median_seconds(json.loads, to_json_text, repeats),
                 median_seconds(lambda t: c_face.run("quorvil_to_json", t), text_bytes, repeats),
                 len(text_bytes), checked))

    # parse(text) against json.loads of quorvil_parse's structured form.
    parse_text = c_face.call("quorvil_parse", text_bytes)
    messages = quorvil.parse(text)
    checked = as_lists(messages) == json.loads(parse_text)
    rows.append(("parse", median_seconds(quorvil.parse, text, repeats),
                 median_seconds(json.loads, parse_text, repeats),
                 median_seconds(lambda t: c_face.run("quorvil_parse", t), text_bytes, repeats),
                 len(text_bytes), checked))

    # serialize per message against json.dumps per message.
    checked = "".join(quorvil.serialize(m) + "\n" for m in messages) == text
    rows.append(("serialize", median_seconds(serialize_all, messages, repeats),
                 median_seconds(dumps_all, messages, repeats), None, len(text_bytes), checked))
    return rows, True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeats", type=int, default=15)
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()

    c_face = CFace(quorvil.__file__)
    print(f"quorvil module: {quorvil.__file__}")
    print(f"median of {args.repeats} runs; speedup = json time / quorvil time (above 1: quorvil is faster)\n")
    print(f"{'data set':<14}{'operation':<11}{'quorvil':>11}{'json':>11}{'speedup':>9}{'MB/s':>9}"
          f"{'C face':>11}  equal")
    results = []
    for name in DATA_SETS:
        rows, parses = measure(name, c_face, args.repeats)
        for operation, ours, theirs, c_time, size, checked in rows:
            c_text = f"{c_time * 1e3:>9.2f}ms" if c_time is not None else f"{'-':>11}"
            print(f"{name:<14}{operation:<11}{ours * 1e3:>9.2f}ms{theirs * 1e3:>9.2f}ms"
                  f"{theirs / ours:>9.2f}{size / ours / 1e6:>9.1f}{c_text}  {'yes' if checked else 'NO'}")
            results.append({"data": name, "operation": operation, "quorvil_seconds": ours,
                            "json_seconds": theirs, "c_face_seconds": c_time, "input_bytes": size,
                            "equal": checked})
        if not parses:
            print(f"{name:<14}(its notation text does not parse back)")
    print("\nMB/s: input of the quorvil call (JSON text for from_json, notation text otherwise).")
    if args.json:
        pathlib.Path(args.json).write_text(json.dumps({"repeats": args.repeats, "results": results}, indent=1))


if __name__ == "__main__":
    main()
