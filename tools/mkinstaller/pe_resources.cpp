/*
 * Rewrites a 32-bit PE image held in memory so that it carries new version and icon resources.
 * Stamp checks the headers, lets ReadDirectory load the present tree into nested maps (type, name,
 * language, bytes), edits the maps and has WriteTree lay them out again for a new last section.
 * The section's address must be known before the tree is written, because the tree's data entries
 * hold RVAs. Every error return comes before the first write to the image, so a failed call leaves
 * its bytes as they were.
 */
#include "pe_resources.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "packet_check.h"

namespace pe_resources {

namespace {

const uint32_t kRtIcon = 3, kRtGroupIcon = 14, kRtVersion = 16;
const uint16_t kLanguage = 0x0409; // the version resource's language; its strings are UTF-16 (1200)

uint32_t Le32(const unsigned char* p) {
    // The top byte is widened to unsigned first: shifted by 24 as an int, a value of 0x80 or more
    // would reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
// Overwrites four bytes that must already exist; Add32 is the form that grows the vector.
void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(std::vector<unsigned char>& b, size_t at, uint16_t v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}
void Add32(std::vector<unsigned char>& b, uint32_t v) {
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}
void Add16(std::vector<unsigned char>& b, uint16_t v) {
    b.resize(b.size() + 2);
    Put16(b, b.size() - 2, v);
}
uint32_t AlignUp(uint32_t v, uint32_t a) {
    // Rounds up to a multiple: 0x1234 with 0x200 gives 0x1400. An alignment of 0 returns the value
    // as it is instead of dividing by zero.
    return a ? (v + a - 1) / a * a : v;
}

std::u16string Utf16(const std::string& utf8) {
    std::wstring wide;
    if (!packet_check::FromUtf8(utf8, wide)) return u"?";
    std::u16string out;
    for (wchar_t wc : wide) {
        const uint32_t c = static_cast<uint32_t>(wc);
        // Where wchar_t has 32 bits, a code point past 0xFFFF needs two units: U+1F600 less
        // 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
        if (c > 0xFFFF) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// A resource directory entry's name: a number, or a string (which sort first, by upper case).
struct Key {
    bool named = false;
    uint32_t id = 0;
    std::u16string name;
    std::u16string Upper() const {
        std::u16string u = name;
        for (char16_t& c : u)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        return u;
    }
    // The maps iterate in this order, and WriteTree relies on it to put named entries before
    // numbered ones. Names that differ only in the case of a-z are the same key.
    bool operator<(const Key& o) const {
        if (named != o.named) return named;
        return named ? Upper() < o.Upper() : id < o.id;
    }
};
Key IdKey(uint32_t id) {
    Key k;
    k.id = id;
    return k;
}

using Languages = std::map<Key, std::vector<unsigned char>>;
using Names = std::map<Key, Languages>;
using Types = std::map<Key, Names>;

// The offsets and the section count must be set before At is called, since it walks the section
// table through them.
struct Image {
    std::vector<unsigned char>& b;
    size_t opt = 0, sectionTable = 0;
    unsigned sections = 0;
    // The file offset of an RVA inside a section's raw data, or 0.
    size_t At(uint32_t rva, uint32_t size) const {
        for (unsigned i = 0; i < sections; ++i) {
            const unsigned char* s = &b[sectionTable + i * 40];
            const uint32_t va = Le32(s + 12), raw = Le32(s + 16), ptr = Le32(s + 20);
            // The sums are 64-bit so that large header values cannot wrap past the checks. With va
            // 0x3000, raw 0x200 and ptr 0x1400, RVA 0x3010 gives file offset 0x1410.
            if (rva >= va && uint64_t(rva) + size <= uint64_t(va) + raw && uint64_t(ptr) + raw <= b.size())
                return ptr + (rva - va);
        }
        return 0;
    }
};

// Reads one level of the tree; depth 0 types, 1 names, 2 languages (whose entries are data).
bool ReadDirectory(const Image& img, size_t base, uint32_t baseRva, uint32_t size, uint32_t offset, int depth,
                   Types& types, Key* path) {
    // Offsets inside the tree count from its start, not from the directory that holds them.
    if (uint64_t(offset) + 16 > size || depth > 2) return false;
    const unsigned char* d = &img.b[base + offset];
    // Named and numbered entries are counted apart but stored in one run, so the sum is what to
    // walk.
    const unsigned count = Le16(d + 12) + Le16(d + 14);
    if (uint64_t(offset) + 16 + count * 8ull > size) return false;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* e = d + 16 + i * 8;
        const uint32_t name = Le32(e), target = Le32(e + 4);
        Key key;
        // The high bit marks a string: 0x80000120 means a 16-bit length at tree offset 0x120,
        // followed by that many UTF-16 units. Without the bit the field is the id itself.
        if (name & 0x80000000u) {
            const uint32_t at = name & 0x7FFFFFFFu;
            if (uint64_t(at) + 2 > size) return false;
            const unsigned length = Le16(&img.b[base + at]);
            if (uint64_t(at) + 2 + length * 2ull > size) return false;
            key.named = true;
            for (unsigned k = 0; k < length; ++k)
                key.name += static_cast<char16_t>(Le16(&img.b[base + at + 2 + k * 2]));
        } else {
            key.id = name;
        }
        // Each level overwrites just its own slot, so at a data entry the three slots hold its
        // type, name and language.
        path[depth] = key;
        if (target & 0x80000000u) {
            // A directory below the language level is refused, which also ends the recursion when
            // a damaged tree points back at itself.
            if (depth == 2 ||
                !ReadDirectory(img, base, baseRva, size, target & 0x7FFFFFFFu, depth + 1, types, path))
                return false;
        } else {
            if (depth != 2 || uint64_t(target) + 16 > size) return false;
            // Unlike the other offsets, the data's place is an RVA of the whole image, so it goes
            // through At.
            const uint32_t dataRva = Le32(&img.b[base + target]), dataSize = Le32(&img.b[base + target + 4]);
            const size_t at = img.At(dataRva, dataSize);
            // An offset of 0 is a failure only when there are bytes to read; an empty datum is
            // kept as an empty vector.
            if (!at && dataSize) return false;
            types[path[0]][path[1]][path[2]].assign(img.b.begin() + at, img.b.begin() + at + dataSize);
        }
    }
    (void)baseRva;
    return true;
}

// The whole tree laid out for a section at `rva`: directories, then data entries, then names, then
// the data, each datum 8-aligned.
std::vector<unsigned char> WriteTree(const Types& types, uint32_t rva) {
    // The first pass only measures, so that each area's start is known before anything is written.
    // One type with one name and one language takes three directories of 24 bytes: the data entry
    // is at 72, and names and data start at 88.
    uint32_t dirSize = 16 + 8 * uint32_t(types.size()), leaves = 0, namesSize = 0;
    auto nameSize = [](const Key& k) { return k.named ? uint32_t(2 + 2 * k.name.size()) : 0u; };
    for (const auto& [type, names] : types) {
        dirSize += 16 + 8 * uint32_t(names.size());
        namesSize += nameSize(type);
        for (const auto& [name, langs] : names) {
            dirSize += 16 + 8 * uint32_t(langs.size());
            namesSize += nameSize(name);
            leaves += uint32_t(langs.size());
        }
    }
    const uint32_t leafStart = dirSize, nameStart = leafStart + 16 * leaves;
    uint32_t dataPos = AlignUp(nameStart + namesSize, 8);
    std::vector<unsigned char> out(dataPos, 0);
    uint32_t dirPos = 0, leafPos = leafStart, namePos = nameStart;
    // Writes a named key's string and moves namePos past it, so it must run once per key; a second
    // call would overrun the space measured above.
    auto nameField = [&](const Key& k) -> uint32_t {
        if (!k.named) return k.id;
        const uint32_t at = namePos;
        Put16(out, at, static_cast<uint16_t>(k.name.size()));
        for (size_t i = 0; i < k.name.size(); ++i)
            Put16(out, at + 2 + 2 * i, k.name[i]);
        namePos += nameSize(k);
        return at | 0x80000000u;
    };
    auto header = [&](uint32_t at, const auto& entries) {
        unsigned named = 0;
        for (const auto& e : entries)
            named += e.first.named ? 1 : 0;
        Put16(out, at + 12, static_cast<uint16_t>(named));
        Put16(out, at + 14, static_cast<uint16_t>(entries.size() - named));
    };
    // Breadth by level: each directory's entries point at directories written right after.
    const uint32_t root = dirPos;
    dirPos += 16 + 8 * uint32_t(types.size());
    header(root, types);
    uint32_t slot = root + 16;
    for (const auto& [type, names] : types) {
        // The position moves past this directory before its children are placed, so they land
        // behind it. With two types the root takes 32 bytes and the first type's directory starts
        // at 32.
        const uint32_t typeDir = dirPos;
        dirPos += 16 + 8 * uint32_t(names.size());
        Put32(out, slot, nameField(type));
        // The high bit tells a reader that the target is another directory; the language entries
        // below leave it clear because they point at data entries.
        Put32(out, slot + 4, typeDir | 0x80000000u);
        slot += 8;
        header(typeDir, names);
        uint32_t nameSlot = typeDir + 16;
        for (const auto& [name, langs] : names) {
            const uint32_t nameDir = dirPos;
            dirPos += 16 + 8 * uint32_t(langs.size());
            Put32(out, nameSlot, nameField(name));
            Put32(out, nameSlot + 4, nameDir | 0x80000000u);
            nameSlot += 8;
            header(nameDir, langs);
            uint32_t langSlot = nameDir + 16;
            for (const auto& [lang, data] : langs) {
                Put32(out, langSlot, lang.id);
                Put32(out, langSlot + 4, leafPos);
                langSlot += 8;
                // Alignment is taken from the current end: a datum of 5 bytes at 88 ends at 93,
                // and the next one starts at 96.
                dataPos = AlignUp(static_cast<uint32_t>(out.size()), 8);
                out.resize(dataPos, 0);
                out.insert(out.end(), data.begin(), data.end());
                // This ties the tree to the address passed in; the section must be mapped at the
                // same rva. The entry's last eight bytes stay zero from the buffer's fill.
                Put32(out, leafPos, rva + dataPos);
                Put32(out, leafPos + 4, static_cast<uint32_t>(data.size()));
                leafPos += 16;
            }
        }
    }
    return out;
}

// One node of a version resource: length, value length, type, key, value, children, each 4-aligned.
std::vector<unsigned char> Node(const std::u16string& key, const std::vector<unsigned char>& value,
                                uint16_t valueLength, uint16_t type,
                                const std::vector<std::vector<unsigned char>>& children) {
    std::vector<unsigned char> b(6, 0);
    // The caller gives this length because its unit depends on the type: 16-bit units for text
    // (1), bytes for binary values (0).
    Put16(b, 2, valueLength);
    Put16(b, 4, type);
    for (char16_t c : key)
        Add16(b, c);
    Add16(b, 0);
    // The key \"Translation\" with its terminator ends at byte 30, so two zeros bring the value to
    // 32.
    while (b.size() % 4)
        b.push_back(0);
    b.insert(b.end(), value.begin(), value.end());
    for (const auto& child : children) {
        // Padding goes before a child and so is not part of the previous child's length. A child
        // starting on a multiple of 4 keeps its own inner alignment within the parent.
        while (b.size() % 4)
            b.push_back(0);
        b.insert(b.end(), child.begin(), child.end());
    }
    // Written last, when the children are in: the length covers the whole subtree.
    Put16(b, 0, static_cast<uint16_t>(b.size()));
    return b;
}

std::vector<unsigned char> StringNode(const std::u16string& key, const std::string& value) {
    const std::u16string text = Utf16(value);
    std::vector<unsigned char> v;
    for (char16_t c : text)
        Add16(v, c);
    Add16(v, 0);
    // The terminator counts: \"1.2\" has a value length of 4 units, which is 8 bytes.
    return Node(key, v, static_cast<uint16_t>(text.size() + 1), 1, {});
}

std::vector<unsigned char> VersionResource(const VersionInfo& info) {
    std::vector<unsigned char> fixed;
    Add32(fixed, 0xFEEF04BDu); // signature
    Add32(fixed, 0x00010000u); // structure version
    const uint32_t ms = (uint32_t(info.number[0]) << 16) | info.number[1];
    const uint32_t ls = (uint32_t(info.number[2]) << 16) | info.number[3];
    Add32(fixed, ms);
    Add32(fixed, ls);
    Add32(fixed, ms);
    Add32(fixed, ls);
    Add32(fixed, 0x3F);        // flags mask
    Add32(fixed, 0);           // flags: a release
    Add32(fixed, 0x00040004u); // VOS_NT_WINDOWS32
    Add32(fixed, 1);           // VFT_APP
    Add32(fixed, 0);
    Add32(fixed, 0); // no file date: the same release gives the same bytes
    Add32(fixed, 0);
    const std::vector<std::vector<unsigned char>> strings = {
        StringNode(u"CompanyName", info.company),      StringNode(u"FileDescription", info.description),
        StringNode(u"FileVersion", info.version),      StringNode(u"InternalName", "setup"),
        StringNode(u"LegalCopyright", info.copyright), StringNode(u"OriginalFilename", info.originalName),
        StringNode(u"ProductName", info.product),      StringNode(u"ProductVersion", info.version),
    };
    // This pair must agree with the string table's key below: 0x0409 and 1200, which is 0x04B0,
    // spell \"040904B0\". Readers build the key from the pair to find the strings, so change both
    // together.
    std::vector<unsigned char> translation;
    Add16(translation, kLanguage);
    Add16(translation, 1200);
    return Node(u"VS_VERSION_INFO", fixed, static_cast<uint16_t>(fixed.size()), 0,
                {Node(u"StringFileInfo", {}, 0, 1, {Node(u"040904B0", {}, 0, 1, strings)}),
                 Node(u"VarFileInfo", {}, 0, 1, {Node(u"Translation", translation, 4, 0, {})})});
}

// The first icon group's images replaced by those of an .ico file; the group keeps its name, so
// that the program's own LoadIcon of it still finds it.
std::string ReplaceIcon(Types& types, const std::vector<unsigned char>& ico) {
    if (ico.size() < 6 || Le16(&ico[0]) != 0 || Le16(&ico[2]) != 1 || Le16(&ico[4]) == 0)
        return "the icon file is not an .ico file";
    const unsigned count = Le16(&ico[4]);
    if (6 + 16ull * count > ico.size()) return "the icon file is cut short";
    // Indexing creates a missing type, so a program without icons gets a new group with id 1.
    // Adding the second type leaves the first reference valid, as std::map does not move its
    // elements.
    Names& groups = types[IdKey(kRtGroupIcon)];
    Names& icons = types[IdKey(kRtIcon)];
    Key groupName = IdKey(1), groupLang = IdKey(kLanguage);
    if (!groups.empty()) {
        // Copied, because the group it comes from is erased below and the new group is stored
        // under the same key.
        groupName = groups.begin()->first;
        const Languages& langs = groups.begin()->second;
        if (!langs.empty()) {
            groupLang = langs.begin()->first;
            const std::vector<unsigned char>& old = langs.begin()->second;
            // Group entries are 14 bytes with the image's id at offset 12. The size tests stop the
            // loop early when the old group is shorter than its count says.
            for (size_t i = 0; old.size() >= 6 && i < Le16(&old[4]) && 6 + 14 * (i + 1) <= old.size(); ++i)
                icons.erase(IdKey(Le16(&old[6 + 14 * i + 12])));
        }
        groups.erase(groups.begin());
    }
    // New ids start above the numbered icons that remain, so other groups' images are not
    // overwritten: with 1 and 7 left, the first new id is 8.
    uint32_t nextId = 1;
    for (const auto& icon : icons)
        if (!icon.first.named) nextId = std::max(nextId, icon.first.id + 1);
    std::vector<unsigned char> group(6, 0);
    Put16(group, 2, 1);
    Put16(group, 4, static_cast<uint16_t>(count));
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* e = &ico[6 + 16 * i];
        const uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
        // Returning here leaves the maps half changed, which is harmless because Stamp then drops
        // them without writing.
        if (bytes == 0 || uint64_t(offset) + bytes > ico.size())
            return "the icon file's image " + std::to_string(i) + " runs past its end";
        icons[IdKey(nextId + i)][groupLang].assign(ico.begin() + offset, ico.begin() + offset + bytes);
        // The first 12 bytes of an .ico entry and a group entry agree; the 4-byte file offset that
        // follows becomes a 2-byte icon id.
        group.insert(group.end(), e, e + 12); // width .. bytes in resource
        Add16(group, static_cast<uint16_t>(nextId + i));
    }
    groups[groupName][groupLang] = group;
    return std::string();
}

} // namespace

// Writes to info only after the whole text has been accepted. Parts not given are 0, so \"1.2\"
// gives 1, 2, 0, 0, while the text stays \"1.2\".
bool ParseVersion(const std::string& text, VersionInfo& info) {
    uint16_t parts[4] = {0, 0, 0, 0};
    size_t n = 0, pos = 0;
    for (;;) {
        size_t end = pos;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        // Refuses an empty part (\"\", \"1..2\", \"1.\"), a fifth part, and more than five digits,
        // which keeps std::stoul within its range.
        if (end == pos || end - pos > 5 || n == 4) return false;
        const unsigned long v = std::stoul(text.substr(pos, end - pos));
        if (v > 65535) return false;
        parts[n++] = static_cast<uint16_t>(v);
        if (end == text.size()) break;
        if (text[end] != '.') return false;
        pos = end + 1;
    }
    std::copy(parts, parts + 4, info.number);
    info.version = text;
    return true;
}

std::string Stamp(std::vector<unsigned char>& b, const VersionInfo* version,
                  const std::vector<unsigned char>& ico) {
    if (b.size() < 0x40) return "no MZ header";
    Image img{b};
    const size_t pe = Le32(&b[0x3C]);
    if (pe + 24 > b.size()) return "no PE header";
    img.sections = Le16(&b[pe + 6]);
    const unsigned optSize = Le16(&b[pe + 20]);
    img.opt = pe + 24;
    img.sectionTable = img.opt + optSize;
    // The 32-bit optional header has 96 bytes of fields before its 8-byte directory entries; the
    // resource entry is the third, so at least 120 bytes are needed.
    if (optSize < 96 + 8 * 3 || Le16(&b[img.opt]) != 0x10B) return "not a 32-bit program";
    if (Le32(&b[img.opt + 92]) < 3) return "no resource entry in the header";
    if (img.sectionTable + 40ull * img.sections > b.size()) return "no section table";
    const uint32_t sectionAlign = Le32(&b[img.opt + 32]), fileAlign = Le32(&b[img.opt + 36]);
    const uint32_t headersSize = Le32(&b[img.opt + 60]);
    const size_t dir = img.opt + 96 + 2 * 8;
    const uint32_t rsrcRva = Le32(&b[dir]), rsrcSize = Le32(&b[dir + 4]);

    Types types;
    // Without a resource entry the maps start empty, and the new section holds only what is added
    // below.
    if (rsrcRva) {
        const size_t at = img.At(rsrcRva, rsrcSize);
        Key path[3];
        if (!at || !ReadDirectory(img, at, rsrcRva, rsrcSize, 0, 0, types, path))
            return "its resources cannot be read";
    }
    if (version) {
        // Drops the version resources of all names and languages, so that the one added next is
        // the only one.
        types.erase(IdKey(kRtVersion));
        types[IdKey(kRtVersion)][IdKey(1)][IdKey(kLanguage)] = VersionResource(*version);
    }
    if (!ico.empty()) {
        const std::string problem = ReplaceIcon(types, ico);
        if (!problem.empty()) return problem;
    }

    // A new last section: room for one more entry in the section table is needed before the first
    // section's data.
    uint32_t firstRaw = headersSize, endVa = 0;
    for (unsigned i = 0; i < img.sections; ++i) {
        const unsigned char* s = &b[img.sectionTable + i * 40];
        if (Le32(s + 20) && Le32(s + 16)) firstRaw = std::min(firstRaw, Le32(s + 20));
        endVa = std::max(endVa, Le32(s + 12) + std::max(Le32(s + 8), Le32(s + 16)));
    }
    const size_t newEntry = img.sectionTable + 40ull * img.sections;
    if (newEntry + 40 > firstRaw) return "no room for another section in its header";
    // The gap can hold other data even when it is large enough, so it must be all zero. That also
    // lets the header fields not set below stay 0.
    for (size_t i = newEntry; i < newEntry + 40; ++i)
        if (b[i]) return "no room for another section in its header";
    const uint32_t va = AlignUp(endVa, sectionAlign);
    const std::vector<unsigned char> tree = WriteTree(types, va);
    const uint32_t raw = AlignUp(static_cast<uint32_t>(b.size()), fileAlign);
    const uint32_t rawSize = AlignUp(static_cast<uint32_t>(tree.size()), fileAlign);
    // The old resource section keeps its bytes under another name: tools that look for ".rsrc" by
    // name find the new one.
    for (unsigned i = 0; i < img.sections; ++i) {
        unsigned char* s = &b[img.sectionTable + i * 40];
        if (memcmp(s, ".rsrc\0\0\0", 8) == 0) memcpy(s, ".rsrc0\0\0", 8);
    }
    memcpy(&b[newEntry], ".rsrc\0\0\0", 8);
    // The virtual size is the tree's exact length, while the raw size is rounded up to the file
    // alignment.
    Put32(b, newEntry + 8, static_cast<uint32_t>(tree.size()));
    Put32(b, newEntry + 12, va);
    Put32(b, newEntry + 16, rawSize);
    Put32(b, newEntry + 20, raw);
    Put32(b, newEntry + 36, 0x40000040u); // initialised data, readable
    Put16(b, pe + 6, static_cast<uint16_t>(img.sections + 1));
    // The image size must reach past the new section, or the loader would not accept the section's
    // address range.
    Put32(b, img.opt + 56, AlignUp(va + static_cast<uint32_t>(tree.size()), sectionAlign)); // SizeOfImage
    Put32(b, dir, va);
    Put32(b, dir + 4, static_cast<uint32_t>(tree.size()));
    // Zeros fill the file up to the section's raw offset, then follow the tree up to its raw size,
    // so the file matches the header written above.
    b.resize(raw, 0);
    b.insert(b.end(), tree.begin(), tree.end());
    b.resize(raw + rawSize, 0);
    return std::string();
}

} // namespace pe_resources
