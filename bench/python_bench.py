"""The Python face against the standard json module, on the data sets of the
C benchmarks (bench/export_bench.cpp, bench/import_bench.cpp):

  to_json(text)    against json.loads of the same document as JSON text
  from_json(obj)   against json.dumps(obj)

Both sides build or read the same Python objects, so the ratio says what the
module costs compared with the interpreter's own JSON code. Times are medians
of repeated runs.

  QUORVIL_BUILD_DIR=build python3.14 bench/python_bench.py [repeats]
"""

import ctypes
import json
import os
import pathlib
import random
import statistics
import sys
import time

build = pathlib.Path(os.environ.get("QUORVIL_BUILD_DIR", "build"))
sys.path.insert(0, str(build / "src" / "lib"))
import quorvil  # noqa: E402


# ---- The data sets. The tables are those of export_bench.cpp exactly; the
# documents have the shapes and sizes of import_bench.cpp, drawn from a seeded
# generator of their own.

def flat_table(records):
    lines = ["[SCHEMA:Customer]", "ID:int|name:str|email:str|score:float|tags:any", "[DATA]"]
    for i in range(records):
        lines.append(f'{i}|Customer {i}|c{i}@example.org|{i % 100}.5|["a","b"]')
    return "\n".join(lines) + "\n"


def customers_with_orders(customers, orders):
    lines = ["[SCHEMA:Customer]", "ID:int|name:str|city:str", "[DATA]"]
    for i in range(customers):
        lines.append(f"{i}|Customer {i}|City {i % 50}")
    lines += ["", "[SCHEMA:Order]", "ID:int|@Customer.ID:int|item:str|total:float", "[DATA]"]
    for o in range(orders):
        lines.append(f"{o}|{o * 7919 % customers}|item {o % 97}|{o % 1000}.25")
    return "\n".join(lines) + "\n"


def flat_items(count):
    rng = random.Random(7)
    names = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot"]
    cities = ["Oslo", "Lima", "Pune", "Kyiv", "Bern"]
    return {"items": [
        {"id": i + 1,
         "qty": rng.randrange(1000),
         "rank": rng.randrange(200000) - 100000,
         "price": rng.randrange(100000) / 100.0,
         "score": round(rng.randrange(1000000) / 1e4, 2),
         "name": f"{rng.choice(names)}_{rng.randrange(100)}",
         "city": rng.choice(cities),
         "code": f"C{rng.randrange(100000)}"}
        for i in range(count)]}


def nested_orders(count):
    rng = random.Random(11)
    orders = []
    item_id = 0
    for i in range(count):
        items = []
        for _ in range(3 + rng.randrange(3)):
            item_id += 1
            items.append({"sku": f"SKU-{item_id}", "qty": 1 + rng.randrange(9),
                          "price": rng.randrange(10000) / 100.0})
        orders.append({
            "ID": 100000 + i,
            "status": "shipped",
            "total": rng.randrange(100000) / 100.0,
            "customer": {"name": f"Customer {rng.randrange(5000)}",
                         "email": f"c{rng.randrange(5000)}@example.com",
                         "tier": rng.randrange(4)},
            "items": items,
        })
    return {"page": 1, "total": count, "orders": orders}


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
        for name in ("quorvil_to_json", "quorvil_from_json"):
            getattr(lib, name).restype = ctypes.c_void_p
            getattr(lib, name).argtypes = [ctypes.c_char_p]
        lib.quorvil_free_string.argtypes = [ctypes.c_void_p]
        self.lib = lib

    def run(self, name, data):
        pointer = getattr(self.lib, name)(data)
        assert pointer, f"{name} returned null"
        self.lib.quorvil_free_string(pointer)


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    c_face = CFace(quorvil.__file__)
    print(f"quorvil module: {quorvil.__file__}")
    print(f"median of {repeats} runs; ratio = quorvil / json (below 1: quorvil is faster)\n")
    header = f"{'data set':<34}{'quorvil':>12}{'json':>12}{'ratio':>8}{'C face':>12}"

    print("to_json(text) vs json.loads(json_text)")
    print(header)
    for label, text in (("flat table, 10,000 records", flat_table(10000)),
                        ("customers 10,000 + orders 30,000", customers_with_orders(10000, 30000))):
        document = quorvil.to_json(text)
        json_text = json.dumps(document, separators=(",", ":"), ensure_ascii=False)
        assert json.loads(json_text) == document
        ours = median_seconds(quorvil.to_json, text, repeats)
        theirs = median_seconds(json.loads, json_text, repeats)
        c_time = median_seconds(lambda t: c_face.run("quorvil_to_json", t), text.encode(), repeats)
        print(f"{label:<34}{ours * 1e3:>10.2f}ms{theirs * 1e3:>10.2f}ms{ours / theirs:>8.2f}"
              f"{c_time * 1e3:>10.2f}ms")

    print("\nfrom_json(obj) vs json.dumps(obj)")
    print(header)
    for label, document in (("flat items, 10,000", flat_items(10000)),
                            ("nested orders, 2,000", nested_orders(2000))):
        json_text = json.dumps(document, separators=(",", ":")).encode()
        ours = median_seconds(quorvil.from_json, document, repeats)
        theirs = median_seconds(json.dumps, document, repeats)
        c_time = median_seconds(lambda t: c_face.run("quorvil_from_json", t), json_text, repeats)
        print(f"{label:<34}{ours * 1e3:>10.2f}ms{theirs * 1e3:>10.2f}ms{ours / theirs:>8.2f}"
              f"{c_time * 1e3:>10.2f}ms")
    print("\nC face: the exported function on the text or on the JSON text, through ctypes.")


if __name__ == "__main__":
    main()
