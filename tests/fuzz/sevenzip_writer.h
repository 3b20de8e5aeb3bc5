#pragma once
// A small 7z writer for the fuzz cases: one solid folder with the Copy method (the data stored as
// is), item names, empty files, folders and attributes as the archive says them, and every size,
// count and CRC of the headers open to a deliberate lie. The header CRCs are then made right, so
// the archive reader gets past its checks and has to deal with the lie itself.
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

inline uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    crc = ~crc;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

inline void PutU32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline uint32_t GetU32(const std::string& in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
    return v;
}
inline uint64_t GetU64(const std::string& in, size_t at) {
    return GetU32(in, at) | (static_cast<uint64_t>(GetU32(in, at + 4)) << 32);
}

struct SevenZipItem {
    std::wstring name;
    std::string data;
    bool folder = false; // a directory item (no data)
};

// The lies the headers may tell about the items.
struct SevenZipClaims {
    int64_t folderUnpackDelta = 0;        // added to the folder's unpack size
    std::vector<int64_t> substreamDeltas; // added to each stored substream size but the last
    int64_t packSizeDelta = 0;            // added to the packed stream's size
    bool wrongDataCrc = false;            // the first file's CRC does not match its data
    int64_t fileCountDelta = 0;           // added to the number of files
    bool unterminatedName = false;        // the last name loses its terminating zero
    bool claimAttributes = true;          // folder items carry the directory attribute
};

class SevenZipWriter {
public:
    static void Number(std::string& out, uint64_t v) {
        for (int extra = 0; extra <= 8; ++extra) {
            if (extra == 8 || v < (1ULL << (7 * (extra + 1)))) {
                uint8_t first = extra == 0 ? 0 : static_cast<uint8_t>(0xFF << (8 - extra));
                if (extra < 8) first |= static_cast<uint8_t>(v >> (8 * extra));
                out += static_cast<char>(first);
                for (int i = 0; i < extra; ++i)
                    out += static_cast<char>((v >> (8 * i)) & 0xFF);
                return;
            }
        }
    }

