#!/usr/bin/env bash
# Installs a wheel into a fresh virtual environment without the system's
# site-packages, the way a user does, and checks it there: the module and its
# stubs where pip put them, the distribution's metadata, then the doctests of
# the README and of the package's description, the stubs check (mypy
# included) and the quorvil_agent suite of tests/python against the
# installed module.
#   wheel_install.sh PYTHON WHEEL SOURCE_DIR
# pytest is no part of the environment: it comes from PYTHON's own packages
# through PYTHONPATH, a folder that holds no quorvil, so the module imported
# is the environment's.
set -euo pipefail
python=$(realpath -s "$1") wheel=$(realpath "$2") source=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "wheel_install: $*" >&2; exit 1; }

"$python" -m venv --without-pip "$work/venv"
grep -qx 'include-system-site-packages = false' "$work/venv/pyvenv.cfg" \
  || fail "the environment sees the system's site-packages"
venv_python=$work/venv/bin/python
# The interpreter's pip installs into the environment (the laid-out 3.14 has
# no ensurepip to give the environment a pip of its own).
"$python" -m pip --python "$venv_python" install --quiet --no-index --no-deps \
  --disable-pip-version-check --root-user-action=ignore "$wheel"
site=$("$venv_python" -c 'import sysconfig; print(sysconfig.get_path("platlib"))')

cd "$work"
env -u PYTHONPATH -u QUORVIL_BUILD_DIR "$venv_python" "$source/tests/consumer/check_installed_module.py" \
  "$site" "$source/src/lib"

env -u PYTHONPATH "$venv_python" - "$source/CMakeLists.txt" "$source/src/lib/DESCRIPTION.md" <<'EOF'
import importlib.metadata
import re
import sys

version = re.search(r"project\(quorvil VERSION ([0-9.]+)", open(sys.argv[1]).read())[1]
meta = importlib.metadata.metadata("quorvil")
expected = {"Name": "quorvil", "Version": version, "License-Expression": "LicenseRef-Proprietary"}
for key, value in expected.items():
    assert meta[key] == value, f"{key}: {meta[key]!r}, expected {value!r}"
assert set(meta["Requires-Python"].split(",")) == {">=3.14", "<3.15"}, meta["Requires-Python"]
assert meta["Summary"], "no summary"
# The long description is the user's text, not the development README.
description = open(sys.argv[2], encoding="utf-8").read()
assert meta["Description"].strip() == description.strip(), "the long description is not DESCRIPTION.md"
assert meta["Description-Content-Type"] == "text/markdown", meta["Description-Content-Type"]
files = {str(f) for f in importlib.metadata.files("quorvil")}
for name in ("quorvil.pyi", "quorvil-stubs/__init__.pyi", "quorvil-stubs/py.typed",
             "quorvil_agent/__init__.py", "quorvil_agent/__init__.pyi", "quorvil_agent/py.typed"):
    assert name in files, f"{name} is not in the wheel's RECORD"
print(f"metadata of quorvil {version} complete")
EOF

tools=$("$python" -c 'import pathlib, pytest; print(pathlib.Path(pytest.__file__).parent.parent)')
[[ ! -e $tools/quorvil.py && -z $(compgen -G "$tools/quorvil*.so") ]] || fail "$tools holds a quorvil"
env -u QUORVIL_BUILD_DIR QUORVIL_INSTALLED="$site" PYTHONPATH="$tools" PYTHONDONTWRITEBYTECODE=1 \
  "$venv_python" -m pytest -q -p no:cacheprovider \
  "$source/tests/python/test_readme.py::test_python_snippets_run_as_doctests" \
  "$source/tests/python/test_readme.py::test_description_snippets_run_as_doctests" \
  "$source/tests/python/test_stubs.py" "$source/tests/python/test_agent.py"
