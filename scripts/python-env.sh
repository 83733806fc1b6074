#!/usr/bin/env bash
# The project's Python 3.14, laid out on first use by setup-python.sh.
#   Run it:    scripts/python-env.sh            prints the interpreter path
#   Source it: . scripts/python-env.sh          exports QUORVIL_PYTHON
# Nothing else of the caller's environment changes: the prefix's own bin/
# stays off PATH because its scripts start with #!/usr/bin/python3.

# Captured whole rather than piped through tail, so a failure is not masked
# in a caller without pipefail.
_quorvil_py=$("$(dirname "${BASH_SOURCE[0]}")/setup-python.sh") || {
  echo "python-env: setup-python.sh failed" >&2
  unset _quorvil_py
  return 1 2>/dev/null || exit 1
}

_quorvil_py=${_quorvil_py##*$'\n'}

if [[ "${BASH_SOURCE[0]}" != "$0" ]]; then
  export QUORVIL_PYTHON="$_quorvil_py"
  unset _quorvil_py
else
  echo "$_quorvil_py"
fi
