#!/usr/bin/env bash
# Every program we ship must start on Windows XP: none may import a function XP lacks. Wine has them
# all, so only the import table shows it.
set -euo pipefail
bin=${SHIP_BIN_DIR:?}
late='GetTickCount64|SRWLock|ConditionVariable|InitOnce|K32[A-Z]|RegGetValue|RegDeleteTree|Fls(Alloc|Free|GetValue|SetValue)|GetSystemTimePreciseAsFileTime|LocaleNameToLCID|GetLocaleInfoEx|CompareStringEx|LCMapStringEx|CreateEventEx|CreateMutexEx|CreateSemaphoreEx|SHGetKnownFolderPath|GetFileInformationByHandleEx|SetFileInformationByHandle|CreateSymbolicLink|InitializeCriticalSectionEx|GetNumaHighestNodeNumber|WakeAllConditionVariable|SetThreadGroupAffinity|GetActiveProcessorCount|GetLogicalProcessorInformationEx'
fail=0
checked=0
for exe in "$bin"/*.exe; do
  [ -e "$exe" ] || continue
  checked=$((checked + 1))
  imports=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/{dll=$3} /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/{print dll ":" $3}')
  [ "$(printf '%s\n' "$imports" | grep -c ':')" -gt 10 ] || { echo "cannot read the imports of $exe"; exit 1; }
  hits=$(printf '%s\n' "$imports" | grep -E ":($late)" || true)
  # Layered windows and window composition are looked up at run time, so that a missing piece only
  # costs the shadow.
  hits="$hits $(printf '%s\n' "$imports" | grep -E ':(UpdateLayeredWindow|DwmIsCompositionEnabled)$' || true)"
  # The theme and window-composition libraries are looked up at run time, never imported.
  dlls=$(printf '%s\n' "$imports" | cut -d: -f1 | sort -u | grep -i -E '^(uxtheme|dwmapi)\.dll$' || true)
  hits=$(echo $hits)
  if [ -n "$hits$dlls" ]; then
    echo "$(basename "$exe") imports what must not be imported (missing on XP, or looked up at run time):"; printf '  %s\n' $hits $dlls; fail=1
  fi
done
[ "$checked" -gt 0 ] || { echo "no programs found in $bin"; exit 1; }
grep -q 'setup.exe' <(ls "$bin") || { echo "setup.exe missing in $bin"; exit 1; }
exit $fail
