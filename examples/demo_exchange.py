"""One exchange between an application and a language-model agent.

The application offers three of its functions as tools, the agent answers with
call blocks, and the application runs each call and answers with the result
blocks. Run it with the built module on the path:

    PYTHONPATH=build/src/lib python3.14 examples/demo_exchange.py

(scripts/demo.sh builds the module and does exactly that.)
"""

import json
from typing import TypedDict

import quorvil


# The shapes of the returned records. Fields typed by another class become
# rows of their own schema, linked by numeric IDs.
class Weather(TypedDict):
    city: str
    temperature_c: float
    conditions: str
    humidity_pct: int


class Address(TypedDict):
    street: str
    city: str
    postcode: str


class Customer(TypedDict):
    name: str
    email: str
    address: Address


class Order(TypedDict):
    order_id: int
    status: str
    placed_on: str
    total: float
    customer: Customer


class Product(TypedDict):
    sku: str
    name: str


class LineItem(TypedDict):
    product: Product
    quantity: int
    unit_price: float


# The application's data.
WEATHER = {
    "Oslo": {"temperature_c": 4.5, "conditions": "light rain", "humidity_pct": 87},
    "Lisbon": {"temperature_c": 19.0, "conditions": "sunny", "humidity_pct": 55},
}
CUSTOMERS = {
    "C-7": {
        "name": "Ada Moreau",
        "email": "ada@example.com",
        "address": {"street": "12 Rue Cler", "city": "Paris", "postcode": "75007"},
    },
}
PRODUCTS = {
    "KB-01": {"sku": "KB-01", "name": "Mechanical keyboard"},
    "MS-02": {"sku": "MS-02", "name": "Wireless mouse"},
    "CB-03": {"sku": "CB-03", "name": "USB-C cable, 2 m"},
}
ORDERS = {
    1042: {
        "status": "shipped",
        "placed_on": "2024-05-14",
        "customer": "C-7",
        "lines": [("KB-01", 1, 89.0), ("MS-02", 1, 24.5), ("CB-03", 3, 7.9)],
    },
}


# The tools. `quorvil.tool` stores each one's definition in __quorvil__ and
# returns the function unchanged.
@quorvil.tool
def get_weather(city: str, units: str = "metric") -> Weather:
    """Current weather for a city."""
    if city not in WEATHER:
        raise LookupError(f"City not found: {city}")
    reading = dict(WEATHER[city], city=city)
    if units == "imperial":
        reading["temperature_c"] = round(reading["temperature_c"] * 9 / 5 + 32, 1)
    return reading


@quorvil.tool
def get_order(order_id: int) -> Order:
    """An order with its customer, by order number."""
    if order_id not in ORDERS:
        raise LookupError(f"No order {order_id}")
    order = ORDERS[order_id]
    total = sum(quantity * price for _, quantity, price in order["lines"])
    return {
        "order_id": order_id,
        "status": order["status"],
        "placed_on": order["placed_on"],
        "total": round(total, 2),
        "customer": CUSTOMERS[order["customer"]],
    }


@quorvil.tool
def list_order_items(order_id: int) -> list[LineItem]:
    """The line items of an order, one row per item."""
    if order_id not in ORDERS:
        raise LookupError(f"No order {order_id}")
    return [
        {"product": PRODUCTS[sku], "quantity": quantity, "unit_price": price}
        for sku, quantity, price in ORDERS[order_id]["lines"]
    ]


TOOLS = {func.__name__: func for func in (get_weather, get_order, list_order_items)}


def section(title):
    print(f"\n==== {title} ====\n")


def arguments_for(func, pairs):
    """Call arguments arrive as text; the stored definition says which are numbers."""
    [functions] = [m["Functions"] for m in quorvil.parse(func.__quorvil__) if "Functions" in m]
    types = {p["name"]: p["param_type"] for p in functions["functions"][0]["inputs"]}
    convert = {"Int": int, "Float": float}
    return {key: convert.get(types.get(key), str)(value) for key, value in pairs}


def answer(call_text):
    """Runs the call block an agent sent and returns the result text for it."""
    [message] = quorvil.parse(call_text)
    call = message["Call"]
    func = TOOLS[call["function_name"]]
    try:
        value = func(**arguments_for(func, call["arguments"]))
    except LookupError as error:
        return quorvil.serialize_result(func, [], "ERROR", str(error))
    return quorvil.serialize_result(func, value)


def main():
    section("What the agent is shown")
    print("".join(func.__quorvil__ for func in TOOLS.values()), end="")

    calls = [
        "[CALL]\n[get_weather]\ncity:Oslo\n",
        "[CALL]\n[get_order]\norder_id:1042\n",
        "[CALL]\n[list_order_items]\norder_id:1042\n",
        "[CALL]\n[get_weather]\ncity:Atlantis\nunits:imperial\n",
    ]
    for call_text in calls:
        section("The agent calls")
        print(call_text, end="")
        result = answer(call_text)
        section("The application answers")
        print(result, end="")
        section("The same answer as a JSON document")
        print(json.dumps(quorvil.to_json(result), indent=2, ensure_ascii=False))


if __name__ == "__main__":
    main()
