/*
 * Finds which files of a folder wait for the next restart by comparing two readings of the
 * system's pending rename list. The caller reads the list before and after its work, and
 * NewPendingRenamesIn keeps the entries added in between that touch the folder. No state is kept
 * between calls.
 */
#include "sysutil/pending_renames.h"

#include "platform/string_util.h"
#include "platform/unique_handle.h"

namespace NFunction {

namespace {

const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kValue[] = L"PendingFileRenameOperations";

std::wstring WithoutNtPrefix(std::wstring path) {
    if (!path.empty() && path[0] == L'!') path.erase(0, 1);
    if (path.compare(0, 4, L"\\??\\") == 0) path.erase(0, 4);
    return path;
}

std::wstring Upper(std::wstring text) {
    if (!text.empty()) ::CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// The system keeps the paths it was given made absolute ("/" turned, "." and doubled separators
// gone): the folder goes through the same resolution before it is compared.
std::wstring ResolvedFolder(const std::wstring& folder) {
    wchar_t full[MAX_PATH] = {};
    DWORD length = ::GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr);
    std::wstring resolved = (length > 0 && length < MAX_PATH) ? full : folder;
    // The closing backslash keeps "C:\App" from also matching "C:\Apple\x".
    return Upper(platform::WithTrailingBackslash(resolved));
}

bool Lies(const std::wstring& path, const std::wstring& upperFolder) {
    return !path.empty() && Upper(path).compare(0, upperFolder.size(), upperFolder) == 0;
}

} // namespace

PendingRenames ParsePendingRenames(const wchar_t* data, size_t count) {
    std::vector<std::wstring> strings;
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        if (data[i] != L'\0') continue;
        strings.emplace_back(data + start, i - start);
        start = i + 1;
    }
    // The list ends with one more empty string than its pairs need; a cut-off last pair is dropped.
    PendingRenames renames;
    // Empty strings keep their place, since they mark deletions: A, "", B, C, "" gives A deleted
    // and B moved to C, and the fifth string has no partner.
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
        if (strings[i].empty()) break;
        renames.push_back({WithoutNtPrefix(strings[i]), WithoutNtPrefix(strings[i + 1])});
    }
    return renames;
}

PendingRenames ReadPendingRenames() {
    platform::RegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return PendingRenames();
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(key.get(), kValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_MULTI_SZ || size == 0)
        return PendingRenames();
    // The spare element leaves room for an odd byte count. If the value grows before the second
    // query, that query fails and the list counts as empty.
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key.get(), kValue, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return PendingRenames();
    return ParsePendingRenames(data.data(), size / sizeof(wchar_t));
}

PendingRenames NewPendingRenamesIn(const PendingRenames& before, const PendingRenames& after,
                                   const std::wstring& folder) {
    PendingRenames found;
    if (folder.empty()) return found;
    std::wstring upperFolder = ResolvedFolder(folder);
    // Each earlier entry can cancel one later entry only: a pair held once before and twice after
    // is reported once.
    std::vector<bool> matched(before.size(), false);
    for (const auto& entry : after) {
        bool old = false;
        for (size_t i = 0; i < before.size() && !old; ++i) {
            if (matched[i] || before[i].source != entry.source || before[i].target != entry.target) continue;
            matched[i] = old = true;
        }
        if (!old && (Lies(entry.source, upperFolder) || Lies(entry.target, upperFolder)))
            found.push_back(entry);
    }
    return found;
}

} // namespace NFunction
