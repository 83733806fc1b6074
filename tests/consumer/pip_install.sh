#!/usr/bin/env bash
# Builds and installs the Python package the way a user does, offline:
#   pip install --no-build-isolation --target DIR <source>
# then imports it from DIR in a fresh interpreter and checks the stubs.
#   pip_install.sh PYTHON SOURCE_DIR CACHE_DIR
# CACHE_DIR keeps the CMake build between runs, so only the first run
# compiles everything.
set -euo pipefail
python=$1 source=$2 cache=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
target=$(mktemp -d)
trap 'rm -rf "$target"' EXIT

"$python" -m pip install --quiet --no-build-isolation --no-deps --no-index --no-cache-dir \
  --disable-pip-version-check --root-user-action=ignore \
  --target "$target" --config-settings=build-dir="$cache" "$source"

cd "$target"
env -u QUORVIL_BUILD_DIR PYTHONPATH="$target" "$python" "$here/check_installed_module.py" \
  "$target" "$source/src/lib"
