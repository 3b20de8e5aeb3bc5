#!/usr/bin/env bash
# The packer, natively: what it builds (block, offset, padding, checksum, --list) and what it refuses
# (always with a message, a nonzero exit and no output file).
set -uo pipefail
bin=${SHIP_BIN_DIR:?}
mk="$bin/mkinstaller"
stub="$bin/setup.exe"
work="${TEST_WORK_DIR:?}/mkinstaller.$$"
rm -rf "$work"; mkdir -p "$work"; cd "$work" || exit 1
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail=0
check() { if eval "$2"; then :; else echo "FAIL: $1"; fail=1; fi; }

mkdir -p p0/install_res p1/Tovra/res p1/Tovra/bin
printf '<config/>' > p0/setup.xml
printf 'img' > p0/install_res/1.png
printf 'text' > p1/Tovra/a.txt
: > p1/Tovra/empty.txt
printf '\xe4\xb8\xad' > "p1/Tovra/res/名字.txt"
cp "$stub" p1/Tovra/bin/tool.EXE
(cd p1 && 7z a -t7z -bd ../ready.7z Tovra/a.txt >/dev/null) || { echo "7z missing"; exit 1; }

# A good build: the block sits where the TimeDateStamp says, padded to 1 MiB, checksum right.
check "build from folders and a .7z" '"$mk" --stub "$stub" --out out.exe p0 p1 ready.7z >/dev/null'
check "output exists" '[ -f out.exe ]'
check "no temporary files left next to the output" '[ "$(ls -A | grep -c "^\.out")" = 0 ]'
check "at least 1 MiB" '[ "$(stat -c %s out.exe)" -ge 1048576 ]'
python3 - out.exe ready.7z <<'PY' || { echo "FAIL: block layout"; fail=1; }
import struct, sys, zlib
d = open(sys.argv[1], 'rb').read()
pe = struct.unpack_from('<I', d, 0x3C)[0]
block = struct.unpack_from('<I', d, pe + 8)[0]
assert d[block:block + 4] == b'zzd.', 'magic'
count = struct.unpack_from('<H', d, block + 4)[0]
assert count == 3, count
pos = block + 6
packets = []
for i in range(count):
    size, crc = struct.unpack_from('<II', d, pos)
    data = d[pos + 8:pos + 8 + size]
    assert len(data) == size and zlib.crc32(data) == crc, i
    assert data[:6] == b"7z\xbc\xaf'\x1c", i
    packets.append(data)
    pos += 8 + size
assert packets[2] == open(sys.argv[2], 'rb').read(), 'a .7z is taken byte for byte'
assert set(d[pos:]) <= {0}, 'zero padding after the last packet'
# PE checksum: 16-bit sums with carries folded, checksum field as zero, plus the length.
field = pe + 24 + 64
b = bytearray(d); b[field:field + 4] = b'\0' * 4
if len(b) % 2: b.append(0)
s = 0
for (w,) in struct.iter_unpack('<H', bytes(b)):
    s += w; s = (s & 0xFFFF) + (s >> 16)
assert (s + len(d)) & 0xFFFFFFFF == struct.unpack_from('<I', d, field)[0], 'checksum'
PY

# The same folders give the same bytes.
check "stable output" '"$mk" --stub "$stub" --out again.exe p0 p1 ready.7z >/dev/null && cmp -s out.exe again.exe'
# Executables went through BCJ2, the rest through plain LZMA, and no folder items were stored.
python3 - out.exe <<'PY' > p1.7z
import struct, sys
d = open(sys.argv[1], 'rb').read()
pe = struct.unpack_from('<I', d, 0x3C)[0]
pos = struct.unpack_from('<I', d, pe + 8)[0] + 6
size = struct.unpack_from('<I', d, pos)[0]; pos += 8 + size
size = struct.unpack_from('<I', d, pos)[0]
sys.stdout.buffer.write(d[pos + 8:pos + 8 + size])
PY
listing=$(7z l -slt p1.7z)
check "exe through BCJ2" 'printf "%s\n" "$listing" | grep -A12 "^Path = Tovra/bin/tool.EXE" | grep -q "^Method = BCJ2"'
check "text through LZMA" 'printf "%s\n" "$listing" | grep -A12 "^Path = Tovra/a.txt" | grep -q "^Method = LZMA:"'
check "files only" '! printf "%s\n" "$listing" | grep -q "^Folder = +"'
check "Chinese name kept" 'printf "%s\n" "$listing" | grep -q "^Path = Tovra/res/名字.txt"'

