#!/usr/bin/env bash
# The demo exchange: installs what is missing, lays out CPython 3.14, builds the
# Python module into build/ and runs examples/demo_exchange.py, which offers
# three tools to an agent, answers its calls and prints every block exchanged.
# Build output goes to stderr; stdout is the exchange alone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/deps.sh
PY=$(bash scripts/setup-python.sh | tail -n 1)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE="$PY" >&2
cmake --build build -j "$(nproc)" --target quorvil_python >&2

PYTHONPATH="$root/build/src/lib" exec "$PY" examples/demo_exchange.py
