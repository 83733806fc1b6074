"""Work and memory against input size on the shapes that hostile input takes
(JSON for the import, notation for the export), with a flat table beside
them: each shape at n, 2n, 4n and 8n, timed through the C face, with the
ratio of the time per byte at 8n to the time per byte at n (linear work
gives about 1; far above 1.5 means the work grows faster than the input),
and the peak of heap bytes one call holds above what was in use before it,
per input byte. A shape refused at a bound says so instead of an output size.

The peak comes from quorvil_memory_bench --peak (built beside the library;
it counts the heap by wrapping malloc), run once per shape and size in a
process of its own; without that program the column stays empty.

  QUORVIL_BUILD_DIR=build python3.14 bench/scaling.py [--lib PATH] [--memory-bench PATH]
"""

import argparse
import ctypes
import functools
import json
import os
import pathlib
import subprocess
import sys
import time

build = pathlib.Path(os.environ.get("QUORVIL_BUILD_DIR", "build"))


def members(n, piece):
    return ",".join(piece(i) for i in range(n))


def blocks(n, block):
    return "".join(block(i) for i in range(n))


# name, C function, base n, its input at n
SHAPES = [
    ("a flat table (for reference)", "quorvil_from_json", 4000,
     lambda n: '{"rows":[' + members(n, lambda i: f'{{"id":{i},"name":"item {i}","ok":true,"score":{i}.5}}')
     + "]}"),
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


def peak_per_byte(program, function, text):
    """Peak heap of one call per input byte, or None without the program."""
    if program is None:
        return None
    done = subprocess.run([program, "--peak", function], input=text, capture_output=True, check=True)
    return int(done.stdout.split()[0]) / len(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lib", default=str(build / "libquorvil.so"))
    parser.add_argument("--memory-bench", default=str(build / "bench" / "quorvil_memory_bench"))
    args = parser.parse_args()
    memory_bench = args.memory_bench if os.path.exists(args.memory_bench) else None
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

    print(f"{'shape':48} {'n':>8} {'input':>11} {'output':>12} {'seconds':>9} {'heap/byte':>9}")
    for name, function, base, make in SHAPES:
        times, peaks = [], []
        for factor in (1, 2, 4, 8):
            n = base * factor
            text = make(n).encode()
            if function == "quorvil_from_json":
                json.loads(text)  # the generator writes valid JSON
            seconds, size = timed(functools.partial(output_size, function), text)
            times.append(seconds / len(text))
            peak = peak_per_byte(memory_bench, function, text)
            peaks.append(peak)
            shown = "refused" if size is None else f"{size:,}"
            heap = "" if peak is None else f"{peak:.1f}"
            print(f"{name:48} {n:>8} {len(text):>11,} {shown:>12} {seconds:>9.4f} {heap:>9}")
        most = "" if None in peaks else f", most heap per input byte: {max(peaks):.1f}"
        print(f"{'':48} time per byte 8n/n: {times[-1] / times[0]:.2f}{most}")


if __name__ == "__main__":
    sys.exit(main())
