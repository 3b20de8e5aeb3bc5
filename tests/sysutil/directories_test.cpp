// Creating and removing folder trees, including files that are in use and links that lead out of the
// tree.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "sysutil/nfunction.h"
#include "tests/support/test_env.h"
#include "tests/sysutil/child_process.h"

using namespace testsupport;
using sysutiltest::Child;

namespace {

// A missing path yields INVALID_FILE_ATTRIBUTES, which has every bit set, the directory bit
// included, so that value is ruled out before the bit is tested.
bool IsFolder(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The names in a folder, "." and ".." left out.
std::vector<std::wstring> List(const std::wstring& folder) {
    // `folder` must end in a backslash, because the search pattern is made by appending "*"
    // directly. A folder that cannot be listed gives an empty vector, the same as one without
    // entries.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry = {};
    platform::FindHandle find(::FindFirstFileW((folder + L"*").c_str(), &entry));
    if (!find) return names;
    do {
        std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(find.get(), &entry));
    return names;
}

// True when the next restart deletes `path`: a pair (path, empty target) in the pending operations.
bool DeletionPendingAtRestart(const std::wstring& path) {
    platform::RegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0,
                        KEY_READ, key.put()) != ERROR_SUCCESS)
        return false;
    DWORD size = 0, type = 0;
    // The first query passes no buffer and only learns the size in bytes. A missing value means
    // that no operation is pending, hence false.
    if (::RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS)
        return false;
    // The two extra zero characters end the last string even when the stored data lacks its
    // terminator, so wcslen below cannot run past the buffer.
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
    if (::RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS ||
        type != REG_MULTI_SZ)
        return false;
    std::vector<std::wstring> strings;
    // The walk goes by the stored size and does not stop at the first empty string, because here
    // an empty string is the target of a deletion. The data A, 0, 0, B, 0, 0 gives "A", "", "B",
    // "", which is two pairs.
    for (const wchar_t* p = data.data(); p < data.data() + size / sizeof(wchar_t); p += wcslen(p) + 1)
        strings.push_back(p);
    // Sources sit at even indexes and their targets right after them. A pair with a target that is
    // not empty is a rename and does not count.
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
        const std::wstring& source = strings[i];
        if (strings[i + 1].empty() && source.size() >= path.size() &&
            _wcsicmp(source.c_str() + source.size() - path.size(), path.c_str()) == 0)
            return true;
    }
    return false;
}

// The cases run in table order on one folder, and the second depends on the levels the first one
// made.
TEST(Directories, CreateDeepDirectoryMakesEveryMissingLevel) {
    std::wstring root = MakeScratchDir(L"deep");
    ASSERT_TRUE(WriteFileBytes(root + L"file", "x"));
    struct Case {
        std::wstring path;
        bool result;
        std::wstring folderAfter; // must exist afterwards when not empty
    } cases[] = {
        {root + L"x\\y\\z\\", true, root + L"x\\y\\z"},
        {root + L"x\\y\\z\\", true, root + L"x\\y\\z"}, // second call: already there
        {root + L"p\\q\\r", true, root + L"p\\q\\r"},
        {root + L"file", true, L""},               // something of that name exists, even a file
        {root + L"file\\sub\\deeper", false, L""}, // a file is in the way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.path));
        EXPECT_EQ(NFunction::CreateDeepDirectory(c.path), c.result);
        if (!c.folderAfter.empty()) {
            EXPECT_TRUE(IsFolder(c.folderAfter));
        }
    }
    EXPECT_FALSE(FileExists(root + L"file\\sub"));
}

