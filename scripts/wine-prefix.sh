#!/usr/bin/env bash
# Creates or stops a Wine prefix for the tests. Usage:
#   wine-prefix.sh create PREFIX [win32|win64]   a fresh prefix (an old one at PREFIX is removed)
#   wine-prefix.sh stop PREFIX                   ends the prefix's wineserver
set -euo pipefail
cmd=${1:?usage}; prefix=${2:?usage}; arch=${3:-win32}
export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "$cmd" in
  create)
    if [ -d "$prefix" ]; then wineserver -k 2>/dev/null || true; rm -rf "$prefix"; fi
    mkdir -p "$(dirname "$prefix")"
    # No display while booting: nothing is shown, and nothing can hang on a dialog.
    env -u DISPLAY wineboot -i >/dev/null 2>&1
    # The window uses the faces "宋体" and "Tahoma": map both to an installed CJK font so that Chinese
    # text renders instead of boxes. Our X servers run no window manager: Wine would wait up to two
    # seconds for one each time a top-level window is hidden or destroyed, unless it manages its
    # windows itself.
    face="WenQuanYi Micro Hei"
    reg=$(mktemp --suffix=.reg)
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"宋体"="%s"\r\n"SimSun"="%s"\r\n"Tahoma"="%s"\r\n"微软雅黑"="%s"\r\n"Microsoft YaHei"="%s"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n' \
      "$face" "$face" "$face" "$face" "$face" | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } > "$reg"
    env -u DISPLAY wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
    rm -f "$reg"
    wineserver -w
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
