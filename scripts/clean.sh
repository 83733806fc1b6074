#!/usr/bin/env bash
# Removes what the scripts build in this checkout: the build folders
# (build/, build-asan/, build-tsan/, build-fuzz/, build-bench/, build-wheel/;
# together about 1.5 GB after a full test run) and dist/.
#   bash scripts/clean.sh          the build folders and dist/
#   bash scripts/clean.sh --all    also .deps/ (the laid-out Python, about
#                                  270 MB, laid out again on next use) and the
#                                  .venv* environments of the README
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

shopt -s nullglob
case ${1:-} in
  "") extra=() ;;
  --all) extra=(.deps .venv*) ;;
  *) echo "usage: clean.sh [--all]" >&2; exit 2 ;;
esac
targets=(build build-* dist "${extra[@]}")
for target in "${targets[@]}"; do
  [ -e "$target" ] || continue
  echo "removing $target ($(du -sh "$target" | cut -f1))"
  rm -rf -- "$target"
done
