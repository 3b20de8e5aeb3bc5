#!/usr/bin/env bash
# Window benchmark (see bench.py): start to first paint against a trivial window program, click to
# done against the silent install and an NSIS installer of the same files, and the CPU the waiting
# window uses. Everything runs under Wine on an X server of its own.
# usage: bench/window/run.sh [BUILD_DIR (default build)] [RUNS (default 5)]
# Needs `make build BUILD=...` first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
for f in "$build/bin/setup.exe" "$build/bin/mkinstaller" "$build/bin/window_probe.exe"; do
  [ -e "$f" ] || { echo "missing $f: run make build BUILD=$build first" >&2; exit 1; }
done
command -v makensis >/dev/null || { echo "makensis missing (Debian package nsis)" >&2; exit 1; }
exec /usr/bin/python3 "$root/bench/window/bench.py" "$build" "$runs"
