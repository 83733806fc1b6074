"""Joins the figures of the three benchmark programs into one table with the
targets of the library:

  peers   quorvil_peers_bench --benchmark_format=json (or --benchmark_out)
  python  bench/python_bench.py --json FILE
  memory  the text table that quorvil_memory_bench prints

  python3 bench/report.py PEERS_JSON [PYTHON_JSON] [MEMORY_TXT]

Ratios compare times per document, the reference's over quorvil's: above 1,
quorvil is faster. C-face times are CPU time (medians when the runs were
repeated); Python times are medians of wall time.
"""

import json
import pathlib
import sys

# (operation, reference, the data sets on which a target applies, minimum ratio)
C_ROWS = (
    ("quorvil_parse", "rapidjson_parse", (), None),
    ("quorvil_serialize", "rapidjson_messages", ("flat", "nested"), 1.0),
    ("quorvil_to_json", "rapidjson_parse_write", ("flat", "nested"), 2.0),
    ("quorvil_from_json", "rapidjson_parse", ("flat", "nested", "twitter", "citm_catalog"), 1.0),
)
PARSE_MB_S_TARGET = ("flat", 500.0)
PYTHON_TARGETS = {"to_json": 2.0, "from_json": 2.5, "serialize": 2.0}
MEMORY_FACTOR = 5.0
MEMORY_FACTORS = {"quorvil_from_json": 3.0}  # operations held to a tighter bound
MEMORY_CONSTANT = 1 << 20  # the "plus a constant" of the memory target


def c_figures(path):
    """{(data, operation): (cpu seconds, MB/s)}, medians when there are any."""
    runs = json.loads(pathlib.Path(path).read_text())["benchmarks"]
    has_medians = any(r.get("aggregate_name") == "median" for r in runs)
    figures = {}
    for run in runs:
        if run.get("error_occurred"):
            continue
        if has_medians and run.get("aggregate_name") != "median":
            continue
        if not has_medians and run.get("run_type") == "aggregate":
            continue
        data, operation = run["run_name"].split("/", 1)
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run.get("time_unit", "ns")]
        figures[(data, operation)] = (run["cpu_time"] * unit, run.get("MB/s", 0.0))
    return figures


def verdict(value, minimum):
    if minimum is None:
        return ""
    return "met" if value >= minimum else "MISSED"


def print_c_table(figures):
    # Runs may come in any order (interleaved repetitions); the table does not.
    known = ("flat", "nested", "twitter", "citm_catalog", "canada")
    seen = list(dict.fromkeys(data for data, _ in figures))
    data_sets = [d for d in known if d in seen] + [d for d in seen if d not in known]
    print("C face, against RapidJSON in the same process")
    print(f"{'data':<13} {'operation':<18} {'MB/s':>8}  {'reference':<22} {'MB/s':>8} {'ratio':>7}  target")
    for data in data_sets:
        for operation, reference, target_sets, minimum in C_ROWS:
            if (data, operation) not in figures:
                continue
            seconds, mbps = figures[(data, operation)]
            ref_seconds, ref_mbps = figures.get((data, reference), (None, 0.0))
            ratio = ref_seconds / seconds if ref_seconds else 0.0
            target = ""
            if data in target_sets:
                target = f">= {minimum:.2f} {verdict(ratio, minimum)}"
            if (data, operation) == (PARSE_MB_S_TARGET[0], "quorvil_parse"):
                target = f">= {PARSE_MB_S_TARGET[1]:.0f} MB/s {verdict(mbps, PARSE_MB_S_TARGET[1])}"
            print(f"{data:<13} {operation:<18} {mbps:>8.1f}  {reference:<22} {ref_mbps:>8.1f} {ratio:>7.2f}  {target}")
        if (data, "quorvil_to_json") not in figures:
            print(f"{data:<13} (parse, to_json: its notation does not parse back)")


def print_python_table(path):
    results = json.loads(pathlib.Path(path).read_text())["results"]
    print("\nPython module, against the json module (medians)")
    print(f"{'data':<13} {'operation':<18} {'quorvil ms':>10} {'json ms':>9} {'speedup':>8}  {'equal':<5}  target")
    for r in results:
        speedup = r["json_seconds"] / r["quorvil_seconds"]
        minimum = PYTHON_TARGETS.get(r["operation"])
        target = f">= {minimum:.2f} {verdict(speedup, minimum)}" if minimum else ""
        print(f"{r['data']:<13} {r['operation']:<18} {r['quorvil_seconds'] * 1e3:>10.2f} "
              f"{r['json_seconds'] * 1e3:>9.2f} {speedup:>8.2f}  {'yes' if r['equal'] else 'NO':<5}  {target}")


def print_memory_table(path):
    print("\nC face memory: heap peak of one call, and per-call behaviour")
    print(f"{'data':<13} {'operation':<18} {'input':>9} {'peak':>10} {'x input':>7} {'grows':>6} "
          f"{'faults/call':>11}  target")
    for line in pathlib.Path(path).read_text().splitlines():
        cells = line.split()
        if len(cells) != 9 or not cells[2].isdigit():
            continue
        data, operation, size, peak, _, later, left, _, faults = cells
        size, peak, later, left = int(size), int(peak), int(later), int(left)
        # Usable sizes vary by a few bytes with where the allocator places
        # blocks; growth is anything left in use, or a peak that keeps rising.
        grows = "no" if left == 0 and later <= peak * 1.01 + 4096 else "YES"
        factor = MEMORY_FACTORS.get(operation, MEMORY_FACTOR)
        bound = factor * size + MEMORY_CONSTANT
        target = f"<= {factor:g}x + 1 MiB {verdict(bound - peak, 0)}"
        print(f"{data:<13} {operation:<18} {size:>9} {peak:>10} {peak / size:>7.2f} {grows:>6} "
              f"{float(faults):>11.1f}  {target}")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    print_c_table(c_figures(sys.argv[1]))
    if len(sys.argv) > 2:
        print_python_table(sys.argv[2])
    if len(sys.argv) > 3:
        print_memory_table(sys.argv[3])
    print("\nratio: reference time / quorvil time per document; speedup: json time / quorvil time;"
          "\nfaults/call: page faults of each call after the first in a fresh process (default allocator).")


if __name__ == "__main__":
    main()
