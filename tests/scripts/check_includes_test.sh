#!/usr/bin/env bash
# The include check of the build on a small tree of its own: a folder above and one below, a tool
# folder with a rule of its own and a file outside every rule. Each case adds one include to the
# lower folder's file and expects the exit status and, for a violation, the FILE:LINE it names.
set -u
script="$SOURCE_DIR/scripts/check_includes.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

make_tree() {
  rm -rf "$work/src"
  mkdir -p "$work/src/low/sub" "$work/src/high" "$work/src/tools/view" "$work/src/tests"
  printf '#pragma once\n' > "$work/src/low/base.h"
  printf '#pragma once\n' > "$work/src/low/sub/inner.h"
  printf '#pragma once\n' > "$work/src/high/top.h"
  printf '#pragma once\n' > "$work/src/tests/fixture.h"
  printf '#include "low/base.h"\n#include "high/top.h"\n' > "$work/src/tools/view/main.cpp"
  printf '#include "low/base.h"\n' > "$work/src/high/top.cpp"
  printf '// lower folder\n' > "$work/src/low/sub/code.cpp"
}

rules=(--rule low= --rule high=low --rule tools/view=low,high)

# name | line added to low/sub/code.cpp | expected status | expected location ("" for none)
cases=(
  'own folder, by path|#include "low/base.h"|0|'
  'own folder, next to the file|#include "inner.h"|0|'
  'system and third-party headers|#include <windows.h>\n#include "Common/MyCom.h"|0|'
  'upward, by path|#include "high/top.h"|1|low/sub/code.cpp:2:'
  'upward, in angle brackets|#include <high/top.h>|1|low/sub/code.cpp:2:'
  'upward, relative to the file| #  include "../../high/top.h"|1|low/sub/code.cpp:2:'
  'a file outside every folder|#include "tests/fixture.h"|1|low/sub/code.cpp:2:'
  'a tool folder|#include "tools/view/main.cpp"|1|low/sub/code.cpp:2:'
)
for c in "${cases[@]}"; do
  IFS='|' read -r name line status location <<<"$c"
  make_tree
  printf "$line\n" >> "$work/src/low/sub/code.cpp"
  rm -f "$work/stamp"
  out=$(/usr/bin/python3 "$script" --root "$work/src" "${rules[@]}" --stamp "$work/stamp" 2>&1)
  got=$?
  if [ "$got" != "$status" ]; then
    echo "FAIL $name: status $got, expected $status: $out"; fail=1; continue
  fi
  if [ -n "$location" ] && ! grep -q "^$location includes" <<<"$out"; then
    echo "FAIL $name: no line for $location in: $out"; fail=1
  fi
  if [ "$status" = 0 ] && [ ! -f "$work/stamp" ]; then echo "FAIL $name: no stamp"; fail=1; fi
  if [ "$status" != 0 ] && [ -f "$work/stamp" ]; then echo "FAIL $name: stamp written"; fail=1; fi
done

# The tool folder's own rule applies inside it: it may use both.
make_tree
/usr/bin/python3 "$script" --root "$work/src" "${rules[@]}" >/dev/null 2>&1 || { echo "FAIL tool rule"; fail=1; }
# A tool whose rule leaves out the higher folder is caught there.
out=$(/usr/bin/python3 "$script" --root "$work/src" --rule low= --rule high=low --rule tools/view=low 2>&1)
if [ $? != 1 ] || ! grep -q '^tools/view/main.cpp:2: includes "high/top.h"' <<<"$out"; then
  echo "FAIL narrower tool rule: $out"; fail=1
fi

# Rules that name an unknown folder, or none at all, are errors of the build, not a pass.
for bad in "--rule low=nowhere" "--rule nowhere=" ""; do
  # shellcheck disable=SC2086
  /usr/bin/python3 "$script" --root "$work/src" $bad --stamp "$work/stamp" >/dev/null 2>&1
  got=$?
  if [ "$got" != 2 ]; then echo "FAIL bad rules '$bad': status $got, expected 2"; fail=1; fi
done

[ $fail = 0 ] && echo "all include check cases passed"
exit $fail