# --list: offsets, sizes, CRCs, intact or not.
out=$("$mk" --list out.exe); rc=$?
check "--list exit 0 when intact" '[ $rc = 0 ]'
check "--list three intact packets" '[ "$(printf "%s\n" "$out" | grep -c "intact$")" = 3 ]'
cp out.exe damaged.exe
off=$(printf "%s\n" "$out" | sed -n 's/^packet 1: offset \([0-9]*\) .*/\1/p')
# Flip every bit of one data byte: writing a fixed value would change nothing when the byte already
# held it.
byte=$(od -An -tu1 -j $((off + 40)) -N1 damaged.exe | tr -d ' ')
printf "\\$(printf '%03o' $((byte ^ 255)))" | dd of=damaged.exe bs=1 seek=$((off + 40)) conv=notrunc status=none
out=$("$mk" --list damaged.exe); rc=$?
check "--list exit nonzero when damaged" '[ $rc != 0 ]'
check "--list names the damaged packet" 'printf "%s\n" "$out" | grep -q "^packet 1: .*DAMAGED$"'
check "--list keeps the others intact" '[ "$(printf "%s\n" "$out" | grep -c "intact$")" = 2 ]'
check "--list refuses a file without a block" '! "$mk" --list "$stub" >/dev/null 2>&1'

# Refusals: a message, a nonzero exit, no output file (also not a stale one replaced).
printf 'not a program' > notpe.exe
printf 'plain' > plain.txt
mkdir -p emptydir badname linked
printf x > 'badname/a:b.txt'
ln -s /etc/hostname linked/l.txt
truncate -s 4294967296 big.7z && printf "7z\xbc\xaf'\x1c" | dd of=big.7z conv=notrunc status=none
many=(); for i in $(seq 1 65536); do many+=(ready.7z); done
refuse() {
  local name=$1; shift
  rm -f refused.exe err.txt
  if "$@" > /dev/null 2> err.txt; then echo "FAIL: $name was accepted"; fail=1; fi
  [ -s err.txt ] || { echo "FAIL: $name: no message"; fail=1; }
  [ ! -e refused.exe ] || { echo "FAIL: $name: output written"; fail=1; }
  [ "$(ls -A | grep -c '^\.refused')" = 0 ] || { echo "FAIL: $name: temporary file left"; fail=1; }
}
refuse "stub not a PE" "$mk" --stub notpe.exe --out refused.exe p0 p1
refuse "missing stub" "$mk" --stub nothere.exe --out refused.exe p0 p1
refuse "missing folder" "$mk" --stub "$stub" --out refused.exe p0 nothere
refuse "neither folder nor 7z" "$mk" --stub "$stub" --out refused.exe p0 plain.txt
refuse "empty folder" "$mk" --stub "$stub" --out refused.exe p0 emptydir
refuse "name Windows cannot take" "$mk" --stub "$stub" --out refused.exe p0 badname
refuse "link in a folder" "$mk" --stub "$stub" --out refused.exe p0 linked
refuse "7-Zip cannot make the archive" env MKINSTALLER_7Z=false "$mk" --stub "$stub" --out refused.exe p0 p1
refuse "packet over 4 GiB" "$mk" --stub "$stub" --out refused.exe p0 big.7z
refuse "more than 65535 packets" "$mk" --stub "$stub" --out refused.exe "${many[@]}"

