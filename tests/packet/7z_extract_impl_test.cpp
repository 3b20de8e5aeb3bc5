// The extraction object in both modes against 7-Zip's own extraction of the same archives.
#include "packet/7z_extract_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "packet/archive_items.h"
#include "platform/unique_handle.h"
#include "tests/app/installer_run.h"
#include "tests/packet/extract_fixture.h"
#include "tests/support/file_holder.h"

using namespace testsupport;
using extracttest::Fixture;

namespace {

// The extractor is given up through Release() and not delete, so this deleter lets a unique_ptr
// own one. The call also happens when a failed ASSERT leaves a test early.
struct ExtractorDeleter {
    void operator()(C7zExtractImpl* p) const { p->Release(); }
};
using ExtractorPtr = std::unique_ptr<C7zExtractImpl, ExtractorDeleter>;
ExtractorPtr NewExtractor() {
    return ExtractorPtr(new C7zExtractImpl);
}

// Gives a view into the string, not a copy: the string has to stay alive and unchanged for as long
// as the pointer is in use.
const BYTE* Bytes(const std::string& s) {
    return reinterpret_cast<const BYTE*>(s.data());
}
// Narrows to the 32-bit size that the extractor takes, so a string of 4 GiB or more would come out
// too short.
UINT32 Size(const std::string& s) {
    return static_cast<UINT32>(s.size());
}

struct MethodCase {
    const char* name;
    const char* options;
};

// The BCJ2 line wires the coders by hand: "b0s0:1" sends output stream 0 of coder 0 to coder 1,
// and likewise for streams 1 and 2, while the fourth BCJ2 stream stays uncompressed. The order of
// the rows matters: BcjTwoBlockIsDecodedOnTheCallingThreadInSmallReads takes its options from
// kMethods[1], so new cases belong at the end.
const MethodCase kMethods[] = {
    {"lzma_solid", "-m0=LZMA -ms=on"},
    {"bcj2_lzma", "-m0=BCJ2 -m1=LZMA:d22 -m2=LZMA:d20 -m3=LZMA:d20 -mb0s0:1 -mb0s1:2 -mb0s2:3"},
    {"lzma2_mt", "-m0=LZMA2:d=1m -mmt=2"},
    {"non_solid", "-m0=LZMA -ms=off"},
    {"defaults", ""},
};

class ExtractMethods : public ::testing::TestWithParam<MethodCase> {};

// Each mode gets an extractor and an output folder of its own, and both trees are compared with
// the same reference folder, so a file left by one mode cannot hide its absence in the other.
TEST_P(ExtractMethods, BothModesGiveTheTreeOf7zItself) {
    Fixture f;
    ASSERT_TRUE(extracttest::MakeFixture(L"methods", GetParam().options, f));

    std::wstring diskOut = f.dir + L"disk"; // no trailing separator: one is added
    auto disk = NewExtractor();
    EXPECT_EQ(disk->Extract(Bytes(f.archive), Size(f.archive), diskOut.c_str()), S_OK);
    EXPECT_TRUE(extracttest::SameTree(f.refDir, diskOut + L"\\"));

    std::wstring memOut = f.dir + L"mem/"; // a trailing "/" is used as it is
    auto mem = NewExtractor();
    // An ASSERT, because with nothing decoded into the store the write and the comparison after it
    // would only repeat the same failure.
    ASSERT_EQ(mem->Uncompress(Bytes(f.archive), Size(f.archive)), S_OK);
    EXPECT_EQ(mem->ExtractMemoryFiles(memOut.c_str()), S_OK);
    EXPECT_TRUE(extracttest::SameTree(f.refDir, f.dir + L"mem\\"));
    // Empty files exist as empty files in both modes.
    EXPECT_TRUE(FileExists(f.dir + L"mem\\Tovra\\empty.dat"));
    // The name is spelled in escapes, so it does not depend on the encoding of the source. The dot
    // ends the last escape; a hex digit in its place would be read as part of it.
    EXPECT_TRUE(FileExists(f.dir + L"disk\\\x7A7A\x6587\x4EF6.txt"));
}

INSTANTIATE_TEST_SUITE_P(Archives, ExtractMethods, ::testing::ValuesIn(kMethods),
                         [](const ::testing::TestParamInfo<MethodCase>& i) {
                             // GoogleTest appends this to the test name, so each name in the table
                             // must be unique and made of letters, digits and underscores.
                             return std::string(i.param.name);
                         });

TEST(ExtractMemory, StoreIsOrderedByFolderKeyAndArchiveOrderWithin) {
    Fixture f;
    ASSERT_TRUE(extracttest::MakeFixture(L"order", "-m0=LZMA", f));
    auto mem = NewExtractor();
    ASSERT_EQ(mem->Uncompress(Bytes(f.archive), Size(f.archive)), S_OK);

    // The expected store is rebuilt from the fixture's list of paths: MemoryFileKey gives the
    // folder, push_back keeps the archive order inside it, and the map sorts the folders as the
    // store should.
    std::map<std::wstring, std::vector<std::wstring>> expected;
    for (const std::wstring& path : f.order)
        expected[MemoryFileKey(path)].push_back(path);
    std::vector<std::wstring> keys;
    for (const auto& entry : mem->MemoryFiles()) {
        keys.push_back(entry.first);
        std::vector<std::wstring> paths;
        for (const auto& file : entry.second)
            paths.push_back(file->path);
        // For a folder that is not expected, operator[] adds an empty list, so its files show up
        // here as a mismatch. The comparison of keys further down then finds folders that the
        // store lacks, or keys that come out of order.
        EXPECT_EQ(paths, expected[entry.first]) << platform::WideToUtf8(entry.first);
    }
    std::vector<std::wstring> expectedKeys;
    for (const auto& entry : expected)
        expectedKeys.push_back(entry.first);
    EXPECT_EQ(keys, expectedKeys);
    ASSERT_FALSE(keys.empty());
    // Files at the root of the archive are filed under "." and must come first. The dot (0x2E)
    // sorts before digits and letters.
    EXPECT_EQ(keys.front(), L".");
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // "Tovra" comes before "Tovra\bin": parents first, so writing never misses a folder.
    EXPECT_LT(std::find(keys.begin(), keys.end(), L"Tovra"),
              std::find(keys.begin(), keys.end(), L"Tovra\\bin"));
}

// The store holds at most its cap in all: exactly the cap is taken, one byte less stops the
// decode. The headers announce the same total before anything is decoded.
TEST(ExtractMemory, StoreStopsAtItsCap) {
    Fixture f;
    ASSERT_TRUE(extracttest::MakeFixture(L"cap", "-m0=LZMA", f));
    auto full = NewExtractor();
    ASSERT_EQ(full->Uncompress(Bytes(f.archive), Size(f.archive)), S_OK);
    // The total comes from a full decode without a cap set by the test. It is the measure for the
    // headers' own sum and for both caps below.
    UINT64 total = 0;
    for (const auto& entry : full->MemoryFiles())
        for (const auto& file : entry.second)
            total += file->size;
    // Besides showing that the fixture has content, this protects "total - 1": with an unsigned
    // zero it would wrap round to the largest UINT64, and the second cap would stop nothing.
    ASSERT_GT(total, 0u);
    std::vector<ArchiveItem> items;
    ASSERT_TRUE(ListArchiveItems(Bytes(f.archive), Size(f.archive), items));
    EXPECT_EQ(TotalUnpackedSize(items), total);

    auto exact = NewExtractor();
    exact->SetMemoryCap(total);
    EXPECT_EQ(exact->Uncompress(Bytes(f.archive), Size(f.archive)), S_OK);
    auto under = NewExtractor();
    // The cap is set before decoding. With a total of 1000 bytes, for instance, a cap of 1000
    // succeeds and a cap of 999 must end in E_FAIL.
    under->SetMemoryCap(total - 1);
    EXPECT_EQ(under->Uncompress(Bytes(f.archive), Size(f.archive)), E_FAIL);
}

// Carries the arguments in and the result out of a thread. The pointers are borrowed, so the
// extractor and the fixture must outlive the thread.
struct ThreadJob {
    C7zExtractImpl* extractor;
    const Fixture* fixture;
    std::wstring out;
    // Starts as a failure, so a job that no thread has worked on cannot pass for a success.
    HRESULT result = E_UNEXPECTED;
};

DWORD WINAPI UncompressThread(LPVOID p) {
    auto* job = static_cast<ThreadJob*>(p);
    job->result = job->extractor->Uncompress(Bytes(job->fixture->archive), Size(job->fixture->archive));
    return 0;
}

DWORD WINAPI WriteThread(LPVOID p) {
    auto* job = static_cast<ThreadJob*>(p);
    job->result = job->extractor->ExtractMemoryFiles(job->out.c_str());
    return 0;
}

// Waiting for the end of the thread is what allows the job to live on the caller's stack and its
// result to be read without a lock. A thread that cannot be created gives E_FAIL, whatever an
// earlier run left in the job.
HRESULT RunOnThread(LPTHREAD_START_ROUTINE fn, ThreadJob& job) {
    platform::KernelHandle thread(::CreateThread(nullptr, 0, fn, &job, 0, nullptr));
    if (!thread) return E_FAIL;
    ::WaitForSingleObject(thread.get(), INFINITE);
    return job.result;
}

// The first thread has ended before the second one starts, so the decoded store may not depend on
// anything that belongs to the thread that filled it.
TEST(ExtractMemory, DecodedOnALoadThreadWrittenOnAnother) {
    Fixture f;
    ASSERT_TRUE(extracttest::MakeFixture(
        L"threads", "-m0=BCJ2 -m1=LZMA -m2=LZMA -m3=LZMA -mb0s0:1 -mb0s1:2 -mb0s2:3", f));
    auto mem = NewExtractor();
    // One job serves both runs: the decoding thread ignores "out", and the writing thread ignores
    // the fixture.
    ThreadJob job{mem.get(), &f, f.dir + L"out"};
    ASSERT_EQ(RunOnThread(UncompressThread, job), S_OK);
    ASSERT_EQ(RunOnThread(WriteThread, job), S_OK);
    EXPECT_TRUE(extracttest::SameTree(f.refDir, f.dir + L"out\\"));
}

// Remembers which threads read the packet, and the largest piece asked for.
class WatchedReader final : public IPacketReader {
public:
    explicit WatchedReader(const std::string& bytes)
        : m_inner(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT32>(bytes.size())) {}
    UINT32 Size() const override { return m_inner.Size(); }
    // Notes the thread and the size before passing the call on, so a read that fails is counted as
    // well.
    bool ReadAt(UINT32 position, void* data, UINT32 size) override {
        readers.insert(::GetCurrentThreadId());
        largest = std::max(largest, size);
        return m_inner.ReadAt(position, data, size);
    }
    std::set<DWORD> readers;
    UINT32 largest = 0;

private:
    MemoryPacketReader m_inner;
};

// Every decoding thread and every byte of its input buffer stay resident for a whole block: a BCJ2
// block is decoded on the caller's thread alone, through buffers of 64 KiB, in both modes.
TEST(ExtractDecoding, BcjTwoBlockIsDecodedOnTheCallingThreadInSmallReads) {
    Fixture f;
    ASSERT_TRUE(extracttest::MakeFixture(L"decoding", kMethods[1].options, f));
    // With an archive smaller than a buffer, no read could exceed 64 KiB and the limit checked
    // below would prove nothing. The bound is 196608 bytes.
    ASSERT_GT(f.archive.size(), 3u * 65536); // more than one buffer of packed data

    WatchedReader forDisk(f.archive);
    auto disk = NewExtractor();
    ASSERT_EQ(disk->Extract(forDisk, (f.dir + L"disk").c_str()), S_OK);
    EXPECT_TRUE(extracttest::SameTree(f.refDir, f.dir + L"disk\\"));

    WatchedReader forMemory(f.archive);
    auto mem = NewExtractor();
    ASSERT_EQ(mem->Uncompress(forMemory), S_OK);

    for (const WatchedReader* reader : {&forDisk, &forMemory}) {
        // Comparing whole sets checks two things: no other thread read the packet, and at least
        // one read went through the watcher. An empty set fails too.
        EXPECT_EQ(reader->readers, std::set<DWORD>{::GetCurrentThreadId()});
        EXPECT_LE(reader->largest, 65536u);
    }
}

TEST(ExtractDrivers, SysFilesAreCopiedToTheDriversFolderInBothModes) {
    Fixture f;
    ASSERT_TRUE(extracttest::MakeFixture(L"drivers", "-m0=LZMA", f));
    std::wstring drivers = C7zExtractImpl::GetDriversDir();
    ASSERT_FALSE(drivers.empty());
    // The separator at the end matters to the code below, which appends file names directly to
    // this folder.
    EXPECT_EQ(drivers.back(), L'\\');

    // The driver is deleted at the start of each pass. Otherwise the copy made by the disk pass
    // would still be there and the memory pass would succeed without copying anything.
    for (int memory = 0; memory < 2; ++memory) {
        SCOPED_TRACE(memory ? "memory" : "disk");
        ::DeleteFileW((drivers + L"nxdrv.SYS").c_str());
        auto x = NewExtractor();
        std::wstring out = f.dir + (memory ? L"mem\\" : L"disk\\");
        if (memory) {
            ASSERT_EQ(x->Uncompress(Bytes(f.archive), Size(f.archive)), S_OK);
            ASSERT_EQ(x->ExtractMemoryFiles(out.c_str()), S_OK);
        } else {
            ASSERT_EQ(x->Extract(Bytes(f.archive), Size(f.archive), out.c_str()), S_OK);
        }
        EXPECT_EQ(ReadFileBytes(drivers + L"nxdrv.SYS"), "drv");
        EXPECT_FALSE(FileExists(drivers + L"nxdrv.sys.bak"));
        EXPECT_FALSE(FileExists(drivers + L"noext"));
    }
}

// What decides is the extension of the last path component, in any case: in "folder.sys\noext" it
// belongs to the folder, in "driver.sys.bak" it is not the last one, and "sys" has no dot at all.
TEST(ExtractDrivers, DriverFileRecognition) {
    struct Case {
        const wchar_t* path;
        bool driver;
    } cases[] = {
        {L"Tovra\\driver.sys", true},      {L"Tovra\\driver.SYS", true},         {L"driver.Sys", true},
        {L"Tovra\\driver.sys.bak", false}, {L"Tovra\\folder.sys\\noext", false}, {L"Tovra\\sys", false},
        {L"Tovra\\driver.sy", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C7zExtractImpl::IsDriverFile(c.path), c.driver) << c.path;
}

// Windows drops trailing dots and blanks from a component, so ".. " can turn into ".." and is
// refused with it, while "..data" is an ordinary name. A colon is refused wherever it stands:
// "C:evil.txt" is relative to the current folder of that drive, and "a.txt:stream" names a stream
// inside a file.
TEST(ExtractPaths, ItemPathsThatLeaveTheFolderAreRecognised) {
    struct Case {
        const wchar_t* path;
        // For device names the part before the first dot counts, in each component: "aux.tar.gz"
        // gives "aux" and is refused, "nul1.txt" gives "nul1" and passes. COM and LPT are devices
        // with a single digit from 1 to 9, superscripts such as COM¹ included, so COM10 and LPT0
        // are plain names.
        bool safe;
    } cases[] = {
        {L"Tovra\\bin\\a.exe", true},
        {L"a.txt", true},
        {L"Tovra\\..data\\x", true},
        {L"..\\evil.txt", false},
        {L"Tovra\\..\\..\\x", false},
        {L"Tovra/../x", false},
        {L"\\evil.txt", false},
        {L"/evil.txt", false},
        {L"C:\\evil.txt", false},
        {L"C:evil.txt", false},
        {L"\\\\server\\share\\x", false},
        {L"\\\\?\\C:\\x", false},
        {L"a.txt:stream", false},
        {L"Tovra\\...\\x", false},
        {L"Tovra\\.. \\x", false},
        {L"..", false},
        {L"", false},
        // Device names open the device in any folder, whatever the extension or trailing blanks.
        {L"CON", false},
        {L"Tovra\\nul.txt", false},
        {L"Tovra\\Con .txt\\x", false},
        {L"com1", false},
        {L"LPT9.log", false},
        {L"aux.tar.gz", false},
        {L"PRN", false},
        {L"CONIN$", false},
        {L"conout$", false},
        {L"COM\u00B9", false},
        {L"Tovra\\CONFIG.SYS", true},
        {L"console.txt", true},
        {L"COM10", true},
        {L"LPT0", true},
        {L"nul1.txt", true},
        {L"auxiliary", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C7zExtractImpl::IsSafeItemPath(c.path), c.safe) << c.path;
}

// Archives whose items would land outside the destination: nothing is written there and the
// extraction fails, in both modes.
TEST(ExtractPaths, EscapingItemsAreRefused) {
    std::wstring dir = MakeScratchDir(L"escape");
    std::string u = ToUnixPath(dir);
    // The -spf switch makes 7-Zip store the paths as given; without it the "../" and the leading
    // "/" would be stripped and nothing would escape. Both bad files are removed after packing, so
    // finding one later means that the extraction wrote it.
    ASSERT_EQ(RunUnixShell("set -e; cd '" + u +
                           "'; mkdir -p a/b/c; cd a/b/c; printf ok > good.txt; "
                           "printf evil > ../evil.txt; printf abs > '" +
                           u +
                           "abs.txt'; "
                           "7z a -spf ../../../up.7z good.txt ../evil.txt >/dev/null; "
                           "7z a -spf ../../../abs.7z good.txt '" +
                           u +
                           "abs.txt' >/dev/null; "
                           "rm ../evil.txt '" +
                           u + "abs.txt'"),
              0);
    struct Case {
        const wchar_t* archive;
        std::wstring escaped; // where the bad item would land from dir\a\b\c\out
    } cases[] = {
        {L"up.7z", dir + L"a\\b\\c\\evil.txt"},
        {L"abs.7z", dir + L"abs.txt"},
    };
    for (const Case& c : cases) {
        std::string bytes = ReadFileBytes(dir + c.archive);
        ASSERT_FALSE(bytes.empty());
        for (int memory = 0; memory < 2; ++memory) {
            SCOPED_TRACE(std::string(memory ? "memory " : "disk ") + platform::WideToUtf8(c.archive));
            std::wstring out = dir + L"a\\b\\c\\out" + (memory ? L"m" : L"d");
            auto x = NewExtractor();
            if (memory) {
                EXPECT_NE(x->Uncompress(Bytes(bytes), Size(bytes)), S_OK);
                EXPECT_EQ(x->ExtractMemoryFiles(out.c_str()), S_OK); // writes only what was accepted
            } else {
                EXPECT_NE(x->Extract(Bytes(bytes), Size(bytes), out.c_str()), S_OK);
            }
            EXPECT_FALSE(FileExists(c.escaped));
            // This is where the item was packed from, seen from a\b\c. It would reappear here if
            // the path were resolved one level higher than the output folder.
            EXPECT_FALSE(FileExists(dir + L"a\\b\\evil.txt"));
            // A rooted path would resolve against the current drive.
            EXPECT_FALSE(FileExists(L"C:" + dir.substr(2) + L"abs.txt"));
        }
    }
}

// Items named like devices would write to the device (the console, the null device, a port)
// instead of a file, and the extraction would report success: they are refused in both modes.
TEST(ExtractPaths, DeviceNamedItemsAreRefused) {
    std::wstring dir = MakeScratchDir(L"devices");
    // The files are made in the Unix shell, where CON and NUL.txt are ordinary names; through the
    // Win32 calls they would open the device.
    ASSERT_EQ(RunUnixShell("set -e; cd '" + ToUnixPath(dir) +
                           "'; mkdir -p in/sub; cd in; printf ok > good.txt; printf con > CON; "
                           "printf nul > sub/NUL.txt; printf com > com1.log; "
                           "7z a ../dev.7z good.txt CON sub/NUL.txt com1.log >/dev/null"),
              0);
    std::string bytes = ReadFileBytes(dir + L"dev.7z");
    ASSERT_FALSE(bytes.empty());
    for (int memory = 0; memory < 2; ++memory) {
        SCOPED_TRACE(memory ? "memory" : "disk");
        std::wstring out = dir + (memory ? L"outm\\" : L"outd\\");
        auto x = NewExtractor();
        if (memory) {
            EXPECT_NE(x->Uncompress(Bytes(bytes), Size(bytes)), S_OK);
            EXPECT_EQ(x->ExtractMemoryFiles(out.c_str()), S_OK); // only what was accepted
        } else {
            EXPECT_NE(x->Extract(Bytes(bytes), Size(bytes), out.c_str()), S_OK);
        }
        // The reader stops at the first refused item: what came before it is whole.
        if (FileExists(out + L"good.txt")) {
            EXPECT_EQ(ReadFileBytes(out + L"good.txt"), "ok");
        }
        // Folders are listed with a trailing backslash. "sub\" may exist because it is a harmless
        // name of its own, but none of the device-named files may.
        std::set<std::wstring> written = installrun::Tree(out);
        for (const std::wstring& path : written)
            EXPECT_TRUE(path == L"good.txt" || path == L"sub\\") << platform::WideToUtf8(path);
    }
}

TEST(ExtractErrors, DamagedOrForeignDataFails) {
    Fixture f;
    ASSERT_TRUE(extracttest::MakeFixture(L"damaged", "-m0=LZMA", f));
    std::string foreign(4096, 'x');
    // A 7z archive keeps its main header at the end, so half a file fails before any item is
    // known. The changed byte a third of the way in normally lies in packed data, where the damage
    // shows during decoding. XOR with a non-zero value is certain to change the byte.
    std::string truncated = f.archive.substr(0, f.archive.size() / 2);
    std::string flipped = f.archive;
    flipped[flipped.size() / 3] = static_cast<char>(flipped[flipped.size() / 3] ^ 0x55);
    const std::string* inputs[] = {&foreign, &truncated, &flipped};
    int serial = 0;
    for (const std::string* in : inputs) {
        // A folder for each input, disk1 to disk3, keeps the files of one run from being counted
        // for the next.
        const std::wstring out = f.dir + L"disk" + std::to_wstring(++serial) + L"\\";
        auto disk = NewExtractor();
        EXPECT_NE(disk->Extract(Bytes(*in), Size(*in), out.c_str()), S_OK);
        // What the reader decoded before the damage is there whole; a damaged or unfinished item
        // never takes its name, and no temporary file stays behind.
        for (const std::wstring& path : installrun::Tree(out)) {
            if (path.back() == L'\\') continue;
            EXPECT_EQ(ReadFileBytes(out + path), ReadFileBytes(f.refDir + path))
                << platform::WideToUtf8(path);
        }
        auto mem = NewExtractor();
        EXPECT_NE(mem->Uncompress(Bytes(*in), Size(*in)), S_OK);
    }
}

// A file of the destination that can be written neither in place nor elsewhere.
TEST(ExtractErrors, UncreatableFileFailsTheExtraction) {
    Fixture f;
    ASSERT_TRUE(extracttest::MakeFixture(L"blocked", "-m0=LZMA", f));
    // A plain file where a folder of the archive must go.
    std::wstring disk = f.dir + L"disk\\";
    std::wstring mem = f.dir + L"mem\\";
    for (const std::wstring& out : {disk, mem}) {
        ASSERT_TRUE(::CreateDirectoryW(out.c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(out + L"Tovra", "in the way"));
    }
    auto d = NewExtractor();
    EXPECT_NE(d->Extract(Bytes(f.archive), Size(f.archive), disk.c_str()), S_OK);
    auto m = NewExtractor();
    // Decoding into memory does not touch the destination, so it succeeds here and the blocked
    // folder shows up when the files are written.
    ASSERT_EQ(m->Uncompress(Bytes(f.archive), Size(f.archive)), S_OK);
    EXPECT_EQ(m->ExtractMemoryFiles(mem.c_str()), E_FAIL);
    EXPECT_EQ(ReadFileBytes(mem + L"root.txt"), "root file\n"); // "." is written before "Tovra"
}

// Returns the list of renames that Windows carries out at restart as one lower-case line. The
// value holds pairs of strings, source and destination, and an empty destination means delete.
// With each NUL turned into "|", a deletion reads "path||" and a replacement reads
// "source|destination|". A missing key or value gives an empty string, in which the searches of
// the tests find nothing.
std::wstring PendingRenames() {
    platform::RegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                        KEY_READ, key.put()) != ERROR_SUCCESS)
        return std::wstring();
    DWORD type = 0, size = 0;
    // The first query asks for the size alone, in bytes. The buffer then gets one character more
    // than the data, so 40 bytes give 21 characters and the text ends in a NUL even if the stored
    // value does not.
    if (::RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS)
        return std::wstring();
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    ::RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, &type,
                       reinterpret_cast<BYTE*>(&value[0]), &size);
    std::replace(value.begin(), value.end(), L'\0', L'|');
    std::transform(value.begin(), value.end(), value.begin(), ::towlower);
    return value;
}

std::wstring Lower(std::wstring s) {
    std::transform(s.begin(), s.end(), s.begin(), ::towlower);
    return s;
}

struct BusyCase {
    const char* name;
    bool memory;
    const wchar_t* share; // "none": neither opened nor renamed; "delete": renamed aside
};

const BusyCase kBusyCases[] = {
    {"disk_renamed_aside", false, L"delete"},
    {"disk_zero_file", false, L"none"},
    {"memory_renamed_aside", true, L"delete"},
    {"memory_zero_file", true, L"none"},
};

class BusyFile : public ::testing::TestWithParam<BusyCase> {};

// A file in use keeps its old content until the restart; the new content waits either in place
// (the old file renamed aside, deleted at restart) or in the "0" file that replaces it at restart.
TEST_P(BusyFile, IsReplacedAtTheNextRestart) {
    const BusyCase& c = GetParam();
    Fixture f;
    ASSERT_TRUE(extracttest::MakeFixture(L"busy", "-m0=LZMA", f));
    std::wstring out = f.dir + L"out\\";
    ASSERT_TRUE(::CreateDirectoryW(out.c_str(), nullptr));
    std::wstring target = out + L"root.txt";
    ASSERT_TRUE(WriteFileBytes(target, "old content"));

    // Declared outside the block so that the result and the files are checked after the holder is
    // gone: a target held with "none" could not be opened for reading.
    HRESULT hr;
    {
        FileHolder holder(target, c.share, f.dir + L"held");
        // The extraction may start only when the file is really in use; otherwise root.txt would
        // simply be overwritten and neither fallback would run.
        ASSERT_TRUE(holder.ready());
        auto x = NewExtractor();
        if (c.memory) {
            ASSERT_EQ(x->Uncompress(Bytes(f.archive), Size(f.archive)), S_OK);
            hr = x->ExtractMemoryFiles(out.c_str());
        } else {
            hr = x->Extract(Bytes(f.archive), Size(f.archive), out.c_str());
        }
    }
    EXPECT_EQ(hr, S_OK);
    std::wstring pending = PendingRenames();
    std::vector<std::wstring> aside;
    WIN32_FIND_DATAW fd;
    platform::FindHandle find(::FindFirstFileW((out + L"root.txt_d_*").c_str(), &fd));
    if (find) {
        // FindFirstFileW has already filled fd with the first match, so the name is stored before
        // the next one is asked for.
        do
            aside.push_back(fd.cFileName);
        while (::FindNextFileW(find.get(), &fd));
    }
    if (std::wstring(c.share) == L"delete") {
        EXPECT_EQ(ReadFileBytes(target), "root file\n");
        ASSERT_EQ(aside.size(), 1u);
        // "root.txt_d_" is 11 characters long, so the search starts at the suffix, which must
        // consist of lower-case hex digits.
        EXPECT_EQ(aside[0].find_first_not_of(L"0123456789abcdef", 11), std::wstring::npos) << aside[0];
        EXPECT_EQ(ReadFileBytes(out + aside[0]), "old content");
        // substr(2) cuts off the drive, such as "C:", so the search does not depend on how the
        // entry writes what stands before the path. The "||" shows an empty destination: the old
        // file is deleted at restart.
        EXPECT_NE(pending.find(Lower(out.substr(2) + aside[0]) + L"||"), std::wstring::npos) << pending;
        EXPECT_FALSE(FileExists(target + L"0"));
    } else {
        EXPECT_TRUE(aside.empty());
        EXPECT_EQ(ReadFileBytes(target), "old content");
        EXPECT_EQ(ReadFileBytes(target + L"0"), "root file\n");
        // The waiting file is the source of the rename and the busy one its destination. The "|"
        // in both searches marks the end of a name, so "root.txt|" cannot match inside
        // "root.txt0|".
        EXPECT_NE(pending.find(Lower(out.substr(2) + L"root.txt0|")), std::wstring::npos) << pending;
        EXPECT_NE(pending.find(Lower(out.substr(2) + L"root.txt|")), std::wstring::npos) << pending;
    }
    // Everything else was written as usual.
    EXPECT_EQ(ReadFileBytes(out + L"Tovra\\res\\numbers.txt"),
              ReadFileBytes(f.refDir + L"Tovra\\res\\numbers.txt"));
}

INSTANTIATE_TEST_SUITE_P(Holders, BusyFile, ::testing::ValuesIn(kBusyCases),
                         [](const ::testing::TestParamInfo<BusyCase>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
