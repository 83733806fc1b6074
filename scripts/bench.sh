#!/usr/bin/env bash
# Runs the benchmarks and prints one table: builds a Release tree with the
# Python module (build-bench/), runs the C face against RapidJSON in one
# process (medians of repeated runs), the memory check and the Python module
# against the json module, all on the data sets in bench/data, then joins the
# figures with the targets (bench/report.py); last, the hash-flooding ratios
# (colliding keys against random ones), and time and peak heap per input
# byte against input size on the hostile shapes (bench/scaling.py). The raw
# output of each program stays in build-bench/results/.
#
#   bash scripts/bench.sh            # about four minutes on two cores, once built
#   REPETITIONS=11 bash scripts/bench.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/deps.sh
PY=$(bash scripts/setup-python.sh | tail -n 1)
dir=build-bench
results="$dir/results"
repetitions=${REPETITIONS:-7}

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE="$PY" -DQUORVIL_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target quorvil_peers_bench quorvil_memory_bench quorvil_flooding_bench \
  quorvil_python >/dev/null
mkdir -p "$results"

echo "C face against RapidJSON ($repetitions repetitions)..." >&2
# Repetitions of all benchmarks run interleaved in random order, so that a
# change of load on the machine falls on quorvil and RapidJSON alike.
"$dir/bench/quorvil_peers_bench" --benchmark_repetitions="$repetitions" --benchmark_min_time=0.5 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_color=false \
  --benchmark_out="$results/peers.json" --benchmark_out_format=json >"$results/peers.txt" 2>&1
echo "memory..." >&2
"$dir/bench/quorvil_memory_bench" >"$results/memory.txt"
echo "hash flooding..." >&2
"$dir/bench/quorvil_flooding_bench" --benchmark_repetitions=3 --benchmark_min_time=0.2 \
  --benchmark_report_aggregates_only=true >"$results/flooding.txt" 2>&1
echo "scaling..." >&2
QUORVIL_BUILD_DIR="$dir" "$PY" bench/scaling.py >"$results/scaling.txt"
echo "Python module against json..." >&2
QUORVIL_BUILD_DIR="$dir" "$PY" bench/python_bench.py --json "$results/python.json" >"$results/python.txt"

echo
"$PY" bench/report.py "$results/peers.json" "$results/python.json" "$results/memory.txt"
sed -n '/^Hash flooding/,$p' "$results/flooding.txt"
echo
echo "Time and peak heap per input byte at n, 2n, 4n, 8n (C face)"
cat "$results/scaling.txt"
