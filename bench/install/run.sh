#!/usr/bin/env bash
# Install benchmark: the same ~100 MB product installed silently by our installer (packed by
# mkinstaller) and by an NSIS installer (Debian's makensis, SetCompressor /SOLID lzma), both under
# Wine in one fresh prefix, runs alternating. Prints medians, min-max, the ratio ours / NSIS and the
# peak resident set of each installer process, then what holds that memory, by mapping.
# usage: bench/install/run.sh [BUILD_DIR (default build)] [RUNS (default 5)]
# Needs `make build BUILD=...` first (setup.exe and mkinstaller).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
bin=$build/bin
work=$build/bench-install
pe_src=/usr/lib/i386-linux-gnu/wine/i386-windows
measure="python3 $root/bench/install/measure.py"
for f in "$bin/setup.exe" "$bin/mkinstaller"; do
  [ -e "$f" ] || { echo "missing $f: run make build BUILD=$build first" >&2; exit 1; }
done
command -v makensis >/dev/null || { echo "makensis missing (Debian package nsis)" >&2; exit 1; }

mkdir -p "$work"
d=$work/p100
if [ ! -d "$d/product" ]; then
  rm -rf "$d"; mkdir -p "$d/pkt0/install_res"
  python3 "$root/bench/packet/gen_product.py" "$d/product" 100 2000 "$pe_src" >/dev/null
fi
if [ ! -f "$d/ours.exe" ] || [ "$bin/setup.exe" -nt "$d/ours.exe" ]; then
  mkdir -p "$d/pkt0/install_res"
  # One item that is never run: the benchmark measures the install of the files, not the product's
  # programs.
  cat > "$d/pkt0/setup.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<config>
  <office>
    <info title="NorvaneSorbix" version="3.2.0.1180" iid="bench" productid="sorbix" versiontypes="standard"/>
    <install>
      <item path="RestartExplorer" param="" wait="0" show="0"/>
    </install>
  </office>
</config>
XML
  printf png > "$d/pkt0/install_res/1.png"
  "$bin/mkinstaller" --stub "$bin/setup.exe" --out "$d/ours.exe" "$d/pkt0" "$d/product" >/dev/null
fi
if [ ! -f "$d/nsis.exe" ]; then
  cat > "$d/bench.nsi" <<NSI
Unicode true
SetCompressor /SOLID lzma
Name "NsisBench"
OutFile "$d/nsis.exe"
InstallDir "C:\\nsis-default"
RequestExecutionLevel admin
Section
  SetOutPath "\$INSTDIR"
  File /r "$d/product/*"
SectionEnd
NSI
  makensis -V1 "$d/bench.nsi" >/dev/null
fi

export WINEPREFIX=$work/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
"$root/scripts/wine-prefix.sh" create "$WINEPREFIX" >/dev/null
wineserver -p 60 2>/dev/null || true   # one server for the whole run, started outside the timings
cp "$d/ours.exe" "$d/nsis.exe" "$WINEPREFIX/drive_c/"
target=$WINEPREFIX/drive_c/bench
files=$(find "$d/product" -type f | wc -l)
bytes=$(du -sb "$d/product" | cut -f1)
echo "product: $files files, $((bytes / 1048576)) MiB; installers: ours $(($(stat -c %s "$d/ours.exe") / 1048576)) MiB," \
     "NSIS $(($(stat -c %s "$d/nsis.exe") / 1048576)) MiB; $runs runs each, alternating"

# run_one NAME COMMAND...: installs into C:\bench\NAME (removed first, untimed), checks the tree.
declare -A times mems
run_one() {
  local name=$1; shift
  rm -rf "$target"; mkdir -p "$target"; sync
  read -r secs kib status < <($measure "$@")
  [ "$status" = 0 ] || { echo "$name failed with exit status $status" >&2; exit 1; }
  local got=$target/$name
  diff -rq "$d/product" "$got" >/dev/null || { echo "$name: installed tree differs from the product" >&2; exit 1; }
  times[$name]+="$secs "; mems[$name]+="$kib "
}
for ((i = 0; i < runs; i++)); do
  # Both get the folder that receives the product tree (Tovra\ and below).
  run_one ours wine 'C:\ours.exe' /s /p 'C:\bench\ours'
  run_one nsis wine 'C:\nsis.exe' /S '/D=C:\bench\nsis'
done

stats() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2; printf "%s %s %s\n", m, a[1], a[NR]}'; }
read -r om olo ohi < <(echo "${times[ours]}" | stats)
read -r nm nlo nhi < <(echo "${times[nsis]}" | stats)
read -r omem _ omemhi < <(echo "${mems[ours]}" | stats)
read -r nmem _ nmemhi < <(echo "${mems[nsis]}" | stats)
printf '  %-22s median %6.2f s   min-max %6.2f-%6.2f s   peak RSS median %4d MiB (max %d)\n' \
  "ours (setup.exe /s)" "$om" "$olo" "$ohi" $((omem / 1024)) $((omemhi / 1024))
printf '  %-22s median %6.2f s   min-max %6.2f-%6.2f s   peak RSS median %4d MiB (max %d)\n' \
  "NSIS (/S /D=)" "$nm" "$nlo" "$nhi" $((nmem / 1024)) $((nmemhi / 1024))
awk -v o="$om" -v n="$nm" 'BEGIN {printf "  ratio ours / NSIS = %.2f (aim: at most 0.80)\n", o / n}'
awk -v o="$omem" -v n="$nmem" 'BEGIN {printf "  peak RSS ours - NSIS = %+.1f MiB (aim: at most +40)\n", (o - n) / 1024}'
echo "  (times include Wine's start-up; the peak RSS is that of the emulated Wine process)"

# One more run each, sampled by mapping: what holds the memory at the peak.
echo "  resident at the peak, by mapping (MiB): installer file / anonymous / emulator, Wine and libraries"
for name in ours nsis; do
  rm -rf "$target"; mkdir -p "$target"
  if [ $name = ours ]; then
    read -r inst anon other total status < <(python3 "$root/bench/install/peak_mappings.py" ours.exe wine 'C:\ours.exe' /s /p 'C:\bench\ours')
  else
    read -r inst anon other total status < <(python3 "$root/bench/install/peak_mappings.py" nsis.exe wine 'C:\nsis.exe' /S '/D=C:\bench\nsis')
  fi
  [ "$status" = 0 ] || { echo "$name failed with exit status $status" >&2; exit 1; }
  printf '  %-22s %4d / %4d / %4d   total %4d MiB\n' "$name" "$inst" "$anon" "$other" "$total"
done
wineserver -k 2>/dev/null || true
