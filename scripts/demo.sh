#!/usr/bin/env bash
# Runs the installer program under Wine in a prefix of the build tree and reports its exit code.
# Usage: demo.sh BIN_DIR BUILD_DIR
set -uo pipefail
bin=${1:?usage}; build=${2:?usage}
root=$(cd "$(dirname "$0")/.." && pwd)
prefix="$build/demo/wineprefix"
echo "== creating a fresh Wine prefix in $prefix"
"$root/scripts/wine-prefix.sh" create "$prefix"
export NORVANE_WINEPREFIX="$prefix"
# The install log is switched on by this key.
"$root/scripts/wine-run" reg add 'HKLM\SOFTWARE\Norvane\Test' /f >/dev/null 2>&1
mkdir -p "$build/demo/run"
cp "$bin/setup.exe" "$build/demo/run/setup.exe"
echo "== running setup.exe /s"
( cd "$build/demo/run" && "$root/scripts/wine-run" setup.exe /s )
rc=$?
echo "== exit code: $rc"
log="$prefix/drive_c/users/$(whoami)/AppData/Roaming/norvane/Setup/tovrasetup.log"
[ -f "$log" ] || log=$(find "$prefix/drive_c/users" -name tovrasetup.log 2>/dev/null | head -n 1)
if [ -n "$log" ] && [ -f "$log" ]; then
  echo "== install log ($log):"
  iconv -f GBK -t UTF-8 "$log" 2>/dev/null || cat "$log"
else
  echo "== no install log found"
fi
"$root/scripts/wine-prefix.sh" stop "$prefix"
exit 0
