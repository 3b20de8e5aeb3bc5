// The system's list of renames at the next restart: reading the registry value (whose empty
// strings are targets, not its end), telling what a run added to a folder, and the real list as
// MoveFileEx leaves it.
#include "sysutil/pending_renames.h"

#include <gtest/gtest.h>

#include "platform/string_util.h"
#include "tests/support/test_env.h"

using namespace testsupport;
using NFunction::PendingRename;
using NFunction::PendingRenames;

namespace {

std::string Show(const PendingRenames& renames) {
    std::string out;
    for (const auto& r : renames)
        out += "[" + platform::WideToUtf8(r.source) + " -> " + platform::WideToUtf8(r.target) + "]";
    return out;
}

PendingRenames Parse(const std::wstring& data) {
    return NFunction::ParsePendingRenames(data.data(), data.size());
}

TEST(PendingRenames, ParsesTheRegistryValue) {
    using namespace std::string_literals;
    struct Case {
        std::wstring data; // the value's characters, NULs included
        PendingRenames expected;
    } cases[] = {
        {L""s, {}},
        {L"\0"s, {}},
        // A deletion: the empty target is followed by the list's own end.
        {L"\\??\\C:\\a\\x_d_1\0\0\0"s, {{L"C:\\a\\x_d_1", L""}}},
        // A replacement keeps its "!"; both marks go.
        {L"\\??\\C:\\a\\x0\0!\\??\\C:\\a\\x\0\0"s, {{L"C:\\a\\x0", L"C:\\a\\x"}}},
        {L"\\??\\C:\\d\0\0\\??\\C:\\s\0\\??\\C:\\t\0\0"s, {{L"C:\\d", L""}, {L"C:\\s", L"C:\\t"}}},
        // Written without the final NUL, or cut inside a pair.
        {L"\\??\\C:\\d\0\0"s, {{L"C:\\d", L""}}},
        {L"\\??\\C:\\d\0\0\\??\\C:\\half\0"s, {{L"C:\\d", L""}}},
        {L"\\??\\C:\\d\0\0\\??\\C:\\unfinished"s, {{L"C:\\d", L""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.size());
        EXPECT_EQ(Show(Parse(c.data)), Show(c.expected));
    }
}

TEST(PendingRenames, NewEntriesInTheFolder) {
    const PendingRenames before = {
        {L"C:\\Apps\\Tovra\\old_d_1", L""},
        {L"C:\\Other\\x0", L"C:\\Other\\x"},
        {L"C:\\Apps\\Tovra\\twice0", L"C:\\Apps\\Tovra\\twice"},
    };
    struct Case {
        const char* what;
        PendingRenames after;
        const wchar_t* folder;
        PendingRenames expected;
    } cases[] = {
        {"nothing added", before, L"C:\\Apps\\", {}},
        {"a deletion in the folder, any case",
         {before[0], {L"c:\\apps\\TOVRA\\shell.dll_d_2", L""}, before[1]},
         L"C:\\Apps",
         {{L"c:\\apps\\TOVRA\\shell.dll_d_2", L""}}},
        {"a replacement",
         {{L"C:\\Apps\\Tovra\\readme.txt0", L"C:\\Apps\\Tovra\\readme.txt"}},
         L"C:\\Apps\\",
         {{L"C:\\Apps\\Tovra\\readme.txt0", L"C:\\Apps\\Tovra\\readme.txt"}}},
        {"the same replacement scheduled again counts",
         {before[0], before[1], before[2], before[2]},
         L"C:\\Apps\\",
         {before[2]}},
        {"only the target lies in the folder",
         {{L"C:\\Staging\\x", L"C:\\Apps\\x"}},
         L"C:\\Apps\\",
         {{L"C:\\Staging\\x", L"C:\\Apps\\x"}}},
        {"another folder", {{L"C:\\Other\\y_d_3", L""}}, L"C:\\Apps\\", {}},
        {"a folder whose name begins the same", {{L"C:\\Apps2\\y_d_3", L""}}, L"C:\\Apps\\", {}},
        // The install folder as the command line may give it; the system's entries are resolved.
        {"folder with slashes and a doubled separator",
         {{L"C:\\Apps\\Tovra\\z_d_4", L""}},
         L"C:/Apps\\\\",
         {{L"C:\\Apps\\Tovra\\z_d_4", L""}}},
        {"no folder", {{L"C:\\Apps\\z_d_4", L""}}, L"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(NFunction::NewPendingRenamesIn(before, c.after, c.folder)), Show(c.expected))
            << c.what;
}

// What MoveFileEx writes is read back as the same paths the caller gave.
TEST(PendingRenames, ReadsWhatMoveFileExScheduled) {
    std::wstring folder = MakeScratchDir(L"pending");
    std::wstring gone = folder + L"gone.txt", source = folder + L"new.txt0", target = folder + L"new.txt";
    ASSERT_TRUE(WriteFileBytes(gone, "x"));
    ASSERT_TRUE(WriteFileBytes(source, "y"));
    PendingRenames before = NFunction::ReadPendingRenames();
    ASSERT_TRUE(::MoveFileExW(gone.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) << ::GetLastError();
    ASSERT_TRUE(::MoveFileExW(source.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT))
        << ::GetLastError();
    PendingRenames added = NFunction::NewPendingRenamesIn(before, NFunction::ReadPendingRenames(), folder);
    EXPECT_EQ(Show(added), Show({{gone, L""}, {source, target}}));
    EXPECT_TRUE(
        NFunction::NewPendingRenamesIn(before, NFunction::ReadPendingRenames(), folder + L"other\\").empty());
}

} // namespace