    // The whole archive.
    static std::string Build(const std::vector<SevenZipItem>& items, const SevenZipClaims& claims = {}) {
        std::string packed;
        std::vector<const SevenZipItem*> streams;
        for (const auto& item : items)
            if (!item.folder && !item.data.empty()) {
                streams.push_back(&item);
                packed += item.data;
            }

        std::string h;
        h += '\x01'; // header
        if (!streams.empty()) {
            h += '\x04'; // main streams
            h += '\x06'; // pack info
            Number(h, 0);
            Number(h, 1);
            h += '\x09';
            Number(h, static_cast<uint64_t>(static_cast<int64_t>(packed.size()) + claims.packSizeDelta));
            h += '\x00';
            h += '\x07'; // unpack info
            h += '\x0B';
            Number(h, 1);
            h += '\x00';  // not external
            Number(h, 1); // one coder
            h += '\x01';  // id size 1, simple
            h += '\x00';  // Copy
            h += '\x0C';
            Number(h, static_cast<uint64_t>(static_cast<int64_t>(packed.size()) + claims.folderUnpackDelta));
            h += '\x00';
            h += '\x08'; // substreams
            h += '\x0D';
            Number(h, streams.size());
            if (streams.size() > 1) {
                h += '\x09';
                for (size_t i = 0; i + 1 < streams.size(); ++i) {
                    int64_t delta = i < claims.substreamDeltas.size() ? claims.substreamDeltas[i] : 0;
                    Number(h, static_cast<uint64_t>(static_cast<int64_t>(streams[i]->data.size()) + delta));
                }
            }
            h += '\x0A';
            h += '\x01'; // all defined
            for (size_t i = 0; i < streams.size(); ++i) {
                uint32_t crc = Crc32(streams[i]->data.data(), streams[i]->data.size());
                if (i == 0 && claims.wrongDataCrc) crc ^= 0x1;
                char bytes[4];
                for (int k = 0; k < 4; ++k)
                    bytes[k] = static_cast<char>((crc >> (8 * k)) & 0xFF);
                h.append(bytes, 4);
            }
            h += '\x00';
            h += '\x00';
        }
        if (!items.empty() || claims.fileCountDelta != 0) {
            h += '\x05'; // files
            Number(h, static_cast<uint64_t>(static_cast<int64_t>(items.size()) + claims.fileCountDelta));
            // Empty streams (folders and empty files), then which of them are files.
            std::vector<bool> empty, emptyFile;
            bool anyEmpty = false;
            for (const auto& item : items) {
                bool e = item.folder || item.data.empty();
                empty.push_back(e);
                if (e) {
                    emptyFile.push_back(!item.folder);
                    anyEmpty = true;
                }
            }
            if (anyEmpty) {
                Property(h, '\x0E', Bits(empty));
                Property(h, '\x0F', Bits(emptyFile));
            }
            std::string names;
            names += '\x00'; // not external
            for (size_t i = 0; i < items.size(); ++i) {
                for (wchar_t c : items[i].name) {
                    names += static_cast<char>(c & 0xFF);
                    names += static_cast<char>((c >> 8) & 0xFF);
                }
                if (!(claims.unterminatedName && i + 1 == items.size())) names.append(2, '\x00');
            }
            Property(h, '\x11', names);
            if (claims.claimAttributes) {
                std::string attrs;
                attrs += '\x01'; // all defined
                attrs += '\x00'; // not external
                for (const auto& item : items) {
                    char bytes[4] = {static_cast<char>(item.folder ? 0x10 : 0x20), 0, 0, 0};
                    attrs.append(bytes, 4);
                }
                Property(h, '\x15', attrs);
            }
            h += '\x00';
        }
        h += '\x00';
        return Assemble(packed, h);
    }

    // Signature header + packed data + header, with the CRCs right.
    static std::string Assemble(const std::string& packed, const std::string& header) {
        std::string out("7z\xBC\xAF\x27\x1C\x00\x04", 8);
        out.append(24, '\0');
        out += packed;
        out += header;
        uint64_t offset = packed.size(), size = header.size();
        for (int i = 0; i < 8; ++i) {
            out[12 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
            out[20 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        }
        PutU32(out, 28, Crc32(header.data(), header.size()));
        FixStartCrc(out);
        return out;
    }

    static void FixStartCrc(std::string& archive) {
        if (archive.size() >= 32) PutU32(archive, 8, Crc32(archive.data() + 12, 20));
    }

    // After a change inside the (unencoded or encoded) next header: its CRC made right again.
    static void FixHeaderCrcs(std::string& archive) {
        if (archive.size() < 32) return;
        uint64_t offset = GetU64(archive, 12), size = GetU64(archive, 20);
        if (offset <= archive.size() && size <= archive.size() - 32 && 32 + offset + size <= archive.size())
            PutU32(archive, 28, Crc32(archive.data() + 32 + offset, static_cast<size_t>(size)));
        FixStartCrc(archive);
    }

    // Where the next header lies, when the start header says so within the archive.
    static bool HeaderRange(const std::string& archive, size_t* at, size_t* size) {
        if (archive.size() < 32) return false;
        uint64_t offset = GetU64(archive, 12), length = GetU64(archive, 20);
        if (offset > archive.size() || length > archive.size() || 32 + offset + length > archive.size())
            return false;
        *at = static_cast<size_t>(32 + offset);
        *size = static_cast<size_t>(length);
        return true;
    }

private:
    static std::string Bits(const std::vector<bool>& bits) {
        std::string out((bits.size() + 7) / 8, '\0');
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i]) out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
        return out;
    }
    static void Property(std::string& h, char id, const std::string& data) {
        h += id;
        Number(h, data.size());
        h += data;
    }
};

} // namespace fuzz
