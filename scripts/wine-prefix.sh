#!/usr/bin/env bash
# Wine prefixes for the tests. A template is a clean prefix, made once and then only copied: making
# one takes tens of seconds (minutes where 32-bit code is emulated), copying it well under one.
#   wine-prefix.sh template TEMPLATE [win32|win64]   make the template unless an up-to-date one exists
#   wine-prefix.sh copy TEMPLATE PREFIX              PREFIX becomes a fresh copy of the template
#   wine-prefix.sh fresh TEMPLATE PREFIX             template, then copy
#   wine-prefix.sh shared TEMPLATE PREFIX KEEPER     fresh, then serve (a test run's shared prefix)
#   wine-prefix.sh create PREFIX [win32|win64]       a new prefix made at PREFIX (an old one is removed)
#   wine-prefix.sh serve PREFIX KEEPER               a server, services and desktop that outlive each program
#   wine-prefix.sh stop PREFIX                       ends the prefix's wineserver
# A template is up to date when it was made by this script with the Wine installed now (its stamp).
set -euo pipefail
cmd=${1:?usage}
# No .NET or HTML engine is installed, and the menu builder never runs (see build_prefix); while a
# prefix boots it took about a sixth of the processor time.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

stop_server() { # $1 = prefix
  [ -d "$1" ] || return 0
  WINEPREFIX="$1" wineserver -k 2>/dev/null || true
}

# Without a server that stays up, every program started while none runs in the prefix pays for a new
# server, the prefix's services and its desktop: seconds each where 32-bit code is emulated, and the
# tests that share the run's prefix start one program each, most of them after a pause. The server
# lives until `stop` (or twenty idle minutes, should a run be cut short); KEEPER, a program that
# uses the desktop until it is stopped, keeps the desktop and its shell up as long (Wine closes a
# desktop no program uses). All three are started here, in a session of their own and with none of
# the caller's descriptors: one started by a test's first program would inherit that test's output
# pipe and hold it, and the test would seem to run until the server ended. The rundll32 window
# returns once the services and the desktop are up. Should that hang, the server goes and each
# program starts its own again.
serve_prefix() { # $1 = prefix, $2 = keeper program
  stop_server "$1"
  local fd
  (
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      if [ "$fd" -gt 2 ]; then eval "exec $fd>&-" 2>/dev/null || true; fi
    done
    export WINEPREFIX="$1"
    setsid wineserver -p1200
    setsid wine "$2" &
    timeout 300 setsid wine rundll32.exe user32.dll,GetDesktopWindow
  ) </dev/null >/dev/null 2>&1 || { echo "the prefix's services did not start; each program starts its own" >&2; stop_server "$1"; }
}

stamp_text() { # $1 = arch
  printf '%s\n' "$1" "$(wine --version 2>/dev/null)" "$(sha256sum < "$0")"
  dpkg-query -W -f='${Package} ${Version}\n' 'libwine*' 2>/dev/null | sort
}

build_prefix() { # $1 = prefix, $2 = arch
  local prefix=$1 arch=$2
  stop_server "$prefix"
  rm -rf "$prefix" "$prefix.new"
  mkdir -p "$(dirname "$prefix")"
  # Built under another name and renamed when complete, so that an interrupted run leaves no
  # half-made prefix behind.
  local new="$prefix.new"
  export WINEPREFIX="$new" WINEARCH="$arch"
  # No display while booting: nothing is shown, and nothing can hang on a dialog.
  env -u DISPLAY wineboot -i >/dev/null 2>&1
  # The window uses the faces "宋体" and "Tahoma": map both to an installed CJK font so that Chinese
  # text renders instead of boxes. Our X servers run no window manager: Wine would wait up to two
  # seconds for one each time a top-level window is hidden or destroyed, unless it manages its
  # windows itself.
  # Services that start with every server and that none of our programs uses (the event log, the
  # network's drivers, plug and play) are switched off: about a quarter of the processor time of a
  # prefix's start, paid again by every test with a prefix of its own.
  # Wine's menu builder (which mirrors shortcuts and file types into the Linux desktop's menus) is
  # switched off: it ran at every server start, for about a third of that start's processor time.
  # So are the USB and game-controller buses (their root devices are removed): each start loaded
  # them into a driver process of their own, and no program of ours talks to such a device.
  local face="WenQuanYi Micro Hei" reg name
  reg=$(mktemp --suffix=.reg)
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    for name in 宋体 SimSun Tahoma 微软雅黑 "Microsoft YaHei"; do printf '"%s"="%s"\r\n' "$name" "$face"; done
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n'
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\DllOverrides]\r\n"winemenubuilder.exe"=""\r\n'
    printf '\r\n[-HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Enum\\ROOT\\WINE]\r\n'
    for name in Eventlog NDIS nsiproxy PlugPlay; do
      printf '\r\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\%s]\r\n"Start"=dword:00000004\r\n' "$name"
    done
  } | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } > "$reg"
  env -u DISPLAY wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
  rm -f "$reg"
  # The registry is on disk once the server has gone.
  wineserver -w
  mv "$new" "$prefix"
}

make_template() { # $1 = template, $2 = arch
  local template=$1 arch=$2 stamp="$1.stamp"
  if [ -d "$template" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(stamp_text "$arch")" ]; then return 0; fi
  rm -f "$stamp"
  build_prefix "$template" "$arch"
  stamp_text "$arch" > "$stamp"
}

copy_prefix() { # $1 = template, $2 = prefix
  [ -d "$1" ] || { echo "no template at $1" >&2; exit 1; }
  stop_server "$2"
  rm -rf "$2"
  mkdir -p "$(dirname "$2")"
  cp -a "$1" "$2"
}

case "$cmd" in
  template) make_template "${2:?template}" "${3:-win32}" ;;
  copy) copy_prefix "${2:?template}" "${3:?prefix}" ;;
  fresh)
    make_template "${2:?template}" win32
    copy_prefix "$2" "${3:?prefix}"
    ;;
  create) build_prefix "${2:?prefix}" "${3:-win32}" ;;
  shared)
    make_template "${2:?template}" win32
    copy_prefix "$2" "${3:?prefix}"
    serve_prefix "$3" "${4:?keeper program}"
    ;;
  serve) serve_prefix "${2:?prefix}" "${3:?keeper program}" ;;
  stop) stop_server "${2:?prefix}" ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
