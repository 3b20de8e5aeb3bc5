// Damaged and hostile 7z archives through our extraction, to disk and into memory: archives built
// here with hostile item names (parent and rooted paths, drives, UNC, device names, streams, very
// long or empty names), lying sizes, counts and CRCs (a small archive that claims far more than
// 500 MiB among them), and the real packets of a packed installer with damaged bytes. Nothing may
// be written outside the case's folder, a refused item fails the extraction, a clean archive comes
// out whole, and a small archive claims no large memory.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <set>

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

// Folder names that must be accepted.
const wchar_t* const kGoodParts[] = {L"Tovra",   L"bin", L"res", L"中文目录",
                                     L"😀 emoji", L"a b", L"x.y", L"..data"};

// Names that must never be written as they stand: each must fail the extraction.
const wchar_t* const kRefusedParts[] = {
    L"..",  L".",   L"...",    L". .",     L"CON",      L"con", L"NUL.txt",      L"nul", L"COM1", L"lpt1.log",
    L"PRN", L"AUX", L"CONIN$", L"CONOUT$", L"Con .txt", L"a:b", L"x.txt:stream", L"C:",  L"c:x",
};
// Whole names that are rooted somewhere else.
const wchar_t* const kRefusedPrefixes[] = {
    L"\\", L"/", L"C:\\", L"c:/", L"\\\\server\\share\\", L"\\\\?\\C:\\", L"\\\\.\\", L"//server/share/",
};
// Parts whose fate depends on the file system: they may fail, never escape.
const wchar_t* const kOddParts[] = {L"x.", L"x ",   L"a*b",    L"q?",     L"<>",       L"|",
                                    L"\"", L"\x01", L"\xD800", L"\xFFFF", L"tab\tname"};

std::wstring LongPart(Rng& rng) {
    static const size_t lengths[] = {200, 255, 256, 300, 1000, 32767};
    return std::wstring(rng.Pick(lengths), L"abcxyz"[rng.Below(6)]);
}

std::wstring Separator(Rng& rng) {
    return rng.Percent(80) ? L"\\" : L"/";
}

struct Generated {
    std::string archive;
    bool mustFail = false;                     // a refused name or a lie about the data
    bool mustWork = false;                     // clean: every file must come out whole
    std::map<std::wstring, std::string> files; // lower-case path -> content, last one wins
};

std::wstring Lower(std::wstring s) {
    for (auto& c : s)
        c = static_cast<wchar_t>(towlower(c));
    return s;
}

