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
      [--only TEXT] [--size BYTES] [--factors 1,8]

--size sets n so that the input at n is about BYTES long (16M, 128M and the
like are read as MiB), for checking the bounds at a given size; --factors
picks which multiples of n to run.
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
    ("a flat table (export, for reference)", "quorvil_to_json", 70000,
     lambda n: "[SCHEMA:Row]\nid:int|name:str|ok:str|score:float\n[DATA]\n"
     + blocks(n, lambda i: f"{i}|item {i}|true|{i}.5\n")),
    ("fan-out: rows referring to a few", "quorvil_to_json", 200000,
     lambda n: "[SCHEMA:T]\nID:int|name:str\n[DATA]\n1|a\n2|b\n3|c\n\n"
     "[SCHEMA:R]\nID:int|t:@T.ID\n[DATA]\n" + blocks(n, lambda i: f"{i}|{i % 3 + 1}\n")),
    ("fan-out: lists of keys, past the work budget", "quorvil_to_json", 80000,
     lambda n: "[SCHEMA:T]\nID:int|name:str\n[DATA]\n1|a\n2|b\n3|c\n\n"
     "[SCHEMA:R]\nID:int|t:@T.ID\n[DATA]\n" + blocks(n, lambda i: f"{i}|[1,2,3,1,2,3,1,2,3]\n")),
    ("references in a chain, past the work budget", "quorvil_to_json", 200000,
     lambda n: "[SCHEMA:R]\nID:int|next:@R.ID\n[DATA]\n" + blocks(n, lambda i: f"{i}|{i + 1}\n")
     + "\n[SCHEMA:S]\nID:int|r:@R.ID\n[DATA]\n" + blocks(n // 16, lambda i: f"{i}|{16 * i}\n")),
    ("children: many of a few parents", "quorvil_to_json", 200000,
     lambda n: "[SCHEMA:P]\nID:int\n[DATA]\n1\n2\n3\n\n"
     "[SCHEMA:C]\n@P.ID:int|v:int\n[DATA]\n" + blocks(n, lambda i: f"{i % 3 + 1}|{i}\n")),
    ("children: one under each parent", "quorvil_to_json", 100000,
     lambda n: "[SCHEMA:P]\nID:int\n[DATA]\n" + blocks(n, lambda i: f"{i}\n")
     + "\n[SCHEMA:C]\n@P.ID:int|v:int\n[DATA]\n" + blocks(n, lambda i: f"{i}|{i}\n")),
    ("child schemas of one parent", "quorvil_to_json", 40000,
     lambda n: "[SCHEMA:P]\nid:int\n[DATA]\n1\n\n"
     + blocks(n, lambda i: f"[SCHEMA:C{i:06}]\n@P.id:int|v:int\n[DATA]\n1|{i}\n\n")),
    ("the same schemas without the link", "quorvil_to_json", 40000,
     lambda n: "[SCHEMA:P]\nid:int\n[DATA]\n1\n\n"
     + blocks(n, lambda i: f"[SCHEMA:C{i:06}]\nP_id:int|v:int\n[DATA]\n1|{i}\n\n")),
    ("wide rows: 1,000 fields", "quorvil_to_json", 1000,
     lambda n: "[SCHEMA:W]\n" + "|".join(f"f{j:03}:int" for j in range(1000)) + "\n[DATA]\n"
     + blocks(n, lambda i: "|".join(str(j % 10) for j in range(1000)) + "\n")),
    ("one row as wide as the text", "quorvil_to_json", 200000,
     lambda n: "[SCHEMA:W]\n" + "|".join(f"f{j}:int" for j in range(n)) + "\n[DATA]\n"
     + "|".join(str(j % 10) for j in range(n)) + "\n"),
    ("one cell holding a long JSON list", "quorvil_to_json", 1000000,
     lambda n: "[SCHEMA:L]\nID:int|v:str\n[DATA]\n1|[" + ",".join(str(j % 10) for j in range(n)) + "]\n"),
]


def timed(function, argument, repeats=3):
    """The best of `repeats` times `function` takes, as it reports them, and
    its last result: `function` returns (seconds, result)."""
    best, result = None, None
    for _ in range(repeats):
        elapsed, result = function(argument)
        best = elapsed if best is None else min(best, elapsed)
    return best, result


def peak_of(program, function, text):
    """Peak heap of one call in bytes, or None without the program."""
    if program is None:
        return None
    done = subprocess.run([program, "--peak", function], input=text, capture_output=True, check=True)
    return int(done.stdout.split()[0])


def size_of(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    if text and text[-1].upper() in units:
        return int(float(text[:-1]) * units[text[-1].upper()])
    return int(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lib", default=str(build / "libquorvil.so"))
    parser.add_argument("--memory-bench", default=str(build / "bench" / "quorvil_memory_bench"))
    parser.add_argument("--only", default="", help="run only the shapes whose name holds this text,"
                        " or the conversion named (quorvil_to_json, quorvil_from_json)")
    parser.add_argument("--size", type=size_of, default=None,
                        help="choose n so that the input at n is about this many bytes (suffix K, M or G)")
    parser.add_argument("--factors", default="1,2,4,8", help="the multiples of n to run, comma-separated")
    args = parser.parse_args()
    factors = [int(f) for f in args.factors.split(",")]
    memory_bench = args.memory_bench if os.path.exists(args.memory_bench) else None
    lib = ctypes.CDLL(args.lib)
    for function in ("quorvil_from_json", "quorvil_to_json"):
        getattr(lib, function).restype = ctypes.c_void_p
        getattr(lib, function).argtypes = [ctypes.c_char_p]
    lib.quorvil_free_string.argtypes = [ctypes.c_void_p]

    libc = ctypes.CDLL(None)
    libc.strlen.restype = ctypes.c_size_t
    libc.strlen.argtypes = [ctypes.c_void_p]

    def call(function, text):
        """The call and the release of its result, timed; then the result's
        size, read in place (copying a text of hundreds of megabytes into
        a Python object would be timed as the library's work otherwise)."""
        start = time.perf_counter()
        pointer = getattr(lib, function)(text)
        size = libc.strlen(pointer) if pointer else None
        lib.quorvil_free_string(pointer)
        return time.perf_counter() - start, size

    print(f"{'shape':48} {'n':>8} {'input':>11} {'output':>12} {'seconds':>9} {'heap/byte':>9} {'beyond out':>10}")
    for name, function, base, make in SHAPES:
        if args.only and args.only not in name and args.only != function:
            continue
        times, peaks, beyond = [], [], []
        if args.size is not None:
            # The inputs grow linearly in n: scale from the size at the base.
            base = max(1, round(base * args.size / len(make(base).encode())))
        for factor in factors:
            n = base * factor
            text = make(n).encode()
            if function == "quorvil_from_json":
                json.loads(text)  # the generator writes valid JSON
            seconds, size = timed(functools.partial(call, function), text)
            times.append(seconds / len(text))
            peak = peak_of(memory_bench, function, text)
            shown = "refused" if size is None else f"{size:,}"
            heap = rest = ""
            if peak is not None:
                peaks.append(peak / len(text))
                # What the call held beside the text it returned.
                beyond.append((peak - (size or 0)) / len(text))
                heap, rest = f"{peaks[-1]:.1f}", f"{beyond[-1]:.1f}"
            print(f"{name:48} {n:>8} {len(text):>11,} {shown:>12} {seconds:>9.4f} {heap:>9} {rest:>10}")
        most = ""
        if peaks:
            most = f", most heap per input byte: {max(peaks):.1f} ({max(beyond):.1f} beside the output)"
        span = f"{factors[-1]}n/{factors[0]}n" if factors[0] != 1 else f"{factors[-1]}n/n"
        print(f"{'':48} time per byte {span}: {times[-1] / times[0]:.2f}{most}")


if __name__ == "__main__":
    sys.exit(main())
