"""Work against input size on the shapes that hostile input takes (JSON for
the import, notation for the export): each shape at n, 2n, 4n and 8n, timed
through the C face, with the ratio of the time at 8n to the time at n.
Linear work gives about 8; a ratio far above ~10 means the work grows faster
than the input. A shape that fails at a bound says so instead of a time.

  QUORVIL_BUILD_DIR=build python3.14 bench/scaling.py [--lib PATH]
"""

import argparse
import ctypes
import functools
import json
import os
import pathlib
import sys
import time

build = pathlib.Path(os.environ.get("QUORVIL_BUILD_DIR", "build"))


def members(n, piece):
    return ",".join(piece(i) for i in range(n))


def blocks(n, block):
    return "".join(block(i) for i in range(n))


# name, C function, base n, its input at n
SHAPES = [
    ("record groups at the root", "quorvil_from_json", 10000,
     lambda n: "{" + members(n, lambda i: f'"g{i:06}":[{{"v":{i}}}]') + "}"),
    ("arrays of objects in one record", "quorvil_from_json", 10000,
     lambda n: '{"g":[{' + members(n, lambda i: f'"a{i:06}":[{{"v":{i}}}]') + "}]}"),
    ("scalars beside record groups", "quorvil_from_json", 250,
     lambda n: "{" + members(n, lambda i: f'"s{i:06}":{i}') + ","
     + members(n, lambda i: f'"t{i:06}":[{{}}]') + "}"),
    ("records of one label, each with a new member", "quorvil_from_json", 2000,
     lambda n: '{"g":[' + members(n, lambda i: f'{{"o":{{"k{i:06}":1}}}}') + "]}"),
    ("child schemas of one parent", "quorvil_to_json", 20000,
     lambda n: "[SCHEMA:P]\nid:int\n[DATA]\n1\n\n"
     + blocks(n, lambda i: f"[SCHEMA:C{i:06}]\n@P.id:int|v:int\n[DATA]\n1|{i}\n\n")),
    ("the same schemas without the link", "quorvil_to_json", 20000,
     lambda n: "[SCHEMA:P]\nid:int\n[DATA]\n1\n\n"
     + blocks(n, lambda i: f"[SCHEMA:C{i:06}]\nP_id:int|v:int\n[DATA]\n1|{i}\n\n")),
]


def timed(function, argument, repeats=3):
    best, result = None, None
    for _ in range(repeats):
        start = time.perf_counter()
        result = function(argument)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lib", default=str(build / "libquorvil.so"))
    args = parser.parse_args()
    lib = ctypes.CDLL(args.lib)
    for function in ("quorvil_from_json", "quorvil_to_json"):
        getattr(lib, function).restype = ctypes.c_void_p
        getattr(lib, function).argtypes = [ctypes.c_char_p]
    lib.quorvil_free_string.argtypes = [ctypes.c_void_p]

    def output_size(function, text):
        pointer = getattr(lib, function)(text)
        if not pointer:
            return None
        size = len(ctypes.string_at(pointer))
        lib.quorvil_free_string(pointer)
        return size

    print(f"{'shape':48} {'n':>8} {'input':>10} {'output':>12} {'seconds':>9}")
    for name, function, base, make in SHAPES:
        times = []
        for factor in (1, 2, 4, 8):
            n = base * factor
            text = make(n).encode()
            if function == "quorvil_from_json":
                json.loads(text)  # the generator writes valid JSON
            seconds, size = timed(functools.partial(output_size, function), text)
            times.append(seconds)
            shown = "refused" if size is None else f"{size:,}"
            print(f"{name:48} {n:>8} {len(text):>10,} {shown:>12} {seconds:>9.4f}")
        print(f"{'':48} ratio 8n/n: {times[-1] / times[0]:.1f}")


if __name__ == "__main__":
    sys.exit(main())