# What the installer cannot install is refused before anything is written, with the entry and the
# reason: each case as a folder packet and as the same entries in a ready archive.
long=$(printf 'n%.0s' $(seq 1 228))
cases=(
  # name | entries, separated by ";" | message
  "device name|Tovra/CON|CON is a device name"
  "device name with an extension|Tovra/nul.txt|NUL is a device name"
  "device name with two extensions|Tovra/Com1.tar.gz|COM1 is a device name"
  "trailing dot|Tovra/a.|ending in a dot or a blank"
  "trailing blank|Tovra/a |ending in a dot or a blank"
  "reserved character|Tovra/a<b.txt|the character < is reserved"
  "reserved character in a folder|(below)|the character | is reserved"
  "names equal but for case|Tovra/Read.txt;Tovra/read.TXT|differ only in case"
  "folders equal but for case|Tovra/Res/a.txt;Tovra/res/b.txt|differ only in case"
  "file too long for the default folder|Tovra/$long.txt|its path has 269 characters; Windows takes 259 for a file"
  "folder too long for the default folder|Tovra/${long:0:215}/a.txt|Windows takes 247 for a folder"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name entries msg <<< "$c"
  rm -rf bad bad.7z; mkdir bad
  [ "$name" = "reserved character in a folder" ] && entries="Tovra/x|y/a.txt"
  IFS=';' read -r -a list <<< "$entries"
  for e in "${list[@]}"; do mkdir -p "bad/$(dirname "$e")"; printf x > "bad/$e"; done
  (cd bad && 7z a -t7z -bd bad.7z Tovra >/dev/null && mv bad.7z ..)
  for packet in bad bad.7z; do
    refuse "$name ($packet)" "$mk" --stub "$stub" --out refused.exe p0 "$packet"
    grep -qF -- "$msg" err.txt || { echo "FAIL: $name ($packet): message: $(cat err.txt)"; fail=1; }
    grep -qF -- "packet 1 ($packet" err.txt || { echo "FAIL: $name ($packet): packet not named"; fail=1; }
  done
done
# Only in ready archives: encryption, methods the installer does not read, a path out of the folder,
# data that does not decode to its CRC.
(cd p1 && 7z a -t7z -bd -pSECRET ../enc.7z Tovra/a.txt >/dev/null && 7z a -t7z -bd -pSECRET -mhe=on ../enchead.7z Tovra/a.txt >/dev/null \
  && 7z a -t7z -bd -m0=RISCV -m1=LZMA2 ../riscv.7z Tovra >/dev/null && 7z a -t7z -bd -m0=Copy ../stored.7z Tovra/a.txt >/dev/null)
/usr/bin/python3 -c '
import py7zr
with py7zr.SevenZipFile("escape.7z", "w") as z:
    z.write("p1/Tovra/a.txt", "Tovra/../../evil.txt")'
cp stored.7z crc.7z
printf 'X' | dd of=crc.7z bs=1 seek=33 conv=notrunc status=none # "text" is stored at 32
archives=(
  "encrypted|enc.7z|\"Tovra/a.txt\": encrypted"
  "encrypted names|enchead.7z|cannot be opened"
  "method not read|riscv.7z|method RISCV"
  "path out of the install folder|escape.7z|\"Tovra/../../evil.txt\": a path that leaves the install folder"
  "CRC error|crc.7z|\"Tovra/a.txt\": CRC error"
)
for c in "${archives[@]}"; do
  IFS='|' read -r name file msg <<< "$c"
  refuse "$name" "$mk" --stub "$stub" --out refused.exe p0 "$file"
  grep -qF -- "$msg" err.txt || { echo "FAIL: $name: message: $(cat err.txt)"; fail=1; }
done
"$mk" --stub "$stub" --out refused.exe p0 riscv.7z 2> err.txt
check "the methods read are named" 'grep -qF "(it reads LZMA, LZMA2, Copy, BZip2, Deflate, Deflate64, PPMD, BCJ2, BCJ, PPC, IA64, ARM, ARMT, SPARC, ARM64, Delta)" err.txt'

# --verify: a good installer, the same signed, one with a flipped bit (--list sees it too) and one
# whose packet was changed and its CRC-32 written anew (only the test decode sees that).
openssl req -x509 -newkey rsa:2048 -nodes -subj "/CN=mkinstaller test" -days 2 -keyout key.pem -out cert.pem 2>/dev/null
osslsigncode sign -certs cert.pem -key key.pem -in out.exe -out signed.exe >/dev/null
"$mk" --stub "$stub" --out stored.exe p0 stored.7z >/dev/null
/usr/bin/python3 - stored.exe recrc.exe <<'PY'
import struct, sys, zlib
d = bytearray(open(sys.argv[1], 'rb').read())
pe = struct.unpack_from('<I', d, 0x3C)[0]
pos = struct.unpack_from('<I', d, pe + 8)[0] + 6
pos += 8 + struct.unpack_from('<I', d, pos)[0]
size = struct.unpack_from('<I', d, pos)[0]
d[pos + 8 + 33] ^= 0xFF
struct.pack_into('<I', d, pos + 4, zlib.crc32(bytes(d[pos + 8:pos + 8 + size])))
open(sys.argv[2], 'wb').write(d)
PY
for c in "good|out.exe|0|verified: the installer can read every packet" "signed|signed.exe|0|verified: the installer can read every packet" \
         "damaged|damaged.exe|1|packet 1: .*DAMAGED" "changed with a new CRC|recrc.exe|1|packet 1: \"Tovra/a.txt\": CRC error"; do
  IFS='|' read -r name file want msg <<< "$c"
  out=$("$mk" --verify "$file" 2>&1); rc=$?
  check "--verify $name: exit $want" '[ $rc = $want ]'
  check "--verify $name: says so" 'printf "%s\n" "$out" | grep -q "$msg"'
done
check "--list does not decode" '"$mk" --list recrc.exe >/dev/null'

# SOURCE_DATE_EPOCH: the same content from two copies with other times and permissions packs to the
# same bytes, every entry stamped with that time; empty folders are kept as folder entries.
# Packet 0 with a version, for the stamp below.
mkdir -p p0v; cp -r p0/. p0v/
printf '<config><office><info title="Sorbix 测试" version="3.2.0.1180"/></office></config>' > p0v/setup.xml
for copy in c1 c2; do cp -r p1 $copy; mkdir -p $copy/Tovra/emptydir; done
touch -d '2001-02-03 04:05:06' $(find c1); chmod -R g+w c2; touch $(find c2)
mkdir -p o1 o2 # the same output name: it is stamped into the version resource
SOURCE_DATE_EPOCH=1700000000 "$mk" --stub "$stub" --out o1/r.exe p0v c1 >/dev/null
SOURCE_DATE_EPOCH=1700000000 "$mk" --stub "$stub" --out o2/r.exe p0v c2 >/dev/null
cp o1/r.exe r1.exe
"$mk" --stub "$stub" --out plain1.exe p0 c1 >/dev/null
"$mk" --stub "$stub" --out plain2.exe p0 c2 >/dev/null
check "two copies, SOURCE_DATE_EPOCH: same bytes" 'cmp -s o1/r.exe o2/r.exe'
check "two copies without it: the times differ" '! cmp -s plain1.exe plain2.exe'
/usr/bin/python3 - r1.exe <<'PY' > r1.7z
import struct, sys
d = open(sys.argv[1], 'rb').read()
pe = struct.unpack_from('<I', d, 0x3C)[0]
pos = struct.unpack_from('<I', d, pe + 8)[0] + 6
pos += 8 + struct.unpack_from('<I', d, pos)[0]
size = struct.unpack_from('<I', d, pos)[0]
sys.stdout.buffer.write(d[pos + 8:pos + 8 + size])
PY
listing=$(TZ=UTC 7z l -slt r1.7z)
check "the empty folder is kept" 'printf "%s\n" "$listing" | grep -A4 "^Path = Tovra/emptydir$" | grep -q "^Attributes = D"'
check "every entry has the time of SOURCE_DATE_EPOCH" '[ "$(printf "%s\n" "$listing" | grep "^Modified = " | sort -u)" = "Modified = 2023-11-14 22:13:20.0000000" ]'

# The release stamp: the version resource from packet 0's setup.xml (a folder or a ready archive),
# options over it, the icon replaced; signing afterwards and the packet block still work.
(cd p0v && 7z a -t7z -bd ../p0v.7z . >/dev/null)
/usr/bin/python3 -c '
from PIL import Image
Image.new("RGBA", (32, 32), (200, 30, 30, 255)).save("red.ico", sizes=[(16, 16), (32, 32)])'
printf 'not an icon' > bad.ico
"$mk" --stub "$stub" --out v1.exe p0v p1 >/dev/null
"$mk" --stub "$stub" --out v2.exe p0v.7z p1 >/dev/null
"$mk" --stub "$stub" --out v3.exe --version 4.5.6 --product Other --company "Maker Ltd" --description "The setup" \
  --copyright "(C) 2026 Maker" --icon red.ico p0v p1 >/dev/null
osslsigncode sign -certs cert.pem -key key.pem -in v3.exe -out v3s.exe >/dev/null
readback() {
  /usr/bin/python3 - "$1" "${2:-}" <<'PY'
import pefile, struct, sys
pe = pefile.PE(sys.argv[1])
ff = pe.VS_FIXEDFILEINFO[0]
print("fixed %d.%d.%d.%d" % (ff.FileVersionMS >> 16, ff.FileVersionMS & 0xFFFF, ff.FileVersionLS >> 16, ff.FileVersionLS & 0xFFFF))
for fi in pe.FileInfo[0]:
    for st in getattr(fi, "StringTable", []):
        for k, v in st.entries.items():
            print("%s=%s" % (k.decode(), v.decode()))
if sys.argv[2]:
    # The first icon group names exactly the .ico's images, in order.
    ico = open(sys.argv[2], "rb").read()
    images = []
    for i in range(struct.unpack_from("<H", ico, 4)[0]):
        size, offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
        images.append(ico[offset:offset + size])
    res = {e.id: e for e in pe.DIRECTORY_ENTRY_RESOURCE.entries if e.id}
    data = lambda e: pe.get_data(e.directory.entries[0].data.struct.OffsetToData, e.directory.entries[0].data.struct.Size)
    group = data(res[14].directory.entries[0])
    icons = {e.id: data(e) for e in res[3].directory.entries}
    ids = [struct.unpack_from("<H", group, 6 + 14 * i + 12)[0] for i in range(struct.unpack_from("<H", group, 4)[0])]
    print("icon " + ("same" if [icons[i] for i in ids] == images else "DIFFERENT"))
PY
}
v1=$(readback v1.exe); v2=$(readback v2.exe); v3=$(readback v3s.exe red.ico)
for want in "fixed 3.2.0.1180" "FileVersion=3.2.0.1180" "ProductVersion=3.2.0.1180" "ProductName=Sorbix 测试" \
            "CompanyName=Norvane" "FileDescription=Sorbix 测试 Setup" "LegalCopyright=Copyright (C) Norvane" "OriginalFilename=v1.exe"; do
  check "version from setup.xml: $want" 'printf "%s\n" "$v1" | grep -qxF "$want"'
done
check "version from a ready packet 0 alike" '[ "$v2" = "$(printf "%s\n" "$v1" | sed "s/v1.exe/v2.exe/")" ]'
for want in "fixed 4.5.6.0" "FileVersion=4.5.6" "ProductName=Other" "CompanyName=Maker Ltd" "FileDescription=The setup" \
            "LegalCopyright=(C) 2026 Maker" "OriginalFilename=v3.exe" "icon same"; do
  check "options and icon, signed: $want" 'printf "%s\n" "$v3" | grep -qxF "$want"'
done
check "stamped and signed: the signature holds" 'osslsigncode verify -CAfile cert.pem v3s.exe 2>&1 | grep -q "Signature verification: ok"'
check "stamped and signed: --verify" '"$mk" --verify v3s.exe >/dev/null'
check "no version anywhere: packed without one, and said so" '"$mk" --stub "$stub" --out nov.exe p0 p1 2>&1 >/dev/null | grep -q "no version resource"'
refuse "version not N.N.N.N" "$mk" --stub "$stub" --out refused.exe --version 1.2.x p0v p1
refuse "version part over 65535" "$mk" --stub "$stub" --out refused.exe --version 1.70000 p0v p1
refuse "not an icon" "$mk" --stub "$stub" --out refused.exe --icon bad.ico p0v p1
refuse "missing icon" "$mk" --stub "$stub" --out refused.exe --icon nothere.ico p0v p1

# --help prints the usage on standard output; wrong arguments print what was wrong and the usage on
# standard error and exit 2, which no refusal of a build uses.
help=$("$mk" --help 2>/dev/null); rc=$?
check "--help exit 0" '[ $rc = 0 ]'
check "--help names the four forms" '[ "$(printf "%s\n" "$help" | grep -c "mkinstaller --stub SETUP.EXE --out OUT.EXE PACKET0 PACKET1\|mkinstaller --list INSTALLER.EXE\|mkinstaller --verify INSTALLER.EXE\|mkinstaller --help")" = 4 ]'
wrong() {
  local name=$1; shift
  rm -f refused.exe err.txt
  "$@" > out.txt 2> err.txt; local rc=$?
  [ $rc = 2 ] || { echo "FAIL: $name: exit $rc, not 2"; fail=1; }
  [ "$(head -n 1 err.txt | grep -c '^mkinstaller: ')" = 1 ] || { echo "FAIL: $name: no message first"; fail=1; }
  grep -q '^usage: mkinstaller --stub' err.txt || { echo "FAIL: $name: no usage line"; fail=1; }
  [ ! -s out.txt ] || { echo "FAIL: $name: wrote to standard output"; fail=1; }
  [ ! -e refused.exe ] || { echo "FAIL: $name: output written"; fail=1; }
}
wrong "no arguments" "$mk"
wrong "unknown option" "$mk" --stub "$stub" --out refused.exe --level 9 p0 p1
wrong "option without its value" "$mk" --stub "$stub" p0 p1 --out
wrong "--list with packets" "$mk" --list out.exe p0
wrong "--verify with packets" "$mk" --verify out.exe p0
wrong "SOURCE_DATE_EPOCH not a number" env SOURCE_DATE_EPOCH=yesterday "$mk" --stub "$stub" --out refused.exe p0 p1
wrong "no --out" "$mk" --stub "$stub" p0 p1
wrong "no --stub" "$mk" --out refused.exe p0 p1
wrong "one packet only" "$mk" --stub "$stub" --out refused.exe p0
wrong "no packets" "$mk" --stub "$stub" --out refused.exe

cp out.exe refused.exe
if "$mk" --stub "$stub" --out refused.exe p0 nothere >/dev/null 2>&1; then fail=1; fi
check "a refused build leaves an existing output alone" 'cmp -s out.exe refused.exe'
exit $fail
