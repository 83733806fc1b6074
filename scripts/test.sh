#!/usr/bin/env bash
# Runs every test: installs what is missing, lays out CPython 3.14, builds the
# library, the Python module and the tests, runs them, then runs them again in
# an AddressSanitizer + UndefinedBehaviorSanitizer build. Fails on any failure
# or sanitizer report.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

jobs=$(nproc)
bash scripts/deps.sh
PY=$(bash scripts/setup-python.sh | tail -n 1)

configure_and_build() {  # dir, extra cmake args...
  local dir=$1
  shift
  cmake -S . -B "$dir" -DPython3_EXECUTABLE="$PY" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_pytest() {  # build dir, extra env...
  local dir=$1
  shift
  [ -d tests/python ] && compgen -G "tests/python/test_*.py" >/dev/null || return 0
  env QUORVIL_BUILD_DIR="$root/$dir" PYTHONPATH="$root/$dir/src/lib" "$@" \
    "$PY" -m pytest -q -p no:cacheprovider tests/python
}

echo "== release build"
configure_and_build build -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build --output-on-failure -j "$jobs"
run_pytest build

echo "== ASan + UBSan build"
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVIL_SANITIZE=address -DQUORVIL_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs"
asan_rt=$(g++ -print-file-name=libasan.so)
run_pytest build-asan LD_PRELOAD="$asan_rt" PYTHONMALLOC=malloc ASAN_OPTIONS=detect_leaks=0:halt_on_error=1
echo "all test suites passed"
