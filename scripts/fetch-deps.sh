#!/usr/bin/env bash
# Fetches the third-party sources from Debian's source packages into a folder git ignores, and
# prints nothing when they are already there. Usage: fetch-deps.sh DEPS_DIR
set -euo pipefail
deps=${1:?usage: fetch-deps.sh DEPS_DIR}
mkdir -p "$deps"
cd "$deps"

fetch() { # $1 = source package, $2 = a file that marks the unpacked tree
  local pkg=$1 marker=$2
  if ls -d "$pkg"-*/ >/dev/null 2>&1 && ls "$pkg"-*/"$marker" >/dev/null 2>&1; then return 0; fi
  rm -rf "$pkg"-*/ "$pkg"_*
  apt-get source -qq "$pkg" >/dev/null 2>&1 || apt-get source "$pkg"
}
fetch tinyxml tinyxml.h
fetch 7zip CPP/7zip/Archive/7z/7zHandler.cpp

# Stable names for the build, whatever version Debian ships.
ln -sfn "$(ls -d tinyxml-*/ | head -n 1)" tinyxml
ln -sfn "$(ls -d 7zip-*/ | head -n 1)" 7zip
