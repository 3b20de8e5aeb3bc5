#!/usr/bin/env bash
# Installs what the build and the tests use (with --bench, also what the benchmarks use).
# Idempotent, and quiet when all is present.
set -euo pipefail

APT_PACKAGES=(
  g++-mingw-w64-i686-win32 g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  cmake ninja-build make git dpkg-dev python3 ccache clang-format
  wine wine32:i386 wine64
  xvfb xauth xdotool x11-utils imagemagick
  p7zip-full osslsigncode openssl python3-pil python3-xlib
  libarchive-tools python3-py7zr python3-pefile
  fonts-wqy-microhei
  googletest
)
# The NSIS installer and the timing arithmetic of bench/.
BENCH_PACKAGES=(nsis bc)
if [ "${1:-}" = "--bench" ]; then APT_PACKAGES+=("${BENCH_PACKAGES[@]}"); fi

as_root() { if [ "$(id -u)" -ne 0 ]; then echo "setup.sh: needs root for: $*" >&2; exit 1; fi; }
export DEBIAN_FRONTEND=noninteractive

is_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# Debian's own archive entries, rewritten for another type or suite (one stanza each).
write_sources() { # $1 = file, $2 = Types, $3 = suite override (empty: keep the machine's suites)
  python3 - "$1" "$2" "$3" <<'PY'
import glob, re, sys
path, types, suite = sys.argv[1:4]
out = []
def add(uris, suites, comps, key):
    if 'debian' not in uris or 'security' in uris and suite:
        return
    out.append('\n'.join(['Types: ' + types, 'URIs: ' + uris, 'Suites: ' + (suite or suites),
                          'Components: ' + comps, 'Signed-By: ' + key]))
for f in sorted(glob.glob('/etc/apt/sources.list.d/*.sources')):
    for stanza in open(f).read().split('\n\n'):
        fields = {}
        for line in stanza.splitlines():
            if line.startswith('#') or ':' not in line:
                continue
            k, v = line.split(':', 1)
            fields[k.strip()] = v.strip()
        if fields.get('Types', '').split() == ['deb'] and 'URIs' in fields:
            add(fields['URIs'], fields['Suites'], fields.get('Components', 'main'),
                fields.get('Signed-By', '/usr/share/keyrings/debian-archive-keyring.gpg'))
try:
    for line in open('/etc/apt/sources.list'):
        m = re.match(r'\s*deb\s+(\S+)\s+(\S+)\s+(.*)', line)
        if m:
            add(m.group(1), m.group(2), m.group(3).strip(), '/usr/share/keyrings/debian-archive-keyring.gpg')
except FileNotFoundError:
    pass
seen, uniq = set(), []
for s in out:
    if s not in seen:
        seen.add(s); uniq.append(s)
open(path, 'w').write('\n\n'.join(uniq) + '\n')
PY
}

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root "dpkg --add-architecture"; dpkg --add-architecture i386; need_update=1
fi
src_list=/etc/apt/sources.list.d/norvane-deb-src.sources
if [ ! -f "$src_list" ]; then
  as_root "deb-src entry"; write_sources "$src_list" deb-src ""; need_update=1
fi

# Some virtual machines cannot execute 32-bit x86 code at all (no compat mode): Wine's 32-bit
# loader then runs under qemu's user-mode emulator. qemu 7 (bookworm) makes Wine's address-space
# reservation take minutes per process; the backported qemu handles it in milliseconds.
native_i386=1
bm=/proc/sys/fs/binfmt_misc
# An i386 emulator registered earlier would make the probe below pass: it is ours to keep up to date.
if [ -e "$bm/norvane-i386" ] || [ -e "$bm/qemu-i386" ]; then native_i386=0; fi
if [ -x /lib/ld-linux.so.2 ] && ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then native_i386=0; fi
if [ ! -e /lib/ld-linux.so.2 ]; then
  # Before libc6:i386 is present, probe with a tiny static i386 ELF.
  probe=$(mktemp); printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' > "$probe"
  chmod +x "$probe"; "$probe" 2>/dev/null || native_i386=0; rm -f "$probe"
fi
bpo_list=/etc/apt/sources.list.d/norvane-backports.sources
if [ "$native_i386" = 0 ] && [ ! -f "$bpo_list" ]; then
  as_root "backports entry"
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  write_sources "$bpo_list" deb "${codename}-backports"; need_update=1
fi

missing=()
for p in "${APT_PACKAGES[@]}"; do is_installed "$p" || missing+=("$p"); done
qemu_ok=1
if [ "$native_i386" = 0 ]; then
  v=$(dpkg-query -W -f='${Version}' qemu-user-static 2>/dev/null || true)
  case "$v" in 1:[89].*|1:[1-9][0-9].*) ;; *) qemu_ok=0 ;; esac
fi

if [ "$need_update" = 1 ] || [ ${#missing[@]} -gt 0 ] || [ "$qemu_ok" = 0 ]; then
  as_root "apt-get install"
  apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    apt-get install -y -qq --no-install-recommends "${APT_PACKAGES[@]}" >/dev/null
  fi
  if [ "$qemu_ok" = 0 ]; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    apt-get install -y -qq --no-install-recommends -t "${codename}-backports" qemu-user-static >/dev/null
  fi
fi

if [ "$native_i386" = 0 ]; then
  if [ ! -e "$bm/register" ]; then as_root "binfmt_misc"; mount -t binfmt_misc binfmt_misc "$bm"; fi
  entry="$bm/norvane-i386"
  # Re-register when the emulator binary was replaced (the F flag holds the old file open).
  if [ -e "$entry" ] && ! grep -q '^enabled' "$entry"; then echo -1 > "$entry"; fi
  if [ -e "$entry" ] && [ "$(stat -c %Y /usr/bin/qemu-i386-static)" -gt "$(stat -c %Y "$entry")" ]; then
    echo -1 > "$entry"
  fi
  for other in "$bm"/qemu-i386; do [ -e "$other" ] && echo -1 > "$other"; done
  if [ ! -e "$entry" ]; then
    as_root "binfmt registration"
    printf '%s' ':norvane-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' > "$bm/register"
  fi
fi
exit 0
