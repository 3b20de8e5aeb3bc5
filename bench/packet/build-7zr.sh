#!/usr/bin/env bash
# Cross-builds 7-Zip's own console extractor (7zr.exe, its smallest bundle that handles 7z with
# LZMA/BCJ2) from the same Debian source as our reader, with our toolchain: the extraction benchmark's
# fair anchor, run under the same Wine as the installer. Quiet and quick when it is already built.
# usage: bench/packet/build-7zr.sh DEPS_DIR OUT_DIR   (prints the path of 7zr.exe)
set -euo pipefail
deps=$(cd "${1:?usage: build-7zr.sh DEPS_DIR OUT_DIR}" && pwd)
out=${2:?usage: build-7zr.sh DEPS_DIR OUT_DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ ! -f "$out/7zr.exe" ]; then
  # 7-Zip's makefiles write beside the sources: build in a copy, not in the unpacked package.
  rm -rf "$out/src"
  cp -rL "$deps/7zip" "$out/src"
  make -s -C "$out/src/CPP/7zip/Bundles/Alone7z" -f makefile.gcc -j "$(nproc)" \
    IS_MINGW=1 CROSS_COMPILE=i686-w64-mingw32- CC=i686-w64-mingw32-gcc-win32 \
    CXX=i686-w64-mingw32-g++-win32 RC="i686-w64-mingw32-windres -F pe-i386" \
    O="$out/obj" CFLAGS_WARN_WALL= >"$out/build.log" 2>&1 || { tail -20 "$out/build.log" >&2; exit 1; }
  cp "$out/obj/7zr.exe" "$out/7zr.exe"
  rm -rf "$out/src" "$out/obj"
fi
echo "$out/7zr.exe"
