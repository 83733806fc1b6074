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
echo "== ThreadSanitizer: the C face from 8 threads"
step_start=$SECONDS
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVIL_SANITIZE=thread \
  -DQUORVIL_BENCH=OFF -DQUORVIL_PYTHON=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target ffi_threads_test
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/tests/ffi_threads_test --gtest_brief=1
echo "   ThreadSanitizer step: $((SECONDS - step_start)) s"

echo "== valgrind memcheck: the C tests, a few core tests and the fuzz corpus replays (release build)"
step_start=$SECONDS
memcheck() {
  QUORVIL_QUICK=1 valgrind -q --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect "$@"
}
for test in build/tests/ffi_*_test build/tests/limits_test build/tests/json_reader_test build/tests/parser_test; do
  echo "   $test"
  memcheck "$test" --gtest_brief=1
done
fuzz_targets=(parse_roundtrip from_json_parse json_roundtrip to_json_write c_api)
for target in "${fuzz_targets[@]}"; do
  echo "   fuzz replay $target"
  memcheck "build/fuzz/fuzz_${target}_replay" "fuzz/corpus/$target"
done
echo "   valgrind step: $((SECONDS - step_start)) s"

fuzzer_runtime="$(clang-14 -print-resource-dir 2>/dev/null)/lib/linux/libclang_rt.fuzzer-x86_64.a"
if command -v clang++-14 >/dev/null && [ -f "$fuzzer_runtime" ]; then
  echo "== libFuzzer: each target for 20 s on its seed corpus"
  step_start=$SECONDS
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O2 -g" \
    -DQUORVIL_FUZZ=ON -DQUORVIL_TESTS=OFF -DQUORVIL_BENCH=OFF -DQUORVIL_PYTHON=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs" --target "${fuzz_targets[@]/#/fuzz_}"
  for target in "${fuzz_targets[@]}"; do
    case $target in
      parse_roundtrip | to_json_write) dict=notation.dict ;;
      json_roundtrip | from_json_parse) dict=json.dict ;;
      *) dict=c_api.dict ;;
    esac
    # New inputs go to a scratch folder: the seed corpus stays as committed.
    scratch=$(mktemp -d)
    log=build-fuzz/fuzz-$target.log
    if ! ASAN_OPTIONS=detect_leaks=1 "build-fuzz/fuzz/fuzz_$target" -max_total_time=20 -rss_limit_mb=2048 \
        -timeout=20 -dict="fuzz/$dict" -artifact_prefix="build-fuzz/crash-$target-" -print_final_stats=1 \
        "$scratch" "fuzz/corpus/$target" >"$log" 2>&1; then
      tail -n 60 "$log"
      echo "fuzz target $target failed; the input is in build-fuzz/crash-$target-*" >&2
      exit 1
    fi
    echo "   $target: $(grep -a -m1 -E '^#[0-9]+[[:space:]]+DONE' "$log" | sed -E 's/ +/ /g')"
    rm -rf "$scratch"
  done
  echo "   libFuzzer step: $((SECONDS - step_start)) s"
else
  echo "== libFuzzer: skipped (clang-14 with libFuzzer not found)"
fi
echo "all test suites passed"
