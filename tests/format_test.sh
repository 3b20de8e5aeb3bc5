#!/usr/bin/env bash
# Every C++ file of ours follows the root .clang-format; `make format` applies it.
set -euo pipefail
cd "$SOURCE_DIR"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o -path ./.deps -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
[ "${#files[@]}" -gt 0 ] || { echo "no C++ files found under $SOURCE_DIR"; exit 1; }
if ! clang-format --dry-run -Werror "${files[@]}" 2>/tmp/format_test.$$; then
  grep -E '^[^ ]+:[0-9]+:[0-9]+: error' /tmp/format_test.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
  rm -f /tmp/format_test.$$
  echo "run: make format"
  exit 1
fi
rm -f /tmp/format_test.$$
echo "${#files[@]} files formatted"
