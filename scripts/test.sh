#!/usr/bin/env bash
# Runs the tests stage by stage, after installing what is missing and laying
# out CPython 3.14:
#
#   bash scripts/test.sh                  every stage, in this order
#   bash scripts/test.sh release asan     only the stages named
#
#   release   Release build in build/: ctest runs the C++ suites, the pytest
#             suites and the consumer checks (install, pip install, examples)
#   asan      the same in an ASan + UBSan build (build-asan/)
#   tsan      the C face from 8 threads under ThreadSanitizer (build-tsan/)
#   valgrind  memcheck on the C tests, a few core tests and the fuzz corpus
#             replays, in the release build
#   fuzz      each libFuzzer target for 20 s on its seed corpus (build-fuzz/)
#   wheel     scripts/wheel.sh, then the wheel installed into a fresh venv runs
#             the doctests of the README and of its long description, the
#             stubs check with mypy and the quorvil_agent suite
#
# A failing stage does not stop the ones after it; every stage prints its time
# and the last line sums up. The exit status is non-zero when a stage failed.
# scripts/clean.sh removes the build folders.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

all_stages=(release asan tsan valgrind fuzz wheel)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
  [[ " ${all_stages[*]} " == *" $stage "* ]] || {
    echo "test.sh: unknown stage '$stage'; stages: ${all_stages[*]}" >&2
    exit 2
  }
done

jobs=$(nproc)
bash scripts/deps.sh
PY=$(bash scripts/setup-python.sh | tail -n 1)

configure_and_build() {  # dir, cmake args... [-- build targets...]
  local dir=$1 args=() targets=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=(--target "$@")
  cmake -S . -B "$dir" -DPython3_EXECUTABLE="$PY" "${args[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}

# The pytest suites are ctest tests too (label "python", one label per suite),
# so ctest alone runs everything a build holds.
stage_release() {
  configure_and_build build -DCMAKE_BUILD_TYPE=Release
  ctest --test-dir build --output-on-failure -j "$jobs"
}

stage_asan() {
  configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVIL_SANITIZE=address -DQUORVIL_BENCH=OFF
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

stage_tsan() {
  configure_and_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVIL_SANITIZE=thread \
    -DQUORVIL_BENCH=OFF -DQUORVIL_PYTHON=OFF -- ffi_threads_test
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/tests/ffi_threads_test --gtest_brief=1
}

fuzz_targets=(parse_roundtrip from_json_parse json_roundtrip to_json_write c_api)

memcheck() {
  QUORVIL_QUICK=1 valgrind -q --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect "$@"
}

stage_valgrind() {
  local tests=(limits_test json_reader_test parser_test)
  tests+=($(cd tests/cpp && ls ffi_*_test.cpp | sed 's/\.cpp$//'))
  local replays=("${fuzz_targets[@]/#/fuzz_}")
  configure_and_build build -DCMAKE_BUILD_TYPE=Release -- "${tests[@]}" "${replays[@]/%/_replay}"
  for test in "${tests[@]}"; do
    echo "   $test"
    memcheck "build/tests/$test" --gtest_brief=1
  done
  for target in "${fuzz_targets[@]}"; do
    echo "   fuzz replay $target"
    memcheck "build/fuzz/fuzz_${target}_replay" "fuzz/corpus/$target"
  done
}

stage_fuzz() {
  local runtime
  runtime="$(clang-14 -print-resource-dir 2>/dev/null)/lib/linux/libclang_rt.fuzzer-x86_64.a"
  if ! command -v clang++-14 >/dev/null || [ ! -f "$runtime" ]; then
    echo "clang-14 with libFuzzer not found" >&2
    return 1
  fi
  CC=clang-14 CXX=clang++-14 configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O2 -g" \
    -DQUORVIL_FUZZ=ON -DQUORVIL_TESTS=OFF -DQUORVIL_BENCH=OFF -DQUORVIL_PYTHON=OFF -- "${fuzz_targets[@]/#/fuzz_}"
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
      return 1
    fi
    echo "   $target: $(grep -a -m1 -E '^#[0-9]+[[:space:]]+DONE' "$log" | sed -E 's/ +/ /g')"
    rm -rf "$scratch"
  done
  # A memory bomb is a document whose import holds many times its size:
  # hunt for one under a memory limit of the fuzzer's own need plus eight
  # times the longest input. That need (the fuzzer, its corpus and the
  # sanitizer's shadow, with a small quarantine so that freed blocks do not
  # pile up) measured 83 to 90 MB on the seed corpus; 128 MB leaves room.
  scratch=$(mktemp -d)
  log=build-fuzz/fuzz-from_json_parse-rss.log
  local max_len=65536 own_need_mb=128
  local rss_limit_mb=$(( own_need_mb + (8 * max_len + 1048575) / 1048576 ))
  if ! ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16 build-fuzz/fuzz/fuzz_from_json_parse -max_total_time=20 \
      -max_len=$max_len -rss_limit_mb=$rss_limit_mb -malloc_limit_mb=64 -timeout=10 -dict=fuzz/json.dict \
      -artifact_prefix="build-fuzz/crash-from_json_parse-rss-" -print_final_stats=1 \
      "$scratch" fuzz/corpus/from_json_parse >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "the import used too much memory; the input is in build-fuzz/crash-from_json_parse-rss-*" >&2
    return 1
  fi
  echo "   from_json_parse under $rss_limit_mb MB: $(grep -a -m1 -E '^#[0-9]+[[:space:]]+DONE' "$log" | sed -E 's/ +/ /g')"
  rm -rf "$scratch"
}

stage_wheel() {
  local wheel
  wheel=$(bash scripts/wheel.sh | tail -n 1)
  bash tests/consumer/wheel_install.sh "$PY" "$wheel" "$root"
}

duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

summary=() failed=()
started=$SECONDS
for stage in "${stages[@]}"; do
  echo "== $stage"
  stage_start=$SECONDS
  # In a subshell with errexit of its own: the first failing command ends the
  # stage, and the run goes on with the next one.
  set +e
  (set -e; "stage_$stage")
  status=$?
  set -e
  took=$(duration $((SECONDS - stage_start)))
  if [ $status -eq 0 ]; then
    echo "== $stage passed in $took"
    summary+=("$stage $took")
  else
    echo "== $stage FAILED (exit $status) after $took"
    summary+=("$stage FAILED $took")
    failed+=("$stage")
  fi
done

total=$(duration $((SECONDS - started)))
times=$(printf '%s, ' "${summary[@]}")
times=${times%, }
if [ ${#failed[@]} -eq 0 ]; then
  echo "test.sh: every stage passed in $total ($times)"
else
  echo "test.sh: ${#failed[@]} of ${#stages[@]} stages FAILED (${failed[*]}) in $total ($times)"
  exit 1
fi
