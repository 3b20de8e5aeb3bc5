#!/usr/bin/env bash
# Renders every skin of the shipped skins document with the sample packet's artwork into PNG files,
# one per skin and one per state of the skins that change with it, for looking at them.
# Usage: scripts/render_skins.sh [BUILD] [OUTDIR]    (default: build, BUILD/gallery)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$build/gallery}
mkdir -p "$out"
out=$(cd "$out" && pwd)
res="$build/sample/packet0/install_res"
[ -x "$build/bin/skinview.exe" ] && [ -d "$res" ] || { echo "build first: make build BUILD=$build" >&2; exit 1; }
export WINEPREFIX="${WINEPREFIX:-$build/skinview-prefix}" WINEARCH=win32 WINEDEBUG=-all
[ -d "$WINEPREFIX" ] || bash "$root/scripts/wine-prefix.sh" create "$WINEPREFIX"
env -u DISPLAY wine "$build/bin/skinview.exe" --res "$(winepath -w "$res")" --gallery "$(winepath -w "$out")"
echo "skins rendered into $out"