Generated GenerateArchive(Rng& rng) {
    Generated g;
    std::vector<SevenZipItem> items;
    int count = static_cast<int>(rng.Below(7));
    bool hostile = false, odd = false, rawBackslash = false;
    for (int i = 0; i < count; ++i) {
        SevenZipItem item;
        std::wstring path;
        int depth = static_cast<int>(rng.Below(3));
        int kind = static_cast<int>(rng.Below(100));
        if (kind < 8) {
            path = rng.Pick(kRefusedPrefixes);
            hostile = true;
        }
        for (int d = 0; d < depth; ++d) {
            std::wstring part;
            int pk = static_cast<int>(rng.Below(100));
            if (kind >= 8 && pk < 12) {
                part = rng.Pick(kRefusedParts);
                hostile = true;
            } else if (pk < 16) {
                part = rng.Pick(kOddParts);
                odd = true;
            } else if (pk < 19) {
                part = LongPart(rng);
                odd = true;
            } else {
                part = rng.Pick(kGoodParts);
            }
            path += part + Separator(rng);
        }
        int last = static_cast<int>(rng.Below(100));
        if (last < 10) {
            path += rng.Pick(kRefusedParts);
            hostile = true;
        } else if (last < 14) {
            path += rng.Pick(kOddParts);
            odd = true;
        } else if (last < 16) {
            path += LongPart(rng);
            odd = true;
        } else if (last < 18) {
            // An empty name, or one that ends in a separator.
            hostile = hostile || path.empty();
            odd = true;
        } else {
            path += L"f" + std::to_wstring(i) + (rng.Percent(10) ? L".SYS" : L".bin");
        }
        // 7-Zip stores "/" between the parts and gives "\\" back on Windows; a "\\" stored as such
        // is part of a name (the reader maps it to a private character), not a separator.
        if (rng.Percent(95)) {
            for (auto& ch : path)
                if (ch == L'\\') ch = L'/';
        } else if (path.find(L'\\') != std::wstring::npos) {
            odd = true;
            rawBackslash = true;
        }
        item.name = path;
        item.folder = rng.Percent(10);
        if (!item.folder) {
            size_t size = rng.Percent(20) ? 0 : 1 + rng.Below(rng.Percent(90) ? 64 : 70000);
            for (size_t k = 0; k < size; ++k)
                item.data += static_cast<char>(rng.Below(256));
        }
        items.push_back(item);
    }

    SevenZipClaims claims;
    bool lie = false, looseLie = false;
    if (rng.Percent(30)) {
        switch (rng.Below(7)) {
        case 0: {
            static const int64_t deltas[] = {
                -1, 1, -100, 4096, 600LL * 1024 * 1024, 0x7FFFFFFFLL, 0xFFFFFFFFFFLL};
            claims.folderUnpackDelta = rng.Pick(deltas);
            lie = true;
            break;
        }
        case 1:
            claims.substreamDeltas = {static_cast<int64_t>(rng.Below(5)) - 2,
                                      static_cast<int64_t>(rng.Below(3)) - 1};
            break;
        case 2: {
            static const int64_t deltas[] = {-1, -10, 1, 100, 0x7FFFFFFFLL};
            claims.packSizeDelta = rng.Pick(deltas);
            looseLie = true;
            lie = claims.packSizeDelta < 0;
            break;
        }
        case 3:
            claims.wrongDataCrc = true;
            lie = true;
            break;
        case 4: {
            static const int64_t deltas[] = {-1, 1, 1000, 0x7FFFFFF};
            claims.fileCountDelta = rng.Pick(deltas);
            looseLie = true;
            break;
        }
        case 5:
            claims.unterminatedName = true;
            looseLie = true;
            break;
        default:
            claims.claimAttributes = false;
            break;
        }
    }
    g.archive = SevenZipWriter::Build(items, claims);

    // Whether a lie touches data at all depends on there being streams.
    bool anyData = false;
    for (const auto& item : items)
        anyData = anyData || (!item.folder && !item.data.empty());
    if (!anyData) lie = false;
    // The sizes of all streams but the last are stored: only those deltas are told.
    size_t streams = 0;
    for (const auto& item : items)
        streams += (!item.folder && !item.data.empty()) ? 1 : 0;
    for (size_t i = 0; i < claims.substreamDeltas.size() && i + 1 < streams; ++i)
        lie = lie || claims.substreamDeltas[i] != 0;

    // With a literal backslash the parts it joined are one name: what it refuses is not known here.
    g.mustFail = (hostile && !rawBackslash) || lie;
    g.mustWork = !hostile && !odd && !lie && !looseLie;
    for (const auto& item : items) {
        std::wstring name = item.name;
        for (auto& c : name)
            if (c == L'/') c = L'\\';
        if (!item.folder) g.files[Lower(name)] = item.data;
    }
    // A file and a folder of the same name, or a file under a file: cannot all come out.
    for (const auto& item : items) {
        std::wstring name = Lower(item.name);
        for (auto& c : name)
            if (c == L'/') c = L'\\';
        for (const auto& f : g.files)
            if (f.first.size() > name.size() && f.first.compare(0, name.size(), name) == 0 &&
                f.first[name.size()] == L'\\' && !item.folder)
                g.mustWork = false;
        if (item.folder && g.files.count(name)) g.mustWork = false;
    }

    // Structure-aware damage on top: bytes of the header, with its CRCs made right again.
    if (rng.Percent(15)) {
        size_t at = 0, size = 0;
        if (SevenZipWriter::HeaderRange(g.archive, &at, &size)) {
            MutateBytes(rng, g.archive, at, at + size, 1 + static_cast<int>(rng.Below(3)));
            SevenZipWriter::FixHeaderCrcs(g.archive);
            // The damage may have changed the names or the lies themselves: no outcome is owed.
            g.mustFail = false;
            g.mustWork = false;
        }
    }
    return g;
}

std::string g_realPackets[2];

// A real packet with damage: anywhere, in its (encoded) header with the CRCs made right, in the
// start header's offset and size, or cut short.
std::string DamageRealPacket(Rng& rng) {
    std::string a = g_realPackets[rng.Below(2)];
    switch (rng.Below(5)) {
    case 0:
        MutateBytes(rng, a, 0, a.size(), 1 + static_cast<int>(rng.Below(8)));
        break;
    case 1: {
        size_t at = 0, size = 0;
        if (SevenZipWriter::HeaderRange(a, &at, &size))
            MutateBytes(rng, a, at, at + size, 1 + static_cast<int>(rng.Below(4)));
        SevenZipWriter::FixHeaderCrcs(a);
        break;
    }
    case 2:
        PutLe(a, 12 + 8 * rng.Below(2), rng.Percent(50) ? rng.Pick(kInteresting32) : rng.Next(), 8);
        SevenZipWriter::FixStartCrc(a);
        break;
    case 3: // the packed streams themselves (LZMA, BCJ2), with the header intact
        MutateBytes(rng, a, 32, std::min<size_t>(a.size(), 32 + GetU64(a, 12)),
                    1 + static_cast<int>(rng.Below(4)));
        break;
    default:
        Truncate(rng, a);
        break;
    }
    return a;
}

const BYTE* Bytes(const std::string& s) {
    return reinterpret_cast<const BYTE*>(s.data());
}

std::wstring OutDir(const std::wstring& box) {
    return box + L"out\\";
}

