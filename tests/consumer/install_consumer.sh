#!/usr/bin/env bash
# Installs a build tree into a fresh prefix, checks what landed there, then
# builds consumer.c against the prefix twice, through pkg-config and through
# find_package, and runs both programs.
#   install_consumer.sh BUILD_DIR C_COMPILER CMAKE [SANITIZER_FLAGS [PYTHON]]
# SANITIZER_FLAGS are the -fsanitize options the library was built with (the
# programs must carry the same runtime); PYTHON, when given, imports the
# installed module from the prefix.
set -euo pipefail
build=$1 cc=$2 cmake=$3 sanitize=${4:-} python=${5:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "install_consumer: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

for file in include/quorvil.h lib/libquorvil.so lib/libquorvil.so.0 lib/pkgconfig/quorvil.pc \
    lib/cmake/quorvil/quorvilConfig.cmake lib/cmake/quorvil/quorvilConfigVersion.cmake \
    lib/cmake/quorvil/quorvilTargets.cmake; do
  [[ -e $prefix/$file ]] || fail "$file not installed"
done
soname=$(readelf -d "$prefix/lib/libquorvil.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname == libquorvil.so.0 ]] || fail "SONAME is '$soname', not libquorvil.so.0"
[[ $(readlink "$prefix/lib/libquorvil.so") == libquorvil.so.0 ]] || fail "libquorvil.so is no link to the SONAME"
[[ -f $prefix/lib/$(readlink "$prefix/lib/libquorvil.so.0") ]] || fail "libquorvil.so.0 points at no file"
# The static core stays inside the shared library: nothing may name it.
if grep -rq quorvil_core "$prefix/lib/cmake/quorvil"; then fail "the CMake package names quorvil_core"; fi

# Both programs must run against the prefix's library, not the build tree's.
check_linked() {  # program
  local loaded
  loaded=$(ldd "$1" | sed -n 's/.*libquorvil\.so\.0 => \(.*\) (0x.*/\1/p')
  [[ -n $loaded && $(readlink -f "$loaded") == $(readlink -f "$prefix/lib/libquorvil.so.0") ]] \
    || fail "$1 does not load the installed library but '$loaded'"
  "$1"
}

echo "== pkg-config"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
[[ $(pkg-config --modversion quorvil) == "$(sed -n 's/^Version: //p' "$PKG_CONFIG_PATH/quorvil.pc")" ]] \
  || fail "pkg-config does not read quorvil.pc"
libdir=$(pkg-config --variable=libdir quorvil)
# shellcheck disable=SC2046,SC2086  # flags are word lists
"$cc" -std=c11 -Wall -Wextra -Werror -pedantic $sanitize $(pkg-config --cflags quorvil) \
  "$here/consumer.c" -o "$work/consumer-pkg-config" $(pkg-config --libs quorvil) -Wl,-rpath,"$libdir"
check_linked "$work/consumer-pkg-config"

echo "== find_package"
"$cmake" -S "$here" -B "$work/consumer-build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$sanitize" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
"$cmake" --build "$work/consumer-build" >/dev/null
check_linked "$work/consumer-build/consumer"

if [[ -n $python ]]; then
  echo "== Python module"
  site=$prefix/lib/python3.14/site-packages
  for file in quorvil.pyi quorvil-stubs/__init__.pyi quorvil-stubs/py.typed \
      quorvil_agent/__init__.py quorvil_agent/__init__.pyi quorvil_agent/py.typed; do
    [[ -e $site/$file ]] || fail "$file not installed"
  done
  PYTHONPATH=$site "$python" -c '
import sys, quorvil, quorvil_agent
assert quorvil.__file__.startswith(sys.argv[1]), quorvil.__file__
assert quorvil_agent.__file__.startswith(sys.argv[1]), quorvil_agent.__file__
assert quorvil.to_json("[SCHEMA:U]\nid:int\n[DATA]\n7\n") == {"U": [{"id": 7}]}
print("the installed module imports and converts")' "$site"
fi
