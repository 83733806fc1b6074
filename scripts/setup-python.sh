#!/usr/bin/env bash
# Lays out Debian's CPython 3.14 (with pytest, hypothesis, pip,
# scikit-build-core, build and auditwheel for scripts/wheel.sh, and mypy for
# the stubs check) under
# .deps/py314 and prints the interpreter path as the last line of stdout:
#   PY=$(scripts/setup-python.sh | tail -1)
#
# The host's stable release has no 3.14, so the packages come from the
# unstable suite of the host's own Debian mirror. They are unpacked, never
# installed: the interpreter is patched to run with the loader and libc that
# came with it, so the host's system stays untouched. Libraries the prefix does
# not carry (sqlite, readline, ncurses, uuid, libdb, libgcc_s) fall back to the
# host's copies through the loader's default search path.
#
# Idempotent: a stamp written last marks a complete prefix; with it in place
# the script only prints the path.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
# Resolved, so that checkouts sharing one .deps through a link agree on the
# prefix (and its stamp) instead of laying it out again in turn.
mkdir -p "$root/.deps"
deps=$(cd "$root/.deps" && pwd -P)
prefix="$deps/py314"
work="$deps/py314-apt"
stamp="$prefix/.complete"
log="$deps/py314-setup.log"
py="$prefix/usr/bin/python3.14"
multiarch=x86_64-linux-gnu

packages=(
  python3.14 python3.14-minimal libpython3.14 libpython3.14-minimal
  libpython3.14-stdlib libpython3.14-dev python3.14-dev
  libc6 libssl3t64 libexpat1 zlib1g libffi8 libzstd1 liblzma5 libbz2-1.0 libmpdec4
  python3-pytest python3-pluggy python3-iniconfig python3-packaging python3-pygments
  python3-hypothesis python3-attr python3-sortedcontainers
  python3-pip python3-wheel python3-setuptools
  python3-scikit-build-core python3-pathspec python3-pyproject-metadata
  python3-build python3-pyproject-hooks python3-auditwheel python3-pyelftools
  python3-mypy python3-mypy-extensions python3-typing-extensions python3-librt
  python3-ast-serialize python3-psutil
)
# The HTML docs (C API reference under usr/share/doc/python3.14/html/c-api)
# are a convenience: taken when the suite has them, skipped otherwise.
optional_packages=(python3.14-doc)

# The stamp names the prefix and the package set, so a moved clone or a
# changed list lays the prefix out afresh.
stamp_text="prefix=$prefix
packages=${packages[*]} ${optional_packages[*]}"

if [[ -f "$stamp" && -x "$py" && "$(<"$stamp")" == "$stamp_text" ]]; then
  echo "$py"
  exit 0
fi

note() { echo "setup-python: $*" >&2; }
die() { note "error: $*"; exit 1; }

# One layout at a time: CI and a developer's shell may both ask for it.
exec 9>"$deps/py314.lock"
flock 9
if [[ -f "$stamp" && -x "$py" && "$(<"$stamp")" == "$stamp_text" ]]; then
  echo "$py"
  exit 0
fi

: >"$log"
trap 'rc=$?; if ((rc != 0)); then note "failed (exit $rc); last lines of $log:"; tail -n 25 "$log" >&2; fi' EXIT

# Runs a command with its output kept in the log, so stdout stays the path.
run() { echo "+ $*" >>"$log"; "$@" >>"$log" 2>&1; }

[[ "$(dpkg --print-architecture)" == amd64 ]] || die "only amd64 hosts are handled"

# The mirror is read from the host's apt sources rather than written here.
sources=/etc/apt/sources.list.d/debian.sources
[[ -r "$sources" ]] || die "cannot read $sources"
mirror=$(awk '
  /^URIs:/ { uri = $2 }
  /^Suites:/ { for (i = 2; i <= NF; i++) if ($i !~ /-security$/) main = 1 }
  /^$/ { if (main && uri != "") { print uri; exit } uri = ""; main = 0 }
  END { if (main && uri != "") print uri }' "$sources" | head -n 1)
[[ -n "$mirror" ]] || die "no main archive URI in $sources"

rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
echo "deb $mirror sid main" >"$work/sources.list"
apt_opts=(
  -o "Dir::Etc::sourcelist=$work/sources.list"
  -o "Dir::Etc::sourceparts=-"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache=$work/cache"
  -o "APT::Sandbox::User=root"
)

note "fetching package lists"
run apt-get "${apt_opts[@]}" update || die "apt-get update on the private sources failed"

wanted=("${packages[@]}")
for p in "${optional_packages[@]}"; do
  if apt-cache "${apt_opts[@]}" show --no-all-versions "$p" >/dev/null 2>&1; then
    wanted+=("$p")
  else
    note "$p not available; skipped"
  fi
done

note "downloading ${#wanted[@]} packages"
(cd "$work/debs" && run apt-get "${apt_opts[@]}" download "${wanted[@]}") \
  || die "apt-get download failed"

note "unpacking into $prefix"
rm -rf "$prefix"
mkdir -p "$prefix"
for deb in "$work/debs"/*.deb; do
  run dpkg -x "$deb" "$prefix" || die "cannot unpack $deb"
done

# The generic header is a dispatcher onto the multiarch one; builds that only
# add usr/include/python3.14 to the include path need the real thing there.
cp "$prefix/usr/include/$multiarch/python3.14/pyconfig.h" \
   "$prefix/usr/include/python3.14/pyconfig.h"

# Debian points this at /etc; keep the prefix from reading the host's /etc.
ln -sfn ../../../etc/python3.14/sitecustomize.py "$prefix/usr/lib/python3.14/sitecustomize.py"

if ! command -v patchelf >/dev/null; then
  note "installing patchelf"
  # Installing into the host's system needs root; sudo only when not root.
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  run "${sudo[@]}" apt-get install -y patchelf \
    || { run "${sudo[@]}" apt-get update && run "${sudo[@]}" apt-get install -y patchelf; } \
    || die "cannot install patchelf"
fi

loader="$prefix/usr/lib/$multiarch/ld-linux-x86-64.so.2"
[[ -e "$loader" ]] || loader="$prefix/lib64/ld-linux-x86-64.so.2"
[[ -e "$loader" ]] || die "the unpacked libc6 has no ld-linux-x86-64.so.2"
run patchelf --set-interpreter "$loader" --force-rpath \
  --set-rpath "$prefix/usr/lib/$multiarch" "$py" || die "patchelf failed"

note "checking the interpreter"
run "$py" -c '
import sys, os
assert os.path.realpath(sys.prefix) == os.path.realpath(sys.argv[1]), sys.prefix
import ssl, json, inspect, typing, ctypes, decimal, lzma, bz2, zlib, hashlib, subprocess
out = subprocess.run([sys.executable, "-c", "import sys; print(sys.prefix)"],
                     check=True, capture_output=True, text=True).stdout.strip()
assert out == sys.prefix, out
import hypothesis, pytest, pip, scikit_build_core, build, auditwheel, mypy.api
print(sys.version)
' "$prefix/usr" || die "the interpreter cannot import what it needs"
run "$py" -m pytest --version || die "pytest does not start"
run "$py" -m pip --version || die "pip does not start"
run "$py" -m build --version || die "build does not start"
run "$py" -m auditwheel --version || die "auditwheel does not start"
run "$py" -m mypy --version || die "mypy does not start"

# Lists and debs are only needed for a layout, which starts from scratch.
rm -rf "$work"
printf '%s\n' "$stamp_text" >"$stamp"
note "ready"
echo "$py"
