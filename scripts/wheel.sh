#!/usr/bin/env bash
# Builds the Python package for users, into dist/:
#   quorvil-<version>.tar.gz                                  the sdist
#   quorvil-<version>-cp314-cp314-manylinux_<glibc>_x86_64.whl
# The wheel is built from the sdist, as an installer would, by the project's
# scikit-build-core backend (pyproject.toml) without network access: Debian's
# build frontend and auditwheel come with the CPython 3.14 that
# setup-python.sh lays out. auditwheel then gives the wheel the manylinux tag
# that `auditwheel show` finds the module meets (the glibc and libstdc++
# symbol versions it needs), and the repaired wheel is shown again to confirm
# it. The last line of stdout is the wheel's path.
#
#   bash scripts/wheel.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/deps.sh
PY=$(bash scripts/setup-python.sh | tail -n 1)
work=build-wheel
version=$(sed -n 's/^project(quorvil VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

rm -rf "$work"
mkdir -p "$work/raw" dist
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# The build's output goes to a log, shown when it fails.
"$PY" -m build --no-isolation --outdir "$work/raw" . >"$work/build.log" 2>&1 || {
  tail -n 40 "$work/build.log" >&2
  echo "wheel.sh: the build failed; its output is in $work/build.log" >&2
  exit 1
}

sdist=$work/raw/quorvil-$version.tar.gz
raw=$work/raw/quorvil-$version-cp314-cp314-linux_x86_64.whl
[[ -f $sdist && -f $raw ]] || { echo "wheel.sh: the build left no $sdist and $raw" >&2; exit 1; }

# auditwheel show wraps its lines; read as one line, it says
# '... This constrains the platform tag to "manylinux_2_34_x86_64". ...'
show() {  # wheel, file to keep the report in
  "$PY" -m auditwheel show "$1" >"$2"
  tr -s '\n ' '  ' <"$2"
}
platform=$(show "$raw" "$work/show-raw.txt" | sed -n 's/.*constrains the platform tag to "\([^"]*\)".*/\1/p')
[[ $platform == manylinux_* ]] || {
  cat "$work/show-raw.txt" >&2
  echo "wheel.sh: auditwheel finds no manylinux tag for the module" >&2
  exit 1
}
"$PY" -m auditwheel repair --plat "$platform" --wheel-dir "$work/repaired" "$raw" >"$work/repair.log" 2>&1 || {
  cat "$work/repair.log" >&2
  exit 1
}
wheel=$(echo "$work"/repaired/quorvil-"$version"-cp314-cp314-*"$platform"*.whl)
[[ -f $wheel ]] || { echo "wheel.sh: auditwheel wrote no wheel tagged $platform" >&2; exit 1; }
report=$(show "$wheel" "$work/show-repaired.txt")
[[ $report == *"consistent with the following platform tag: \"$platform\""* ]] || {
  cat "$work/show-repaired.txt" >&2
  echo "wheel.sh: the repaired wheel does not meet $platform" >&2
  exit 1
}

rm -f dist/quorvil-"$version"[.-]*
cp "$sdist" "$wheel" dist/
echo "wheel.sh: dist/$(basename "$sdist") and, tagged $platform:" >&2
echo "$root/dist/$(basename "$wheel")"
