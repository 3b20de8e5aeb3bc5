#!/usr/bin/env bash
# A product file in use is replaced after a restart: in a Wine prefix of its own, version 1 is
# installed, a process holds its readme.txt open without sharing, version 2 is installed over it
# (exit 0; the old content stays while the file is held, the new one waits beside it), then the
# prefix restarts (`wineboot -r` runs the pending renames) and the new content is in place.
set -euo pipefail
# A prefix of its own takes a minute to make: the long run only.
if [ "${NORVANE_LONG_TESTS:-0}" != 1 ]; then echo "long run only (NORVANE_LONG_TESTS=1)"; exit 0; fi
work="$TEST_WORK_DIR/busy_restart_$$"
prefix="$work/prefix"
rm -rf "$work"
mkdir -p "$work"
cleanup() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
run() { NORVANE_WINEPREFIX="$prefix" NORVANE_NO_DISPLAY=1 "$SOURCE_DIR/scripts/wine-run" "$@"; }

"$SOURCE_DIR/scripts/wine-prefix.sh" create "$prefix"

for v in 1 2; do
  cp -r "$SHIP_BIN_DIR/../sample/product" "$work/product$v"
  printf 'readme of version %s\r\n' "$v" > "$work/product$v/Tovra/readme.txt"
  "$SHIP_BIN_DIR/mkinstaller" --stub "$SHIP_BIN_DIR/setup.exe" --out "$work/Setup$v.exe" \
    "$SHIP_BIN_DIR/../sample/packet0" "$work/product$v" >/dev/null
done
target="$work/target"
readme="$target/Tovra/readme.txt"

run "$work/Setup1.exe" /s /p "$(winpath "$target/")" || { echo "first install failed: $?"; exit 1; }
grep -q 'version 1' "$readme"

# The holder keeps the file open until its event is set or two minutes pass.
run "$TEST_BIN_DIR/hold_file_open.exe" "$(winpath "$readme")" "$(winpath "$work/held")" busy-restart-release &
holder=$!
for _ in $(seq 1 600); do [ -e "$work/held" ] && break; sleep 0.1; done
[ -e "$work/held" ] || { echo "holder did not start"; exit 1; }

rc=0
run "$work/Setup2.exe" /s /p "$(winpath "$target/")" || rc=$?
[ "$rc" = 0 ] || { echo "install over the held file: exit $rc"; exit 1; }
grep -q 'version 1' "$readme" || { echo "the held file changed before the restart"; exit 1; }
grep -q 'version 2' "$target/Tovra/readme.txt0" || { echo "no new content waiting beside the held file"; ls -la "$target/Tovra"; exit 1; }

# Restart: every process of the prefix ends, then the pending renames run.
WINEPREFIX="$prefix" wineserver -k || true
wait "$holder" 2>/dev/null || true
WINEPREFIX="$prefix" WINEDEBUG=-all env -u DISPLAY wineboot -r >/dev/null 2>&1
WINEPREFIX="$prefix" wineserver -w
grep -q 'version 2' "$readme" || { echo "after the restart: $(cat "$readme")"; ls -la "$target/Tovra"; exit 1; }
[ ! -e "$target/Tovra/readme.txt0" ] || { echo "the waiting file is still there"; exit 1; }
echo "held file replaced at the restart"