// Every file the archive holds, whole, under out.
void CheckWhole(const Generated& g, const std::wstring& out, CaseResult& result) {
    for (const auto& f : g.files) {
        std::string got = testsupport::ReadFileBytes(out + f.first);
        if (got != f.second || !testsupport::FileExists(out + f.first))
            result.Unexpected("file not whole: " + platform::WideToUtf8(f.first));
    }
}

void RunCase(Rng& rng, CaseResult& result, const std::wstring& box, bool toMemory) {
    Generated g;
    if (rng.Percent(65)) {
        g = GenerateArchive(rng);
    } else {
        g.archive = DamageRealPacket(rng);
    }
    std::wstring out = OutDir(box);
    C7zExtractImpl* x = new C7zExtractImpl;
    HRESULT hr;
    SIZE_T before = PrivateBytes();
    if (toMemory) {
        hr = x->Uncompress(Bytes(g.archive), static_cast<UINT32>(g.archive.size()));
        SIZE_T after = PrivateBytes();
        // The store holds what was decoded, never what the archive claims.
        if (after > before && after - before > 64 * 1024 * 1024 + 4 * g.archive.size())
            result.Unexpected("memory grew by " + std::to_string((after - before) >> 20) + " MiB");
        HRESULT written = x->ExtractMemoryFiles(out.c_str());
        if (hr == S_OK && g.mustWork && written != S_OK)
            result.Unexpected("clean archive not written from memory");
    } else {
        hr = x->Extract(Bytes(g.archive), static_cast<UINT32>(g.archive.size()), out.c_str());
    }
    x->Release();
    if (g.mustFail && hr == S_OK) result.Unexpected("refused or lying archive reported as extracted");
    if (g.mustWork && hr != S_OK) result.Unexpected("clean archive failed");
    if (g.mustWork && hr == S_OK) CheckWhole(g, out, result);
}

class ArchiveFuzz : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::wstring work = testsupport::MakeScratchDir(L"fuzz_archive_seed");
        std::wstring installer = work + L"SorbixSetup.exe";
        ASSERT_EQ(installtest::PackInstaller(installer), 0);
        CPacketLoader loader;
        ASSERT_TRUE(loader.LoadImageFile(installer));
        ASSERT_TRUE(loader.LocatePacketBlock());
        for (int i = 0; i < 2; ++i) {
            UINT32 size = 0;
            std::unique_ptr<FilePacketReader> packet = loader.GetPacketData(i, &size);
            ASSERT_TRUE(packet);
            g_realPackets[i] = testsupport::PacketBytes(*packet);
            ASSERT_EQ(g_realPackets[i].size(), size);
        }
    }
};

// The writer's clean archives come out whole (else the oracle below would check nothing).
TEST_F(ArchiveFuzz, WriterArchivesAreReadByOurExtraction) {
    std::vector<SevenZipItem> items = {{L"Tovra/a.txt", "hello", false},
                                       {L"Tovra/中文目录", "", true},
                                       {L"Tovra/中文目录/😀.bin", std::string(3000, 'z'), false},
                                       {L"empty.dat", "", false}};
    std::string archive = SevenZipWriter::Build(items);
    std::wstring out = testsupport::MakeScratchDir(L"fuzz_writer");
    C7zExtractImpl* x = new C7zExtractImpl;
    EXPECT_EQ(x->Extract(Bytes(archive), static_cast<UINT32>(archive.size()), out.c_str()), S_OK);
    x->Release();
    EXPECT_EQ(testsupport::ReadFileBytes(out + L"Tovra\\a.txt"), "hello");
    EXPECT_EQ(testsupport::ReadFileBytes(out + L"Tovra\\中文目录\\😀.bin"), std::string(3000, 'z'));
    EXPECT_TRUE(testsupport::FileExists(out + L"empty.dat"));
    SevenZipClaims lie;
    lie.wrongDataCrc = true;
    archive = SevenZipWriter::Build(items, lie);
    x = new C7zExtractImpl;
    EXPECT_NE(x->Extract(Bytes(archive), static_cast<UINT32>(archive.size()), out.c_str()), S_OK);
    x->Release();
}

TEST_F(ArchiveFuzz, ToDisk) {
    Runner runner("archive-to-disk", testsupport::MakeScratchDir(L"fuzz_archive_disk"));
    ASSERT_GT(runner.hooks(), 0);
    Totals t = runner.Run(250, [&](Rng& rng, CaseResult& r) { RunCase(rng, r, runner.box(), false); });
    EXPECT_EQ(t.unexpected, 0u);
    EXPECT_EQ(t.outside, 0u);
}

TEST_F(ArchiveFuzz, ToMemory) {
    Runner runner("archive-to-memory", testsupport::MakeScratchDir(L"fuzz_archive_memory"));
    Totals t = runner.Run(250, [&](Rng& rng, CaseResult& r) { RunCase(rng, r, runner.box(), true); });
    EXPECT_EQ(t.unexpected, 0u);
    EXPECT_EQ(t.outside, 0u);
}

} // namespace
