"""How much smaller the same data is in the notation than in compact JSON.

For each benchmark data set (bench/data/*.json) prints the bytes of the
document as compact JSON and of what quorvil.from_json writes for it, and,
when the npm package gpt-tokenizer is installed under .deps/node, the tokens
of both under the o200k_base encoding. The last column tells how much of the
input the notation carries: the share of the input's scalar values found
again in quorvil.to_json of the notation ("does not read back" when it does
not parse).

    PYTHONPATH=build/src/lib python3.14 bench/token_economy.py [--install-tokenizer]

--install-tokenizer first runs `npm install` of gpt-tokenizer into
.deps/node (git-ignored); counting needs no network after that.
"""

import argparse
import collections
import json
import pathlib
import shutil
import subprocess
import sys

import quorvil

ROOT = pathlib.Path(__file__).resolve().parents[1]
DATA = ROOT / "bench" / "data"
DATA_SETS = ["flat", "nested", "twitter", "citm_catalog", "canada"]
NODE_DIR = ROOT / ".deps" / "node"
TOKENIZER = "gpt-tokenizer@2.9.0"
ENCODING = "o200k_base"

# Reads a JSON array of strings on stdin, prints the token count of each.
COUNT_TOKENS_JS = """
const path = require('path');
const load = require('module').createRequire(path.join(process.argv[1], 'index.js'));
const { encode } = load('gpt-tokenizer/encoding/%s');
let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  console.log(JSON.stringify(JSON.parse(input).map((text) => encode(text).length)));
});
""" % ENCODING


def tokenizer_ready():
    return shutil.which("node") and (NODE_DIR / "node_modules" / "gpt-tokenizer").is_dir()


def install_tokenizer():
    NODE_DIR.mkdir(parents=True, exist_ok=True)
    subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--silent", TOKENIZER],
                   cwd=NODE_DIR, check=True)


def count_tokens(texts):
    done = subprocess.run(["node", "-e", COUNT_TOKENS_JS, str(NODE_DIR)], input=json.dumps(texts),
                          capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def scalars(value, counter):
    """Counts the scalar values of a JSON tree by type and value."""
    stack = [value]
    while stack:
        item = stack.pop()
        if isinstance(item, dict):
            stack.extend(item.values())
        elif isinstance(item, list):
            stack.extend(item)
        else:
            counter[(type(item).__name__, item)] += 1
    return counter


def carried(document, notation):
    """The share of the document's scalar values that the notation gives back."""
    try:
        back = quorvil.to_json(notation)
    except ValueError:
        return None
    wanted = scalars(document, collections.Counter())
    found = scalars(back, collections.Counter())
    kept = sum(min(count, found[key]) for key, count in wanted.items())
    return kept / sum(wanted.values())


def saved(before, after):
    """The share saved, in whole percent (never "-0%")."""
    return f"{round(100 * (1 - after / before)) + 0}%"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--install-tokenizer", action="store_true",
                        help=f"npm install {TOKENIZER} into .deps/node first")
    args = parser.parse_args()
    if args.install_tokenizer and not tokenizer_ready():
        install_tokenizer()

    rows = []
    for name in DATA_SETS:
        document = json.loads((DATA / f"{name}.json").read_text(encoding="utf-8"))
        compact = json.dumps(document, ensure_ascii=False, separators=(",", ":"))
        notation = quorvil.from_json(document)
        rows.append((name, compact, notation, carried(document, notation)))

    tokens = None
    if tokenizer_ready():
        counts = count_tokens([text for row in rows for text in row[1:3]])
        tokens = [counts[i:i + 2] for i in range(0, len(counts), 2)]

    header = "| data set | compact JSON bytes | notation bytes | bytes saved |"
    rule = "|---|--:|--:|--:|"
    if tokens:
        header += " JSON tokens | notation tokens | tokens saved |"
        rule += "--:|--:|--:|"
    print(header + " values carried |")
    print(rule + "--:|")
    for index, (name, compact, notation, share) in enumerate(rows):
        json_bytes, notation_bytes = len(compact.encode()), len(notation.encode())
        line = f"| {name} | {json_bytes:,} | {notation_bytes:,} | {saved(json_bytes, notation_bytes)} |"
        if tokens:
            json_tokens, notation_tokens = tokens[index]
            line += f" {json_tokens:,} | {notation_tokens:,} | {saved(json_tokens, notation_tokens)} |"
        line += " does not read back |" if share is None else f" {share:.0%} |"
        print(line)
    if not tokens:
        print(f"\n(tokens: run with --install-tokenizer to count {ENCODING} tokens)", file=sys.stderr)


if __name__ == "__main__":
    main()
