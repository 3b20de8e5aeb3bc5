// Writes how its own command line arrived: the C runtime's wide argument vector, then the run
// settings that ParseCommandLine made of it. The output file is named by the environment variable
// CMDLINE_ECHO_OUT, so that the command line itself carries only what is being tested.
#include <windows.h>

#include <string>

#include "app/application.h"
#include "app/command_line.h"
#include "engine/ninsall.h"
#include "platform/string_util.h"
#include "platform/unique_handle.h"

namespace {

void Line(std::string& out, const char* key, const std::wstring& value) {
    out += key;
    out += '=';
    out += platform::WideToUtf8(value);
    out += '\n';
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t path[MAX_PATH] = {};
    if (!::GetEnvironmentVariableW(L"CMDLINE_ECHO_OUT", path, MAX_PATH)) return 10;
    std::string out;
    for (int i = 1; i < argc; ++i)
        Line(out, "arg", argv[i]);
    // Only the C runtime's own vector is looked at here; argv above is the same one.
    ParseCommandLine();
    Line(out, "silent", std::to_wstring(g_App.m_bSilent));
    Line(out, "installPath", g_App.m_strInstallPath);
    Line(out, "installDir", g_Install.m_strInstallDir);
    platform::FileHandle file(
        ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 11;
    DWORD written = 0;
    BOOL ok = ::WriteFile(file.get(), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
    return ok && written == out.size() ? 0 : 12;
}
