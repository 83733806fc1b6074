"""examples/demo_exchange.py runs against the built module and prints every
block of the exchange."""

import os
import pathlib
import subprocess
import sys

import quorvil

DEMO = pathlib.Path(__file__).resolve().parents[2] / "examples" / "demo_exchange.py"

EXPECTED_BLOCKS = [
    # What the agent is shown.
    "[SCHEMA:Address]\nID:int|street:str|city:str|postcode:str\n\n"
    "[SCHEMA:Customer]\nID:int|name:str|email:str|address:@Address.ID\n\n"
    "[FUNCTIONS]\n[get_order]\nDESC[An order with its customer, by order number.]\n"
    "IN[order_id:int*]\n"
    "OUT[order_id:int*|status:str*|placed_on:str*|total:float*|customer:@Customer.ID*]\n\n",
    "[FUNCTIONS]\n[list_order_items]\nDESC[The line items of an order, one row per item.]\n"
    "IN[order_id:int*]\nOUT[product:@Product.ID*|quantity:int*|unit_price:float*]\n\n",
    # The calls and their results.
    "[CALL]\n[get_order]\norder_id:1042\n",
    "[SCHEMA:Address]\nID:int|street:str|city:str|postcode:str\n[DATA]\n1|12 Rue Cler|Paris|75007\n\n"
    "[SCHEMA:Customer]\nID:int|name:str|email:str|address:@Address.ID\n[DATA]\n"
    "1|Ada Moreau|ada@example.com|1\n\n"
    "[RESULT]\n[order_id:int|status:str|placed_on:str|total:float|customer:@Customer.ID]\n"
    "1042|shipped|2024-05-14|137.2|1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
    "[SCHEMA:Product]\nID:int|sku:str|name:str\n[DATA]\n1|KB-01|Mechanical keyboard\n"
    "2|MS-02|Wireless mouse\n3|CB-03|USB-C cable, 2 m\n\n"
    "[RESULT]\n[product:@Product.ID|quantity:int|unit_price:float]\n"
    "1|1|89.0\n2|1|24.5\n3|3|7.9\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
    "[RESULT]\n[city:str|temperature_c:float|conditions:str|humidity_pct:int]\n"
    "Oslo|4.5|light rain|87\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
    "[RESULT]\n[city:str|temperature_c:float|conditions:str|humidity_pct:int]\n"
    "[STATUS:str]\nERROR\n[ERROR:str]\nCity not found: Atlantis\n",
    # to_json of a result.
    '    "error": "City not found: Atlantis",\n    "status": "ERROR"',
]


def test_demo_prints_the_whole_exchange():
    env = dict(os.environ, PYTHONPATH=os.path.dirname(quorvil.__file__))
    run = subprocess.run(
        [sys.executable, str(DEMO)], env=env, capture_output=True, text=True, timeout=60
    )
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""
    for block in EXPECTED_BLOCKS:
        assert block in run.stdout
