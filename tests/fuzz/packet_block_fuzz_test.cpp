// The packet block and its packets at the end of a real packed installer, damaged field by field
// (the TimeDateStamp that locates the block, e_lfanew, the magic, the count, each packet's size and
// CRC, the padding and what follows), with and without the CRC made right again, cut short or with
// bytes appended; then the start-up steps on the file: map it, the size rule, LocatePacketBlock,
// GetPacketData of every index, packet 0 extracted and setup.xml read, packet 1 into memory.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>

#include "engine/ninsall.h"
#include "engine/setup_config.h"
#include "packet/7z_extract_impl.h"
#include "packet/packet_loader.h"
#include "tests/engine/install_fixture.h"
#include "tests/fuzz/fuzz_harness.h"
#include "tests/fuzz/mutators.h"
#include "tests/fuzz/sevenzip_writer.h"
#include "tests/support/packet_bytes.h"
#include "tests/support/test_env.h"

using namespace fuzz;

namespace {

struct Layout {
    size_t peHeader = 0;     // e_lfanew
    size_t stampAt = 0;      // the TimeDateStamp field
    size_t block = 0;        // the magic
    size_t packetAt[2] = {}; // each packet's size field
    uint32_t packetSize[2] = {};
    size_t end = 0; // just past the last packet
};

std::string g_installer;
Layout g_layout;

bool ReadLayout(const std::string& file, Layout& l) {
    l.peHeader = GetU32(file, 0x3C);
    l.stampAt = l.peHeader + 8;
    l.block = GetU32(file, l.stampAt);
    if (file.compare(l.block, 4, "zzd.") != 0) return false;
    size_t pos = l.block + 6;
    for (int i = 0; i < 2; ++i) {
        l.packetAt[i] = pos;
        l.packetSize[i] = GetU32(file, pos);
        pos += 8 + l.packetSize[i];
    }
    l.end = pos;
    return pos <= file.size();
}

void FixCrc(std::string& f, size_t packetAt) {
    if (packetAt + 8 > f.size()) return;
    uint64_t size = GetU32(f, packetAt);
    if (packetAt + 8 + size > f.size()) return;
    PutU32(f, packetAt + 4, Crc32(f.data() + packetAt + 8, static_cast<size_t>(size)));
}

struct Mutation {
    std::string file;
    bool crcFixed = false;     // a tampered packet re-sealed: handing it out is right
    bool structureKept = true; // only bytes outside the block and its pointers changed
    std::string kinds;         // the mutations applied, for the report
};

Mutation Mutate(Rng& rng) {
    Mutation m;
    m.file = g_installer;
    std::string& f = m.file;
    const Layout& l = g_layout;
    int rounds = 1 + static_cast<int>(rng.Below(3));
    for (int r = 0; r < rounds; ++r) {
        int packet = static_cast<int>(rng.Below(2));
        uint32_t kind = rng.Below(12);
        m.kinds += std::to_string(kind) + "/" + std::to_string(packet) + " ";
        switch (kind) {
        case 0: { // where the block is said to be
            uint64_t values[] = {0,
                                 l.block - 1,
                                 l.block + 1,
                                 l.block + 4,
                                 f.size(),
                                 f.size() - 1,
                                 f.size() - 4,
                                 f.size() - 6,
                                 0xFFFFFFFF,
                                 0xFFFFFFFC,
                                 rng.Next() & 0xFFFFFFFF,
                                 l.peHeader};
            PutLe(f, l.stampAt, rng.Pick(values), 4);
            m.structureKept = false;
            break;
        }
        case 1: { // where the PE header is said to be
            uint64_t values[] = {0,          0x3C,       f.size(),           f.size() - 8,
                                 0xFFFFFFF8, 0x7FFFFFFF, rng.Next() & 0xFFFF};
            PutLe(f, 0x3C, rng.Pick(values), 4);
            m.structureKept = false;
            break;
        }
        case 2: // the magic
            MutateBytes(rng, f, l.block, l.block + 4, 1);
            m.structureKept = false;
            break;
        case 3: { // the count
            uint64_t values[] = {0, 1, 2, 3, 0x7FFF, 0xFFFF, rng.Below(0x10000)};
            PutLe(f, l.block + 4, rng.Pick(values), 2);
            m.structureKept = false;
            break;
        }
        case 4: { // a packet's size, maybe re-sealed over the new range
            uint64_t s = l.packetSize[packet];
            uint64_t values[] = {0,
                                 1,
                                 s - 1,
                                 s + 1,
                                 s + 8,
                                 f.size() - l.packetAt[packet] - 8,
                                 f.size() - l.packetAt[packet] - 7,
                                 0x7FFFFFFF,
                                 0xFFFFFFFF,
                                 0xFFFFFFF8,
                                 rng.Next() & 0xFFFFFFFF};
            PutLe(f, l.packetAt[packet], rng.Pick(values), 4);
            if (rng.Percent(50)) {
                FixCrc(f, l.packetAt[0]);
                if (packet == 0) {
                    // The second packet now starts elsewhere.
                } else {
                    FixCrc(f, l.packetAt[1]);
                }
                m.crcFixed = true;
            }
            m.structureKept = false;
            break;
        }
        case 5: // a packet's CRC
            MutateBytes(rng, f, l.packetAt[packet] + 4, l.packetAt[packet] + 8, 1);
            m.structureKept = false;
            break;
        case 6: { // a packet's data, maybe re-sealed
            size_t at = l.packetAt[packet] + 8;
            size_t to = at + l.packetSize[packet];
            // Damage near the 7z headers is the interesting part: the start and the end.
            if (rng.Percent(50))
                to = std::min(to, at + 64);
            else
                at = std::max(at, to > 256 ? to - 256 : at);
            for (int k = 0; k < 1 + static_cast<int>(rng.Below(4)); ++k) {
                size_t p = at + rng.Below(to - at);
                if (p < f.size()) f[p] = static_cast<char>(f[p] ^ (1 + rng.Below(255)));
            }
            if (rng.Percent(60)) {
                FixCrc(f, l.packetAt[packet]);
                m.crcFixed = true;
            }
            m.structureKept = false;
            break;
        }
        case 7: // cut short: inside the block, or anywhere
            if (rng.Percent(70))
                f.resize(std::min(f.size(), l.block + rng.Below(l.end - l.block + 8)));
            else
                Truncate(rng, f);
            m.structureKept = false;
            break;
        case 8: { // bytes after the last packet: padding, a certificate table, junk
            std::string tail(rng.Below(4096), '\0');
            for (auto& c : tail)
                c = static_cast<char>(rng.Below(256));
            f += tail;
            break;
        }
        case 9: // the padding after the last packet
            if (l.end < f.size()) MutateBytes(rng, f, l.end, f.size(), 1 + static_cast<int>(rng.Below(4)));
            break;
        case 10: // the program image, away from the header fields that lead to the block
            MutateBytes(rng, f, 0x400, std::min(l.block, static_cast<size_t>(0x400 + rng.Below(0x10000))), 1);
            // Inserted or deleted bytes move the block.
            if (f.size() != g_installer.size()) m.structureKept = false;
            break;
        default: // anything in the block's header area
            MutateBytes(rng, f, l.block, l.packetAt[0] + 16, 1 + static_cast<int>(rng.Below(3)));
            m.structureKept = false;
            break;
        }
    }
    return m;
}

// The installer of the cases: written whole once, then only the bytes a case changes are written
// (and written back after it), since the program image before the block is megabytes long.
class CaseFile {
public:
    explicit CaseFile(const std::wstring& path) : m_path(path), m_current(g_installer) {
        testsupport::WriteFileBytes(path, g_installer);
    }
    const std::wstring& path() const { return m_path; }
    bool Become(const std::string& wanted) {
        size_t common = 0, limit = std::min(wanted.size(), m_current.size());
        while (common < limit && wanted[common] == m_current[common])
            ++common;
        size_t end = wanted.size();
        if (wanted.size() == m_current.size())
            while (end > common && wanted[end - 1] == m_current[end - 1])
                --end;
        platform::FileHandle f(::CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f) return false;
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(common);
        if (!::SetFilePointerEx(f.get(), at, nullptr, FILE_BEGIN)) return false;
        DWORD written = 0;
        if (end > common && (!::WriteFile(f.get(), wanted.data() + common, static_cast<DWORD>(end - common),
                                          &written, nullptr) ||
                             written != end - common))
            return false;
        at.QuadPart = static_cast<LONGLONG>(wanted.size());
        if (wanted.size() != m_current.size() &&
            (!::SetFilePointerEx(f.get(), at, nullptr, FILE_BEGIN) || !::SetEndOfFile(f.get())))
            return false;
        m_current = wanted;
        return true;
    }

private:
    std::wstring m_path;
    std::string m_current;
};

void RunCase(Rng& rng, CaseResult& result, CaseFile& file, const std::wstring& box) {
    Mutation m = Mutate(rng);
    const std::wstring& path = file.path();
    if (!file.Become(m.file)) {
        result.Unexpected("could not write the case's installer");
        return;
    }
    CPacketLoader loader;
    if (!loader.LoadImageFile(path)) {
        if (!m.file.empty()) result.Unexpected("LoadImageFile failed on a readable file");
        return;
    }
    if (loader.FileSize() != m.file.size()) result.Unexpected("file size");
    // The start-up's size rule and locating the block.
    if (loader.FileSize() < 0x100000) return;
    bool located = loader.LocatePacketBlock();
    if (m.structureKept && !located) result.Unexpected("intact block not located");
    if (!located) return;

    std::string got[2];
    bool have[2] = {};
    UINT32 sizes[2] = {};
    static const int indices[] = {-1, 0, 1, 2, 3, 0xFFFF, 0x10000, 0x7FFFFFFF};
    for (int index : indices) {
        UINT32 size = 0xDEAD;
        std::unique_ptr<FilePacketReader> packet = loader.GetPacketData(index, &size);
        if (!packet) {
            if (size != 0) result.Unexpected("refused packet left a size");
            if (m.structureKept && (index == 0 || index == 1)) result.Unexpected("intact packet refused");
            continue;
        }
        if (index < 0 || index > 0xFFFF) result.Unexpected("packet handed out for an impossible index");
        const std::string bytes = testsupport::PacketBytes(*packet);
        if (size != packet->Size() || bytes.size() != size) result.Unexpected("packet not read whole");
        const BYTE* data = reinterpret_cast<const BYTE*>(bytes.data());
        if (index == 0 || index == 1) {
            got[index] = bytes;
            have[index] = true;
            sizes[index] = size;
        }
        // What is handed out carries the CRC stored just before it.
        uint32_t stored = 0;
        if (packet->Offset() >= 4 && packet->Offset() <= m.file.size())
            std::memcpy(&stored, m.file.data() + packet->Offset() - 4, 4);
        else
            result.Unexpected("packet handed out outside the file");
        if (Crc32(data, size) != stored)
            result.Unexpected("packet handed out with a CRC that does not match");
        // Zeroed size and CRC seal an empty packet (the CRC of nothing is 0): handing it out is the
        // loader's rule; extracting it must fail (checked below).
        bool emptySeal = size == 0 && stored == 0;
        if (!m.crcFixed && !emptySeal && index <= 1) {
            const std::string& original = g_installer;
            size_t at = g_layout.packetAt[index] + 8;
            if (size != g_layout.packetSize[index] ||
                original.compare(at, size, reinterpret_cast<const char*>(data), size) != 0)
                result.Unexpected("damaged packet " + std::to_string(index) +
                                  " handed out without a matching CRC; size " + std::to_string(size) +
                                  ", mutations " + m.kinds);
        }
    }

    // The start-up goes on with packet 0: extracted, then setup.xml read. An unchanged packet 0 is
    // extracted only now and then: that path is the same every time.
    bool changed0 = have[0] && (sizes[0] != g_layout.packetSize[0] ||
                                g_installer.compare(g_layout.packetAt[0] + 8, sizes[0], got[0]) != 0);
    if (have[0] && (changed0 || rng.Percent(3))) {
        std::wstring temp = box + L"temp\\";
        if (loader.ExtractPacket(0, temp)) {
            if (sizes[0] == 0) result.Unexpected("an empty packet 0 extracted");
            NInsall engine;
            ParseConfig(engine, temp + L"setup.xml");
        } else if (!changed0) {
            result.Unexpected("intact packet 0 not extracted");
        }
    }
    bool changed1 = have[1] && (sizes[1] != g_layout.packetSize[1] ||
                                g_installer.compare(g_layout.packetAt[1] + 8, sizes[1], got[1]) != 0);
    if (have[1] && (changed1 || rng.Percent(2))) {
        C7zExtractImpl* x = new C7zExtractImpl;
        HRESULT hr = x->Uncompress(reinterpret_cast<const BYTE*>(got[1].data()), sizes[1]);
        if (hr == S_OK)
            x->ExtractMemoryFiles((box + L"product\\").c_str());
        else if (!changed1)
            result.Unexpected("intact packet 1 not decoded");
        x->Release();
    }
}

class PacketBlockFuzz : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::wstring work = testsupport::MakeScratchDir(L"fuzz_packet_seed");
        std::wstring installer = work + L"SorbixSetup.exe";
        ASSERT_EQ(installtest::PackInstaller(installer), 0);
        g_installer = testsupport::ReadFileBytes(installer);
        ASSERT_TRUE(ReadLayout(g_installer, g_layout));
        ASSERT_GE(g_installer.size(), 0x100000u);
    }
};

TEST_F(PacketBlockFuzz, DamagedBlocksAreRefusedOrHandledWithoutHarm) {
    Runner runner("packet-block", testsupport::MakeScratchDir(L"fuzz_packet"));
    ASSERT_GT(runner.hooks(), 0);
    runner.Keep(L"SorbixSetup.exe");
    CaseFile file(runner.sandbox() + L"SorbixSetup.exe");
    Totals t = runner.Run(200, [&](Rng& rng, CaseResult& r) { RunCase(rng, r, file, runner.box()); });
    EXPECT_EQ(t.unexpected, 0u);
    EXPECT_EQ(t.outside, 0u);
}

} // namespace
