#!/usr/bin/env bash
# Builds the sample installer with our packer (packet 0 and the sample product) and installs it twice
# into a fresh Wine prefix of the build tree: silently on a clean machine, then over the first install
# in the installer's window (the old version's uninstaller runs and the user's settings survive). With
# a display the window is the user's to click; without one it runs on an X server of its own, driven
# like a user would, with a screenshot of each state and a contact sheet in build/demo/shots/.
# Usage: demo.sh BIN_DIR BUILD_DIR
set -uo pipefail
bin=${1:?usage}; build=${2:?usage}
root=$(cd "$(dirname "$0")/.." && pwd)
demo="$build/demo"
prefix="$demo/wineprefix"
rm -rf "$demo/run"
mkdir -p "$demo/run"

echo "== building $demo/SorbixSetup.exe"
"$bin/mkinstaller" --stub "$bin/setup.exe" --out "$demo/SorbixSetup.exe" "$bin/../sample/packet0" "$bin/../sample/product" || exit 1
"$bin/mkinstaller" --list "$demo/SorbixSetup.exe"
cp "$demo/SorbixSetup.exe" "$demo/run/"

echo "== creating a fresh Wine prefix in $prefix"
"$root/scripts/wine-prefix.sh" create "$prefix"
export NORVANE_WINEPREFIX="$prefix"
run() { "$root/scripts/wine-run" "$@"; }
# The install log is switched on by this key; the sample programs record their command lines here.
run reg add 'HKLM\SOFTWARE\Norvane\Test' /f >/dev/null 2>&1
export TOVRA_CMDLINES='C:\demo_cmdlines.txt'
cmdlines="$prefix/drive_c/demo_cmdlines.txt"
installed="$prefix/drive_c/Program Files/Norvane/Tovra"

echo "== first install: SorbixSetup.exe /s"
( cd "$demo/run" && run SorbixSetup.exe /s )
echo "== exit code: $?"
echo "== installed tree ($installed):"
( cd "$installed" 2>/dev/null && find . -type f | sort )

echo "== the user signs in: HKCU\\SOFTWARE\\Tovra UserName and SyncRoot set"
run reg add 'HKCU\SOFTWARE\Tovra' /v UserName /d demo-user /f >/dev/null 2>&1
run reg add 'HKCU\SOFTWARE\Tovra' /v SyncRoot /d 'D:\Sorbix' /f >/dev/null 2>&1

# The prefix's Wine processes started without a display; the window needs ones that have it.
"$root/scripts/wine-prefix.sh" stop "$prefix"
if [ -n "${DISPLAY:-}" ] && [ -z "${NORVANE_DEMO_HEADLESS:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "== second install over the first, in the window: click through it on your display"
  ( cd "$demo/run" && run SorbixSetup.exe )
  echo "== exit code: $?"
else
  echo "== second install over the first, in the window (no display here: an X server of its own, driven"
  echo "   with xdotool, a screenshot of each state)"
  /usr/bin/python3 "$root/scripts/demo_window.py" "$root" "$bin" "$prefix" "$demo/run" "$demo/shots"
fi
echo "== installed tree (C:\\Sorbix Demo\\Tovra):"
( cd "$prefix/drive_c/Sorbix Demo/Tovra" 2>/dev/null && find . -type f | sort )
echo "== left of the old copy in Program Files by its uninstaller (a running program is removed at restart):"
( cd "$installed" 2>/dev/null && find . -type f | sort )

echo "== the user's settings after the second install:"
run reg query 'HKCU\SOFTWARE\Tovra' 2>/dev/null | tr -d '\r' | grep -E 'UserName|SyncRoot'

echo "== command lines the sample programs received:"
[ -f "$cmdlines" ] && tr -d '\r' < "$cmdlines"

log=$(find "$prefix/drive_c/users" -name tovrasetup.log 2>/dev/null | head -n 1)
if [ -n "$log" ] && [ -f "$log" ]; then
  echo "== install log ($log):"
  iconv -f GBK -t UTF-8 "$log" 2>/dev/null || cat "$log"
else
  echo "== no install log found"
fi
"$root/scripts/wine-prefix.sh" stop "$prefix"
exit 0
