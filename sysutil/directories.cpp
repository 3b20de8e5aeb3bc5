#include "sysutil/nfunction.h"

#include <cwchar>

#include "platform/string_util.h"
#include "platform/tick_stamp.h"
#include "platform/unique_handle.h"

namespace NFunction {

namespace {

bool IsDotEntry(const wchar_t* name) {
    return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

// A junction or folder link points outside the tree: only the link itself belongs to us.
bool IsFolderLink(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool CreatedOrExists(const std::wstring& path) {
    return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// A file in use cannot be deleted now: it is moved aside so that the name is free again, and removed
// at the next restart.
void DeleteBusyFileLater(const std::wstring& folder, const std::wstring& name) {
    const std::wstring file = folder + name;
    std::wstring aside;
    if (!MoveAsideUntilRestart(file, aside))
        ::MoveFileExW(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

} // namespace

bool MoveAsideUntilRestart(const std::wstring& path, std::wstring& aside) {
    aside = path + L"_d_" + platform::TickStamp();
    // A name left by an earlier run within the same tick count would stop the rename.
    ::DeleteFileW(aside.c_str());
    if (!::MoveFileW(path.c_str(), aside.c_str())) return false;
    ::MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return true;
}

bool CreateDeepDirectory(const std::wstring& path) {
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    if (CreatedOrExists(path)) return true;

    std::wstring parent = path;
    if (!parent.empty() && parent.back() == L'\\') parent.pop_back();
    size_t cut = parent.rfind(L'\\');
    if (cut == std::wstring::npos || cut == 0) return false;
    parent.resize(cut);
    if (!CreateDeepDirectory(parent)) return false;
    return CreatedOrExists(path);
}

BOOL DeleteDirectoryTree(const std::wstring& path) {
    const std::wstring folder = platform::WithTrailingBackslash(path);
    BOOL result = 1;
    WIN32_FIND_DATAW entry = {};
    platform::FindHandle find(::FindFirstFileW((folder + L"*").c_str(), &entry));
    if (find) {
        for (;;) {
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (IsDotEntry(entry.cFileName)) {
                    // nothing to do
                } else if (IsFolderLink(entry)) {
                    ::RemoveDirectoryW((folder + entry.cFileName).c_str());
                } else if (!DeleteDirectoryTree(folder + entry.cFileName + L"\\")) {
                    result = 0;
                    break;
                }
            } else {
                std::wstring file = folder + entry.cFileName;
                ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (!::DeleteFileW(file.c_str())) DeleteBusyFileLater(folder, entry.cFileName);
            }
            if (!::FindNextFileW(find.get(), &entry)) break;
        }
        // The listing completed only when it ran out of entries.
        if (result && ::GetLastError() != ERROR_NO_MORE_FILES) result = 0;
    }
    find.reset();
    ::RemoveDirectoryW(folder.c_str());
    return result;
}

BOOL RemoveEmptyDirectories(const std::wstring& path) {
    const std::wstring folder = platform::WithTrailingBackslash(path);
    BOOL result = 1;
    WIN32_FIND_DATAW entry = {};
    platform::FindHandle find(::FindFirstFileW((folder + L"*").c_str(), &entry));
    if (find) {
        for (;;) {
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsDotEntry(entry.cFileName) &&
                !IsFolderLink(entry) && !RemoveEmptyDirectories(folder + entry.cFileName + L"\\")) {
                result = 0;
                break;
            }
            if (!::FindNextFileW(find.get(), &entry)) break;
        }
        if (result && ::GetLastError() != ERROR_NO_MORE_FILES) result = 0;
    }
    find.reset();
    // Fails unless the folder is empty now, which is what keeps folders with files.
    ::RemoveDirectoryW(folder.c_str());
    return result;
}

} // namespace NFunction
