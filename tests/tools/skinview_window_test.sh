#!/usr/bin/env bash
# skinview --window, live: the rich text and tabs sample in the real skinned dialog, driven with
# xdotool on an X server of its own (other tests' windows cannot get in the way). A click on a link
# and a click on a tab must reach the owner (the printed notifications, in order), the window must
# show what skinview's own drawing of the same layout shows (the tab control before the clicks, and
# with the second tab current after them), and Esc must end the program with exit code 0.
set -uo pipefail
if [ "${SKINVIEW_WINDOW_INNER:-}" != 1 ]; then
  SKINVIEW_WINDOW_INNER=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
bin=${SHIP_BIN_DIR:?}
src=${SOURCE_DIR:?}
: "${NORVANE_WINEPREFIX:?}"
work="${TEST_WORK_DIR:?}/skinview_window.$$"
rm -rf "$work"; mkdir -p "$work"; cd "$work" || exit 1
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
check() { if eval "$2"; then :; else echo "FAIL: $1"; fail=1; fi; }
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
skinview() { "$src/scripts/wine-run" "$bin/skinview.exe" "$@"; }
# Waits up to $2 seconds for the command $1 to succeed.
wait_for() {
  local end=$((SECONDS + $2))
  until eval "$1"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.5
  done
}

layout=$(winpath "$src/tools/skinview/layouts/richtext_tabs.xml")
res=$(winpath "$(cd "$bin/../sample/packet0/install_res" && pwd)")

# Where things are, from the preview of the same layout.
skinview --layout "$layout" --res "$res" --dump --png before.png > dump.txt || { echo "FAIL: preview"; exit 1; }
rect_of() { # element line pattern -> "l t r b" of its rect= (or tab= with $2 = tab)
  sed -n "s/^ *$1 .*${2:-rect}=\([-0-9]*\),\([-0-9]*\),\([-0-9]*\),\([-0-9]*\).*/\1 \2 \3 \4/p" dump.txt | head -1
}
read -r ll lt lr lb <<< "$(rect_of 'a id=601')"
read -r tl tt tr tb <<< "$(rect_of 'tab id=520' tab)"
read -r cl ct cr cb <<< "$(rect_of 'tabctrl id=500')"
check "the dump names the link, the tab and the tab control" '[ -n "${lb:-}" ] && [ -n "${tb:-}" ] && [ -n "${cb:-}" ]'
[ $fail = 0 ] || { cat dump.txt; exit 1; }
# The same layout with the second tab current, drawn by the preview.
sed '0,/cursel="0"/s//cursel="1"/' "$src/tools/skinview/layouts/richtext_tabs.xml" > second.xml
skinview --layout "$(winpath "$work/second.xml")" --res "$res" --png after.png >/dev/null ||
  { echo "FAIL: preview of the second tab"; exit 1; }
crop_area="$((cr - cl))x$((cb - ct))+$cl+$ct"
convert before.png -crop "$crop_area" +repage b.png && convert after.png -crop "$crop_area" +repage a.png
check "the previews of the two pages differ" '[ "$(compare -metric AE b.png a.png null: 2>&1)" != 0 ]'

# The window.
xdotool mousemove 0 0
# Wine's error channel on, so that a window Wine could not make says why in err.txt.
WINEDEBUG=err+all,fixme-all skinview --window "$layout" --res "$res" > out.txt 2> err.txt &
pid=$!
find_window() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Rich text and tabs$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" = 640 ] && [ "$HEIGHT" = 460 ]; then wx=$X; wy=$Y; return 0; fi
  done
  return 1
}
# A skinview that has already ended will show no window: no need to wait out the limit.
wait_for 'find_window || ! kill -0 $pid 2>/dev/null' 180
if ! find_window; then
  if kill -0 "$pid" 2>/dev/null; then echo "FAIL: no 640x460 window"; else
    wait "$pid"; echo "FAIL: skinview ended with $? before its window appeared"; pid=; fi
  cat err.txt; exit 1
fi

# The tab control on screen against the preview's drawing of it (0 differing pixels).
same_as() { # preview.png
  import -window root shot.png 2>/dev/null &&
    convert shot.png -crop "$((cr - cl))x$((cb - ct))+$((wx + cl))+$((wy + ct))" +repage live.png &&
    convert "$1" -crop "$crop_area" +repage want.png &&
    [ "$(compare -metric AE live.png want.png null: 2>&1)" = 0 ]
}
check "the window shows the first page as the preview does" 'wait_for "same_as before.png" 60'

# A click on the link: the link's click, then the rich text's own.
xdotool mousemove --sync $((wx + (ll + lr) / 2)) $((wy + (lt + lb) / 2))
sleep 0.3
xdotool click 1
check "link click reported" 'wait_for "grep -q \"^click id=511 \" out.txt" 60'

# A click on the second tab: the owner is asked, then the tab control's click.
xdotool mousemove --sync $((wx + (tl + tr) / 2)) $((wy + (tt + tb) / 2))
sleep 0.3
xdotool click 1
check "tab click reported" 'wait_for "grep -q \"^click id=500 \" out.txt" 60'
check "the window shows the second page as the preview does" 'wait_for "same_as after.png" 60'

# Esc (to the window under the pointer) ends it: the cancel item reaches the owner, exit code 0.
xdotool key Escape
if wait_for "! kill -0 $pid 2>/dev/null" 60; then
  wait "$pid"; rc=$?
else
  echo "FAIL: Esc did not end the program"; fail=1
  kill "$pid"; wait "$pid"; rc=killed
fi
pid=
check "exit code 0 (got $rc)" '[ "$rc" = 0 ]'

expected="click id=601 ctrl=1000 element=richtext
click id=511 ctrl=1000 element=richtext
tabchanging id=500 ctrl=1000 from=0 to=1
click id=500 ctrl=1000 element=tabctrl
click id=2 ctrl=1000 element="
check "the notifications, in order" '[ "$(tr -d "\r" < out.txt)" = "$expected" ]'
if [ $fail != 0 ]; then
  echo "--- printed:"; cat out.txt; echo "--- errors:"; cat err.txt
  mkdir -p "${TEST_WORK_DIR}/skinview_window.failed" && cp ./*.png "${TEST_WORK_DIR}/skinview_window.failed/" 2>/dev/null
fi
exit $fail
