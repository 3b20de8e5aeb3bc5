#pragma once
// Byte-level mutations shared by the fuzz targets; the structure-aware ones live with each target.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_harness.h"

namespace fuzz {

const uint32_t kInteresting32[] = {0,          1,          2,          3,          4,          7,
                                   8,          0x10,       0x7F,       0x80,       0xFF,       0x100,
                                   0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x100000,   0x1F400000,
                                   0x1F400001, 0x1E00000,  0x7FFFFFFF, 0x80000000, 0xFFFFFFF7, 0xFFFFFFF8,
                                   0xFFFFFFFC, 0xFFFFFFFE, 0xFFFFFFFF};

inline void PutLe(std::string& s, size_t at, uint64_t v, int width) {
    for (int i = 0; i < width && at + i < s.size(); ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Positions are drawn inside [from, to) of s; an empty range leaves s unchanged.
inline void MutateBytes(Rng& rng, std::string& s, size_t from, size_t to, int rounds) {
    for (int r = 0; r < rounds; ++r) {
        if (to > s.size()) to = s.size();
        if (from >= to) return;
        size_t at = from + rng.Below(to - from);
        switch (rng.Below(9)) {
        case 0: // one bit
            s[at] = static_cast<char>(s[at] ^ (1 << rng.Below(8)));
            break;
        case 1: // a random byte
            s[at] = static_cast<char>(rng.Below(256));
            break;
        case 2: // an interesting 8/16/32-bit value
        {
            int width = 1 << rng.Below(3);
            PutLe(s, at, rng.Pick(kInteresting32), width);
            break;
        }
        case 3: // small arithmetic on a 32-bit value
            if (at + 4 <= s.size()) {
                uint32_t v = static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8) |
                             (static_cast<uint8_t>(s[at + 2]) << 16) |
                             (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24);
                v += static_cast<uint32_t>(static_cast<int>(rng.Below(33)) - 16);
                PutLe(s, at, v, 4);
            }
            break;
        case 4: // delete a range
        {
            size_t n = 1 + rng.Below(std::min<size_t>(64, to - at));
            s.erase(at, n);
            to = to > n ? to - n : 0;
            break;
        }
        case 5: // insert random bytes
        {
            size_t n = 1 + rng.Below(32);
            std::string bytes;
            for (size_t i = 0; i < n; ++i)
                bytes += static_cast<char>(rng.Below(256));
            s.insert(at, bytes);
            to += n;
            break;
        }
        case 6: // duplicate a range
        {
            size_t n = 1 + rng.Below(std::min<size_t>(256, to - at));
            s.insert(at, s.substr(at, n));
            to += n;
            break;
        }
        case 7: // a run of one byte
        {
            size_t n = 1 + rng.Below(std::min<size_t>(16, to - at));
            char c = rng.Percent(50) ? '\0' : '\xFF';
            for (size_t i = 0; i < n; ++i)
                s[at + i] = c;
            break;
        }
        default: // swap two bytes
        {
            size_t other = from + rng.Below(to - from);
            std::swap(s[at], s[other]);
            break;
        }
        }
    }
}

inline void Truncate(Rng& rng, std::string& s) {
    if (!s.empty()) s.resize(rng.Below(s.size()));
}

} // namespace fuzz
