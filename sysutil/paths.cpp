#include "sysutil/nfunction.h"

#include <shlobj.h>

#include "platform/string_util.h"
#include "platform/tick_stamp.h"

namespace NFunction {

std::wstring GetExeDir() {
    wchar_t buffer[MAX_PATH] = {};
    DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    std::wstring path(buffer, length);
    size_t cut = path.rfind(L'\\');
    if (cut == std::wstring::npos) cut = path.rfind(L'/');
    if (cut == std::wstring::npos) return std::wstring();
    return path.substr(0, cut + 1);
}

std::wstring GetLogFilePath() {
    wchar_t appData[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE) || !appData[0])
        return std::wstring();
    // The backslash doubled after the folder is harmless: Windows reads it as one.
    return platform::WithTrailingBackslash(appData) + L"\\norvane\\Setup\\" + L"tovrasetup.log";
}

std::wstring NewTempFolderName(const wchar_t* name) {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    // 0 is a failure, a larger value the size a longer path would need.
    if (length == 0 || length > MAX_PATH) return std::wstring();
    return platform::WithTrailingBackslash(temp) + name + L"\\~" + platform::TickStamp();
}

} // namespace NFunction