// The tree mixes nested files, an empty folder and a file with protective attributes, so that each
// has to be handled for the top folder to go.
TEST(Directories, DeleteDirectoryTreeRemovesEverything) {
    std::wstring root = MakeScratchDir(L"tree");
    ASSERT_TRUE(NFunction::CreateDeepDirectory(root + L"a\\b\\c"));
    ASSERT_TRUE(::CreateDirectoryW((root + L"empty").c_str(), nullptr));
    for (const wchar_t* file : {L"top.txt", L"a\\one.txt", L"a\\b\\two.txt", L"a\\b\\c\\three.txt"})
        ASSERT_TRUE(WriteFileBytes(root + file, "data"));
    // DeleteFileW refuses a read-only file, so the tree can only go if that attribute is dealt
    // with first.
    ASSERT_TRUE(::SetFileAttributesW((root + L"a\\b\\two.txt").c_str(),
                                     FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

    // Without the trailing separator as well: it is added.
    EXPECT_EQ(NFunction::DeleteDirectoryTree(root.substr(0, root.size() - 1)), 1);
    EXPECT_FALSE(FileExists(root));
    // Nothing to list: still a success.
    EXPECT_EQ(NFunction::DeleteDirectoryTree(root), 1);
}

TEST(Directories, DeleteDirectoryTreeSchedulesFilesInUseForTheNextRestart) {
    std::wstring root = MakeScratchDir(L"busy");
    ASSERT_TRUE(::CreateDirectoryW((root + L"sub").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(root + L"free.txt", "x"));

    // A running program's file cannot be deleted but can be renamed: it is moved aside.
    ASSERT_TRUE(::CopyFileW(TestBin(L"sleeper.exe").c_str(), (root + L"sub\\running.exe").c_str(), FALSE));
    Child running(Quote(root + L"sub\\running.exe") + L" 120000");
    // Until the program is loaded its file could still be deleted outright, and the rename path
    // would not be exercised.
    ASSERT_TRUE(sysutiltest::WaitUntilLoaded(running));

    // A file opened without sharing can be neither deleted nor renamed: it stays under its own name.
    std::wstring ready = MakeScratchDir(L"busy_ready") + L"ready";
    // The process id in the event name keeps test processes running at the same time from
    // releasing each other's helper.
    std::wstring release = L"NvSysutilRelease" + std::to_wstring(::GetCurrentProcessId());
    // The helper opens held.txt and reports through the ready file, which lies in a scratch folder
    // of its own so that it does not become part of the tree being deleted.
    Child holder(Quote(TestBin(L"hold_file_open.exe")) + L" " + Quote(root + L"held.txt") + L" " +
                 Quote(ready) + L" " + release);
    ASSERT_TRUE(sysutiltest::WaitForFile(ready, 60000));

    // The result is 1 although files remain: scheduling them for the restart counts as success, so
    // callers cannot take 1 to mean that the folder is gone.
    EXPECT_EQ(NFunction::DeleteDirectoryTree(root), 1);

    EXPECT_TRUE(IsFolder(root));
    EXPECT_FALSE(FileExists(root + L"free.txt"));
    EXPECT_TRUE(FileExists(root + L"held.txt"));
    EXPECT_TRUE(DeletionPendingAtRestart(root + L"held.txt"));

    EXPECT_FALSE(FileExists(root + L"sub\\running.exe"));
    std::vector<std::wstring> aside = List(root + L"sub\\");
    // Exactly one entry may remain in "sub": the running program under its new name.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(std::regex_match(platform::WideToUtf8(aside[0]), std::regex("running\\.exe_d_[0-9a-f]+")))
        << platform::WideToUtf8(aside[0]);
    // The pending entry has to carry the new name, because the old one no longer exists when the
    // restart comes.
    EXPECT_TRUE(DeletionPendingAtRestart(root + L"sub\\" + aside[0]));

    // Opening by name succeeds only if the event exists already. Setting it lets the helper end by
    // itself, so its exit code can be checked.
    platform::KernelHandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, release.c_str()));
    ASSERT_TRUE(event);
    ::SetEvent(event.get());
    EXPECT_TRUE(holder.WaitEnd(30000));
    EXPECT_EQ(holder.ExitCode(), 0u);
}

TEST(Directories, MoveAsideUntilRestartFreesTheNameOrSaysItCannot) {
    const std::wstring root = MakeScratchDir(L"aside");
    ASSERT_TRUE(WriteFileBytes(root + L"old.dll", "old"));
    std::wstring aside;
    ASSERT_TRUE(NFunction::MoveAsideUntilRestart(root + L"old.dll", aside));
    EXPECT_FALSE(FileExists(root + L"old.dll"));
    // The unchanged content shows that the file was renamed, not deleted and replaced.
    EXPECT_EQ(ReadFileBytes(aside), "old");
    // The 10 is the length of "old.dll_d_", 7 characters for the name and 3 for the mark.
    // Including root in the comparison also proves that the file stayed in its folder.
    EXPECT_EQ(aside.compare(0, root.size() + 10, root + L"old.dll_d_"), 0) << platform::WideToUtf8(aside);
    EXPECT_TRUE(DeletionPendingAtRestart(aside));

    // Nothing to move: false, with the rename's error.
    EXPECT_FALSE(NFunction::MoveAsideUntilRestart(root + L"missing.dll", aside));
    // The failed move must leave the rename's error in place, so any cleanup inside it may not
    // overwrite the last error.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Directories, FolderLinksAreNotFollowed) {
    std::wstring outside = MakeScratchDir(L"outside");
    ASSERT_TRUE(WriteFileBytes(outside + L"keep.txt", "precious"));
    // The empty folder is bait for RemoveEmptyDirectories, as keep.txt is for DeleteDirectoryTree:
    // either would vanish if the link were followed.
    ASSERT_TRUE(::CreateDirectoryW((outside + L"inner").c_str(), nullptr));
    std::wstring root = MakeScratchDir(L"linked");
    ASSERT_EQ(RunUnixShell("ln -s '" + ToUnixPath(outside.substr(0, outside.size() - 1)) + "' '" +
                           ToUnixPath(root) + "link'"),
              0);
    ASSERT_NE(::GetFileAttributesW((root + L"link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

    // Pruning comes first, since the deletion further down takes the tree it works on.
    EXPECT_EQ(NFunction::RemoveEmptyDirectories(root), 1);
    EXPECT_TRUE(IsFolder(outside + L"inner"));
    EXPECT_EQ(NFunction::DeleteDirectoryTree(root), 1);
    EXPECT_EQ(ReadFileBytes(outside + L"keep.txt"), "precious");
    EXPECT_TRUE(IsFolder(outside + L"inner"));
}

TEST(Directories, RemoveEmptyDirectoriesKeepsFoldersWithFiles) {
    std::wstring root = MakeScratchDir(L"prune");
    // Three shapes are built: a chain with nothing in it, a folder that gets a file, and a chain
    // with a file halfway down.
    for (const wchar_t* folder : {L"a\\b", L"c", L"d\\e\\f"})
        ASSERT_TRUE(NFunction::CreateDeepDirectory(root + folder));
    ASSERT_TRUE(WriteFileBytes(root + L"c\\file.txt", "x"));
    ASSERT_TRUE(WriteFileBytes(root + L"d\\e\\file.txt", "x"));

    EXPECT_EQ(NFunction::RemoveEmptyDirectories(root), 1);

    struct Case {
        const wchar_t* path;
        bool kept;
    } cases[] = {
        {L"", true},     {L"a", false},       {L"a\\b", false},          {L"c", true}, {L"c\\file.txt", true},
        {L"d\\e", true}, {L"d\\e\\f", false}, {L"d\\e\\file.txt", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileExists(root + c.path), c.kept) << platform::WideToUtf8(c.path);

    // A tree of empty folders goes entirely, the top included.
    std::wstring empty = MakeScratchDir(L"prune_empty");
    ASSERT_TRUE(NFunction::CreateDeepDirectory(empty + L"x\\y\\z"));
    EXPECT_EQ(NFunction::RemoveEmptyDirectories(empty), 1);
    EXPECT_FALSE(FileExists(empty));
    // A folder that is already gone counts as success, as with DeleteDirectoryTree.
    EXPECT_EQ(NFunction::RemoveEmptyDirectories(empty), 1);
}

} // namespace
