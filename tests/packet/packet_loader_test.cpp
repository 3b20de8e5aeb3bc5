// The packet block reader on installer files built here: a minimal PE header whose TimeDateStamp
// points at a packet block, packets with their sizes and CRC-32.
#include "packet/packet_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/packet_bytes.h"
#include "tests/support/test_env.h"

using namespace testsupport;

namespace {

// The PE header starts right behind the 64-byte DOS header, and the packet block at 512, clear of
// both.
const uint32_t kPeHeader = 0x40;
const uint32_t kBlock = 0x200;

// Writes v low byte first: 0x200 becomes 00 02 00 00. A string too short for it is grown with
// zeros, which lets U32 start from an empty one; otherwise the bytes at that place are
// overwritten.
void PutU32(std::string& s, size_t at, uint32_t v) {
    if (s.size() < at + 4) s.resize(at + 4, '\0');
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

std::string U32(uint32_t v) {
    std::string s;
    PutU32(s, 0, v);
    return s;
}

// One packet as it lies in the block: a four-byte size that leaves out the 8 header bytes, a
// four-byte CRC-32 of the data, then the data.
std::string PacketBytes(const std::string& data) {
    return U32(static_cast<uint32_t>(data.size())) +
           U32(PacketCrc32(reinterpret_cast<const BYTE*>(data.data()), data.size())) + data;
}

// "MZ", e_lfanew, "PE\0\0", TimeDateStamp = block offset, then the block; padded with `fill`.
std::string Installer(const std::vector<std::string>& packets, uint16_t count, size_t size,
                      char fill = '\0') {
    // The count is written as given and need not match the packets, so that a test can claim more
    // than there are.
    std::string f(kBlock, '\0');
    f[0] = 'M';
    f[1] = 'Z';
    PutU32(f, 0x3C, kPeHeader);
    f.replace(kPeHeader, 4, std::string("PE\0\0", 4));
    // TimeDateStamp lies 8 bytes into the header, behind the 4-byte signature, Machine and
    // NumberOfSections.
    PutU32(f, kPeHeader + 8, kBlock);
    f += "zzd.";
    f += static_cast<char>(count & 0xFF);
    f += static_cast<char>(count >> 8);
    for (const auto& p : packets)
        f += PacketBytes(p);
    // Padding can lengthen the file but not cut it; with size 0 the file ends right after the last
    // packet.
    if (f.size() < size) f.append(size - f.size(), fill);
    return f;
}

std::string Patched(std::string f, size_t at, uint32_t v) {
    PutU32(f, at, v);
    return f;
}

std::string Flipped(std::string f, size_t at) {
    f[at] ^= 0x41;
    return f;
}

const std::string kAlpha = "alpha packet data: first";
const std::string kBeta = "beta packet data, the second one";

struct Loaded {
    CPacketLoader loader;
    bool mapped = false;
    bool located = false;
};

// Creates an extractor just to see that there is one and releases it at once, so that a test
// needing it stops with a clear message instead of failing later in the extraction.
bool HaveExtractor() {
    I7zExtract* e = CreateExtractor();
    if (!e) return false;
    e->Release();
    return true;
}

// A fatal assertion returns from this function alone, so the caller goes on with mapped and
// located still false and has to check them. Locating is tried only once the image has loaded.
void Load(Loaded& l, const std::string& bytes) {
    std::wstring path = MakeScratchDir(L"loader") + L"setup.exe";
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    l.mapped = l.loader.LoadImageFile(path);
    l.located = l.mapped && l.loader.LocatePacketBlock();
}

} // namespace

TEST(PacketLoader, CrcIsTheCommonOne) {
    // 0xCBF43926 is the standard check value of CRC-32 for these nine digits; no data at all gives
    // 0.
    const char* text = "123456789";
    EXPECT_EQ(PacketCrc32(reinterpret_cast<const BYTE*>(text), 9), 0xCBF43926u);
    EXPECT_EQ(PacketCrc32(nullptr, 0), 0u);
}

TEST(PacketLoader, LocateRefusesBadHeadersWithoutCrashing) {
    const std::string good = Installer({kAlpha, kBeta}, 2, 4096);
    const size_t stamp = kPeHeader + 8;
    // The bad files break the path from e_lfanew to TimeDateStamp to magic and count at different
    // steps. 0xFFFFFFFC + 8 is 4 in 32 bits, which a check on the wrapped sum would accept. With
    // e_lfanew at 4086 the stamp would fill bytes 4094 to 4097, two of them past the end.
    struct Case {
        const char* name;
        std::string bytes;
        bool located;
    } cases[] = {
        {"valid", good, true},
        {"TimeDateStamp 0 points at the DOS header", Patched(good, stamp, 0), false},
        {"TimeDateStamp past the end", Patched(good, stamp, 0x7FFFFFF0), false},
        {"TimeDateStamp near 4 GiB", Patched(good, stamp, 0xFFFFFFFE), false},
        {"magic cut by the end of the file", good.substr(0, kBlock + 3), false},
        {"count cut by the end of the file", good.substr(0, kBlock + 5), false},
        {"e_lfanew past the end", Patched(good, 0x3C, 0x00100000), false},
        {"e_lfanew wraps when 8 is added", Patched(good, 0x3C, 0xFFFFFFFC), false},
        {"e_lfanew leaves no room for the TimeDateStamp", Patched(good, 0x3C, 4096 - 10), false},
        {"short file", good.substr(0, 0x30), false},
        {"magic differs", Flipped(good, kBlock + 3), false},
        {"foreign file", std::string(8192, 'x'), false},
    };
    for (const auto& c : cases) {
        Loaded l;
        Load(l, c.bytes);
        EXPECT_TRUE(l.mapped) << c.name;
        EXPECT_EQ(l.located, c.located) << c.name;
        UINT32 size = 77;
        if (!l.located) {
            EXPECT_FALSE(l.loader.GetPacketData(0, &size)) << c.name;
            EXPECT_EQ(size, 0u) << c.name;
        }
    }
}

TEST(PacketLoader, EmptyFileIsNotMapped) {
    Loaded l;
    Load(l, std::string());
    EXPECT_FALSE(l.located);
}

TEST(PacketLoader, HandsOutPacketsByIndexAfterTheirCrc) {
    const std::string good = Installer({kAlpha, kBeta}, 2, 4096);
    // Magic and count take 6 bytes, size and CRC another 8. With the 24 bytes of kAlpha the second
    // header is at 550, and with the 32 of kBeta the block ends at 590.
    const size_t alphaData = kBlock + 6 + 8;
    const size_t betaHeader = alphaData + kAlpha.size();
    const size_t betaEnd = betaHeader + 8 + kBeta.size();
    const std::string threeCounted = Installer({kAlpha, kBeta}, 3, 0);
    // The CRC counts just for the packet asked for: a changed byte in the first leaves the second
    // available, as the first one's size still leads there. Size 0xFFFFFFF8 added to the data
    // offset 558 wraps to 550 in 32 bits, inside the file, so a check on that sum would let it
    // through.
    struct Case {
        const char* name;
        std::string bytes;
        int index;
        const std::string* expected; // null: refused
    } cases[] = {
        {"first", good, 0, &kAlpha},
        {"second", good, 1, &kBeta},
        {"index equal to the count", good, 2, nullptr},
        {"negative index", good, -1, nullptr},
        {"changed byte in the first packet, first", Flipped(good, alphaData + 3), 0, nullptr},
        {"changed byte in the first packet, second", Flipped(good, alphaData + 3), 1, &kBeta},
        {"changed byte in the second packet, first", Flipped(good, betaHeader + 8), 0, &kAlpha},
        {"changed stored CRC", Flipped(good, betaHeader + 4), 1, nullptr},
        {"count beyond the packets, file ends after them", threeCounted, 2, nullptr},
        {"count beyond the packets, size runs past the end", Installer({kAlpha, kBeta}, 3, 4096, '\xEE'), 2,
         nullptr},
        {"count beyond the packets, garbage fails the CRC", threeCounted + U32(4) + U32(0) + "abcd", 2,
         nullptr},
        {"packet cut by the end of the file", good.substr(0, betaEnd - 1), 1, nullptr},
        {"packet cut, first still handed out", good.substr(0, betaEnd - 1), 0, &kAlpha},
        {"size wraps 32-bit offsets", Patched(good, betaHeader, 0xFFFFFFF8), 1, nullptr},
        {"header cut by the end of the file", good.substr(0, betaHeader + 6), 1, nullptr},
    };
    for (const auto& c : cases) {
        Loaded l;
        Load(l, c.bytes);
        // Locating succeeds even where packets are damaged or cut; that comes out when the packet
        // is asked for.
        ASSERT_TRUE(l.located) << c.name;
        UINT32 size = 77;
        std::unique_ptr<FilePacketReader> packet = l.loader.GetPacketData(c.index, &size);
        if (!c.expected) {
            EXPECT_FALSE(packet) << c.name;
            EXPECT_EQ(size, 0u) << c.name;
        } else {
            ASSERT_TRUE(packet) << c.name;
            EXPECT_EQ(size, packet->Size()) << c.name;
            EXPECT_EQ(PacketBytes(*packet), *c.expected) << c.name;
        }
    }
}

TEST(PacketLoader, ReleaseImageInvalidatesTheBlock) {
    Loaded l;
    Load(l, Installer({kAlpha, kBeta}, 2, 4096));
    ASSERT_TRUE(l.located);
    l.loader.ReleaseImage();
    UINT32 size = 1;
    EXPECT_FALSE(l.loader.GetPacketData(0, &size));
    EXPECT_EQ(size, 0u);
}

// Exactly 30 MiB still loads packet 1 in the background; one byte more extracts it directly at
// install time. Either way the install step writes the same files.
TEST(PacketLoader, BackgroundLoadUpTo30MiB) {
    const std::wstring dir = MakeScratchDir(L"bg");
    ASSERT_EQ(RunUnixShell("set -e; cd '" + ToUnixPath(dir) +
                           "'; mkdir -p p/Tovra/res; printf one > p/Tovra/a.txt; "
                           "printf two > p/Tovra/res/b.txt; cd p; 7z a -t7z -m0=lzma ../p.7z Tovra/a.txt "
                           "Tovra/res/b.txt >/dev/null"),
              0);
    const std::string archive = ReadFileBytes(dir + L"p.7z");
    ASSERT_FALSE(archive.empty());
    ASSERT_TRUE(HaveExtractor()) << "no extraction object";
    // 30 * 1048576 = 31457280. Zero padding behind the packets brings the file to that size, so it
    // is the size of the whole file that decides, not that of the tiny archive.
    struct Case {
        size_t size;
        bool background;
    } cases[] = {{31457280, true}, {31457281, false}};
    for (const auto& c : cases) {
        Loaded l;
        Load(l, Installer({"packet zero", archive}, 2, c.size));
        ASSERT_TRUE(l.located);
        ASSERT_EQ(l.loader.FileSize(), c.size);
        // LoadProductPacket reports success on both sides of the limit; BackgroundLoadStarted
        // tells which way was taken.
        EXPECT_TRUE(l.loader.LoadProductPacket()) << c.size;
        EXPECT_EQ(l.loader.BackgroundLoadStarted(), c.background) << c.size;
        const std::wstring out = MakeScratchDir(L"bgout");
        EXPECT_TRUE(l.loader.ExtractProductFiles(out)) << c.size;
        EXPECT_EQ(ReadFileBytes(out + L"Tovra\\a.txt"), "one") << c.size;
        EXPECT_EQ(ReadFileBytes(out + L"Tovra\\res\\b.txt"), "two") << c.size;
    }
}

TEST(PacketLoader, DamagedArchiveFailsTheBackgroundLoadAndTheInstallStep) {
    ASSERT_TRUE(HaveExtractor()) << "no extraction object";
    Loaded l;
    // Packet 1 passes its CRC but is no 7z archive.
    Load(l, Installer({"packet zero", "not an archive at all"}, 2, 4096));
    ASSERT_TRUE(l.located);
    // This returns true although the archive cannot be decoded; the failure reaches the caller
    // from ExtractProductFiles.
    EXPECT_TRUE(l.loader.LoadProductPacket());
    EXPECT_TRUE(l.loader.BackgroundLoadStarted());
    EXPECT_FALSE(l.loader.ExtractProductFiles(MakeScratchDir(L"bgfail")));
}
