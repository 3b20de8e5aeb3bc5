#!/usr/bin/env bash
# Extraction benchmark: a ~100 MB and a ~20 MB product, packed by mkinstaller, then
#   native `7z x` of packet 1, 7-Zip's own `7zr.exe x` cross-built with our toolchain and run under
#   the same Wine (the fair anchor where 32-bit code is emulated), `setup.exe /e` under Wine, the memory mode (load thread, then
#   writing) under Wine, and Wine's start-up alone. Prints medians, min-max and ratios.
# usage: bench/packet/run.sh [BUILD_DIR (default build)] [RUNS (default 5)]
# Needs `make build-tests BUILD=...` first (setup.exe, mkinstaller, packet_memory_extract.exe).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
bin=$build/bin
helper=$build/test/bin/packet_memory_extract.exe
work=$build/bench-packet
pe_src=/usr/lib/i386-linux-gnu/wine/i386-windows
for f in "$bin/setup.exe" "$bin/mkinstaller" "$helper"; do
  [ -e "$f" ] || { echo "missing $f: run make build-tests BUILD=$build first" >&2; exit 1; }
done
deps=${NORVANE_DEPS_DIR:-$root/.deps}
sevenzr=$("$root/bench/packet/build-7zr.sh" "$deps" "$build/bench-7zr")
export WINEPREFIX=$work/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
mkdir -p "$work"
[ -d "$WINEPREFIX" ] || "$root/scripts/wine-prefix.sh" create "$WINEPREFIX" >/dev/null
wineserver -p 60 2>/dev/null || true   # keep one server for the whole run

now() { date +%s.%N; }
# time_runs NAME PREP CMD: runs PREP (untimed) then CMD, RUNS times; prints the seconds, one a line.
time_runs() {
  local prep=$1 cmd=$2 i t0 t1
  for ((i = 0; i < runs; i++)); do
    eval "$prep"
    sync
    t0=$(now); eval "$cmd" >/dev/null 2>&1 || { echo "run failed: $cmd" >&2; exit 1; }; t1=$(now)
    echo "$t1 - $t0" | bc
  done
}
stats() { sort -n | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2; printf "%.2f %.2f %.2f\n", m, a[1], a[NR]}'; }

declare -A median
report() {  # NAME TIMES...
  local name=$1; shift
  read -r m lo hi < <(printf '%s\n' "$@" | stats)
  median[$name]=$m
  printf '  %-28s median %6.2f s   min-max %6.2f-%6.2f s\n' "$name" "$m" "$lo" "$hi"
}

for size_count in "100 2000" "20 600"; do
  read -r mb count <<< "$size_count"
  d=$work/p$mb
  if [ ! -d "$d/product" ]; then
    rm -rf "$d"; mkdir -p "$d/pkt0/install_res"
    cp "$root/sample/packet0/setup.xml" "$root/sample/packet0/product.xml" "$d/pkt0/"
    printf png > "$d/pkt0/install_res/1.png"
    python3 "$root/bench/packet/gen_product.py" "$d/product" "$mb" "$count" "$pe_src" >/dev/null
  fi
  # Packed again whenever the stub or the helper was rebuilt: the figures are of the current build.
  if [ ! -f "$d/setup.exe" ] || [ "$bin/setup.exe" -nt "$d/setup.exe" ] || [ "$helper" -nt "$d/packet_memory_extract.exe" ]; then
    "$bin/mkinstaller" --stub "$bin/setup.exe" --out "$d/setup.exe" "$d/pkt0" "$d/product" >/dev/null
    read -r off size < <("$bin/mkinstaller" --list "$d/setup.exe" | sed -n 's/^packet 1: offset \([0-9]*\) size \([0-9]*\) .*/\1 \2/p')
    tail -c +$((off + 1)) "$d/setup.exe" | head -c "$size" > "$d/p1.7z"
    cp "$helper" "$d/"
  fi
  files=$(find "$d/product" -type f | wc -l)
  bytes=$(du -sb "$d/product" | cut -f1)
  inst=$(stat -c %s "$d/setup.exe")
  echo "product ~${mb} MB: $files files, $((bytes / 1048576)) MiB decoded, installer $((inst / 1048576)) MiB, $runs runs"
  report "native 7z x" $(time_runs "rm -rf '$d/x'" "7z x -o'$d/x' '$d/p1.7z'")
  report "7zr.exe x (wine)" $(time_runs "rm -rf '$d/z'" "wine '$sevenzr' x -y -o'$d/z' '$d/p1.7z'")
  diff -r "$d/x" "$d/z" >/dev/null || { echo "  7zr.exe output differs from 7z x" >&2; exit 1; }
  report "wine start-up alone" $(time_runs ":" "wine '$d/packet_memory_extract.exe'")
  report "setup.exe /e (wine)" $(time_runs "rm -rf '$d/extract'" "wine '$d/setup.exe' /e")
  diff -r "$d/x" "$d/extract/product" >/dev/null || { echo "  /e output differs from 7z x" >&2; exit 1; }
  report "memory mode (wine)" $(time_runs "rm -rf '$d/m'" "wine '$d/packet_memory_extract.exe' '$d/setup.exe' '$d/m'")
  diff -r "$d/x" "$d/m" >/dev/null || { echo "  memory mode output differs from 7z x" >&2; exit 1; }
  wine "$d/packet_memory_extract.exe" "$d/setup.exe" "$d/m2" | tr -d '\r' | sed 's/^/  memory mode: /'
  rm -rf "$d/m2"
  awk -v e="${median["setup.exe /e (wine)"]}" -v m="${median["memory mode (wine)"]}" -v n="${median["native 7z x"]}" \
      -v w="${median["wine start-up alone"]}" -v z="${median["7zr.exe x (wine)"]}" \
      'BEGIN {printf "  ratios: /e / 7z x = %.2f   memory / 7z x = %.2f   (/e - wine start) / 7z x = %.2f\n", e/n, m/n, (e-w)/n;
              printf "  same Wine: /e / 7zr.exe x = %.2f   memory / 7zr.exe x = %.2f\n", e/z, m/z}'
done
wineserver -k 2>/dev/null || true
