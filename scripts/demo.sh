#!/usr/bin/env bash
# Builds a sample installer with our packer and runs it under Wine in a fresh prefix of the build
# tree: first the extract-all mode, then a silent install. Usage: demo.sh BIN_DIR BUILD_DIR
set -uo pipefail
bin=${1:?usage}; build=${2:?usage}
root=$(cd "$(dirname "$0")/.." && pwd)
demo="$build/demo"
prefix="$demo/wineprefix"
rm -rf "$demo/run" "$demo/product"
mkdir -p "$demo/run" "$demo/product/Tovra/res"

# Until the sample product programs exist, packet 1 is a small tree of data files.
printf 'Sorbix sample product\r\n' > "$demo/product/Tovra/readme.txt"
printf '<?xml version="1.0" encoding="utf-8"?>\n<product name="Sorbix"/>\n' > "$demo/product/Tovra/res/product.xml"
printf '示例数据\r\n' > "$demo/product/Tovra/res/说明.txt"

echo "== building $demo/SorbixSetup.exe"
"$bin/mkinstaller" --stub "$bin/setup.exe" --out "$demo/SorbixSetup.exe" "$bin/../sample/packet0" "$demo/product" || exit 1
"$bin/mkinstaller" --list "$demo/SorbixSetup.exe"
cp "$demo/SorbixSetup.exe" "$demo/run/"

echo "== creating a fresh Wine prefix in $prefix"
"$root/scripts/wine-prefix.sh" create "$prefix"
export NORVANE_WINEPREFIX="$prefix"
# The install log is switched on by this key.
"$root/scripts/wine-run" reg add 'HKLM\SOFTWARE\Norvane\Test' /f >/dev/null 2>&1

echo "== SorbixSetup.exe /e (extract both packets next to the installer)"
( cd "$demo/run" && "$root/scripts/wine-run" SorbixSetup.exe /e )
echo "== exit code: $?"
( cd "$demo/run" && find extract -type f | sort )

echo "== SorbixSetup.exe /s (silent install; the install sequence is not built yet, so it ends with 2)"
( cd "$demo/run" && "$root/scripts/wine-run" SorbixSetup.exe /s )
echo "== exit code: $?"

log=$(find "$prefix/drive_c/users" -name tovrasetup.log 2>/dev/null | head -n 1)
if [ -n "$log" ] && [ -f "$log" ]; then
  echo "== install log ($log):"
  iconv -f GBK -t UTF-8 "$log" 2>/dev/null || cat "$log"
else
  echo "== no install log found"
fi
"$root/scripts/wine-prefix.sh" stop "$prefix"
exit 0
