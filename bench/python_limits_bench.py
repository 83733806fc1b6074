"""Scaling of the Python face's layouts on inputs that multiply work:

  cells   serialize_result, three levels of w reference columns whose values
          share one sub-dict each: w**3 cells in w + w**2 rows
  fields  tool, a class of F fields reached along p x p paths (a class whose
          p fields hold a class of p fields of the big one): p**2 * F fields

Each shape runs at n, 2n, 4n and 8n and prints the time, the peak resident
size of the process so far and either the size of the text made or the
error that stopped it. With the bounds, the time stops growing once the
bound is met; without them it grows with the work (cubic, quadratic).

  QUORVIL_BUILD_DIR=build python3.14 bench/python_limits_bench.py \
      [--cells W] [--paths P] [--fields F]
"""

import argparse
import os
import pathlib
import resource
import sys
import time

build = pathlib.Path(os.environ.get("QUORVIL_BUILD_DIR", "build"))
sys.path.insert(0, str(build / "src" / "lib"))
import quorvil  # noqa: E402


class Stored:
    """Carries a hand-written __quorvil__ text."""

    def __init__(self, text):
        self.__quorvil__ = text


def cells_case(w):
    columns = lambda prefix, kind: "|".join(f"{prefix}{i}:{kind}" for i in range(w))  # noqa: E731
    func = Stored(
        f"[SCHEMA:B]\nID:int|{columns('b', 'str')}\n"
        f"[SCHEMA:A]\nID:int|{columns('a', '@B.ID')}\n"
        f"[FUNCTIONS]\n[f]\nDESC[]\nIN[]\nOUT[{columns('c', '@A.ID')}]\n"
    )
    leaf = {f"b{i}": "x" for i in range(w)}
    middle = {f"a{i}": leaf for i in range(w)}
    value = {f"c{i}": middle for i in range(w)}
    return lambda: len(quorvil.serialize_result(func, value))


def fields_case(paths, fields):
    big = type("Big", (), {"__annotations__": {f"f{i}": int for i in range(fields)}})
    middle = type("Mid", (), {"__annotations__": {f"m{i}": big for i in range(paths)}})
    top = type("Top", (), {"__annotations__": {f"t{i}": middle for i in range(paths)}})

    def f():
        pass

    f.__annotations__ = {"return": top}
    return lambda: len(quorvil.tool(f).__quorvil__)


def run(label, size, call):
    start = time.perf_counter()
    try:
        outcome = f"{call()} bytes of text"
    except ValueError as error:
        outcome = f"ValueError: {error}"
    seconds = time.perf_counter() - start
    peak_mib = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024
    print(f"{label:7} {size:>6} {seconds:9.3f} s  peak {peak_mib:6} MiB  {outcome}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cells", type=int, default=100, help="w at n for the cells shape")
    parser.add_argument("--paths", type=int, default=25, help="p at n for the fields shape")
    parser.add_argument("--fields", type=int, default=2000, help="F for the fields shape")
    args = parser.parse_args()
    for factor in (1, 2, 4, 8):
        w = args.cells * factor
        run("cells", w, cells_case(w))
    for factor in (1, 2, 4, 8):
        p = args.paths * factor
        run("fields", p, fields_case(p, args.fields))


if __name__ == "__main__":
    main()
