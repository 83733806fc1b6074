#!/usr/bin/env python3
"""Writes the generated benchmark documents bench/data/flat.json and
bench/data/nested.json. Seeded, so a rerun gives the same bytes; the output is
committed and this script only needs to run again when the shapes change.

flat:   10,000 records of 8 fields (ints, floats, short strings) in one array.
nested: 2,000 orders, each with a customer object and 3 to 5 line items.
"""
import json
import os
import random

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")

FIRST = ["Ada", "Bo", "Cleo", "Dev", "Eli", "Fay", "Gus", "Hana", "Ivo", "Jun", "Kai", "Lea"]
LAST = ["Moss", "Nagy", "Okoro", "Park", "Quinn", "Ruiz", "Sato", "Tran", "Ueda", "Voss"]
CITIES = ["Oslo", "Lima", "Pune", "Kyiv", "Bern", "Quito", "Accra", "Perth", "Kyoto", "Porto"]
TAGS = ["new", "gold", "trial", "basic", "pro", "team"]
STATUS = ["placed", "paid", "packed", "shipped", "delivered", "returned"]
PRODUCTS = ["cable", "lamp", "mug", "desk", "chair", "pen", "notebook", "bag", "bottle", "clock"]


def money(rng, low, high):
    return round(rng.uniform(low, high), 2)


def flat(rng):
    records = []
    for i in range(10000):
        records.append({
            "id": 100000 + i,
            "name": f"{rng.choice(FIRST)} {rng.choice(LAST)}",
            "city": rng.choice(CITIES),
            "age": rng.randint(18, 90),
            "visits": rng.randint(0, 50000),
            "score": money(rng, 0, 100),
            "ratio": round(rng.random(), 4),
            "tag": rng.choice(TAGS),
        })
    return {"records": records}


def nested(rng):
    orders = []
    for i in range(2000):
        items = []
        for _ in range(rng.randint(3, 5)):
            items.append({
                "sku": f"SKU-{rng.randint(1000, 9999)}",
                "product": rng.choice(PRODUCTS),
                "qty": rng.randint(1, 9),
                "price": money(rng, 1, 200),
            })
        customer_id = rng.randint(1, 5000)
        orders.append({
            "order_no": 500000 + i,
            "status": rng.choice(STATUS),
            "placed": f"2024-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}",
            "total": round(sum(item["qty"] * item["price"] for item in items), 2),
            "customer": {
                "customer_no": customer_id,
                "name": f"{rng.choice(FIRST)} {rng.choice(LAST)}",
                "email": f"c{customer_id}@example.com",
                "city": rng.choice(CITIES),
            },
            "items": items,
        })
    return {"orders": orders}


def write(name, document):
    path = os.path.join(HERE, name)
    with open(path, "w", encoding="utf-8") as out:
        json.dump(document, out, separators=(",", ":"), ensure_ascii=False)
    print(f"{path}: {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    write("flat.json", flat(random.Random(20240901)))
    write("nested.json", nested(random.Random(20240902)))
