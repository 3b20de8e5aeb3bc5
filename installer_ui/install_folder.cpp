/*
 * Turns typed or browsed text into the product's folder by string rules alone, keeping no state.
 * An install passes the text through CleanTyped, IsWellFormed, Normalise and ParentOfProductFolder
 * in that order, each relying on the form the one before leaves.
 */
#include "installer_ui/install_folder.h"

#include "platform/string_util.h"

namespace install_folder {

namespace {

const wchar_t kProductFolder[] = L"\\Tovra";

} // namespace

std::wstring Normalise(const std::wstring& folder) {
    if (platform::IsDriveRoot(folder)) return folder + L"Tovra";
    std::wstring path = folder;
    if (platform::EndsWithSeparator(path)) path.pop_back();
    const size_t n = sizeof(kProductFolder) / sizeof(kProductFolder[0]) - 1;
    // Case matters: "\tovra" is a folder of the user's and gets the product's folder inside it.
    if (path.size() < n || path.compare(path.size() - n, n, kProductFolder) != 0) path += kProductFolder;
    return path;
}

std::wstring CleanTyped(const std::wstring& text) {
    const wchar_t* blanks = L" \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    std::wstring path = first == std::wstring::npos ? std::wstring() : text.substr(first);
    // For all-blank text npos + 1 wraps to 0, so the erase leaves an empty string.
    path.erase(path.find_last_not_of(blanks) + 1);
    path = platform::WithTrailingBackslash(path);
    std::wstring collapsed;
    collapsed.reserve(path.size());
    for (wchar_t c : path) {
        // A leading pair collapses too, so "\\srv\x" becomes "\srv\x\" and IsWellFormed then
        // refuses it.
        if (c == L'\\' && !collapsed.empty() && collapsed.back() == L'\\') continue;
        collapsed += c;
    }
    return collapsed;
}

bool IsWellFormed(const std::wstring& path) {
    if (path.size() < 3 || path[1] != L':' || path[2] != L'\\') return false;
    if (path[path.size() - 2] == L'\\') return false;
    return path.find(L';') == std::wstring::npos;
}

std::wstring CutBackTwoLevels(const std::wstring& path) {
    // With the trailing backslash ensured, the first cut drops only that separator and the second
    // the last name.
    std::wstring start = platform::WithTrailingBackslash(path);
    start = platform::CutAtLastBackslash(start);
    return platform::CutAtLastBackslash(start);
}

std::wstring ParentOfProductFolder(const std::wstring& normalised) {
    return platform::CutAtLastBackslash(normalised);
}

} // namespace install_folder
