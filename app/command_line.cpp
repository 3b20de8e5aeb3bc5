/*
 * Splits the process's arguments into switch records and turns those into settings.
 * BuildSwitchList makes the list, and ReadCommandLine applies it to a settings copy that
 * ApplyCommandLine fills from g_App and g_Install and then writes back. ReadStartupOptions reads
 * the same kind of list on its own and touches no globals, which lets the entry point call it
 * before anything is initialised. The two path helpers turn folder arguments into install folders.
 */
#include "app/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cwctype>
#include <utility>

#include "app/application.h"
#include "engine/ninsall.h"
#include "platform/string_util.h"

namespace {

// NormalizeInstallPathArg adds this to a drive root only, MakeDirSwitchPath to a path that does
// not contain it yet.
const wchar_t kDefaultSubfolder[] = L"Quillo Office Personal";

// Switch names are ASCII; folding only A-Z keeps the comparison independent of the C locale.
bool EqualsIgnoringAsciiCase(const std::wstring& a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z') y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y) return false;
    }
    // The loop ends with the shorter text, so both must have ended here: "Log" against "LogX"
    // stops at i = 3, where b still has the X, and differs.
    return i == a.size() && b[i] == 0;
}

std::wstring TrimWhiteSpace(const std::wstring& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::iswspace(text[begin]))
        ++begin;
    while (end > begin && std::iswspace(text[end - 1]))
        --end;
    // For a text of nothing but blanks, begin has reached end and the result is empty.
    return text.substr(begin, end - begin);
}

// Runs of backslashes become one. A leading "\\" is a UNC prefix and keeps both characters: without
// them the share would turn into a folder on the current drive.
std::wstring CollapseBackslashes(const std::wstring& text) {
    std::wstring out;
    size_t i = 0;
    if (text.size() >= 2 && text[0] == L'\\' && text[1] == L'\\') {
        out = L"\\\\";
        // Skips the whole leading run, so three or more backslashes also leave two: \\\srv\\a
        // becomes \\srv\a.
        while (i < text.size() && text[i] == L'\\')
            ++i;
    }
    for (; i < text.size(); ++i) {
        if (text[i] == L'\\' && !out.empty() && out.back() == L'\\') continue;
        out += text[i];
    }
    return out;
}

// The first match wins when a switch is repeated. The pointer refers into the list, so it is good
// only while the list lives unchanged.
const CommandLineSwitch* FindIgnoringCase(const SwitchList& list, const wchar_t* name) {
    for (const auto& sw : list)
        if (EqualsIgnoringAsciiCase(sw.name, name)) return &sw;
    return nullptr;
}

// Null both when the switch is absent and when nothing follows it, as for p in "/p /s".
const std::wstring* FirstArg(const SwitchList& list, const wchar_t* name) {
    const std::vector<std::wstring>* args = HasSwitch(list, name);
    return (args && !args->empty()) ? &args->front() : nullptr;
}

} // namespace

// An argument starting with "/" or "-" opens a new record; any other joins the record that is
// open. "setup.exe /p C:\a b /tod=1.2" gives three records: setup.exe, p with the args C:\a and b,
// and tod with the value 1.2.
SwitchList BuildSwitchList(int argc, const wchar_t* const* argv) {
    SwitchList list;
    CommandLineSwitch current;
    if (argc > 0 && argv && argv[0]) current.name = argv[0];
    for (int i = 1; argv && i < argc; ++i) {
        if (!argv[i]) continue;
        std::wstring arg = argv[i];
        if (!arg.empty() && (arg[0] == L'/' || arg[0] == L'-')) {
            list.push_back(std::move(current));
            // The moved-from record has unspecified contents, so it is replaced before it is
            // filled again.
            current = CommandLineSwitch();
            current.name = arg.substr(1);
            // Only the first "=" splits, so "/iid=a=b" has the value "a=b".
            size_t eq = current.name.find(L'=');
            if (eq != std::wstring::npos) {
                current.value = current.name.substr(eq + 1);
                current.name.erase(eq);
            }
        } else {
            current.args.push_back(std::move(arg));
        }
    }
    // The last record has no switch after it to push it. This also means that the list holds at
    // least one record, even for argc 0.
    list.push_back(std::move(current));
    return list;
}

// A switch without arguments gives a pointer to an empty vector, so callers test presence by the
// pointer and not by the contents.
const std::vector<std::wstring>* HasSwitch(const SwitchList& list, const wchar_t* name) {
    const CommandLineSwitch* sw = FindIgnoringCase(list, name);
    return sw ? &sw->args : nullptr;
}

std::wstring GetSwitchValue(const SwitchList& list, const wchar_t* name) {
    for (const auto& sw : list)
        if (sw.name == name) return sw.value;
    return std::wstring();
}

std::wstring NormalizeInstallPathArg(const std::wstring& arg) {
    std::wstring path = TrimWhiteSpace(arg);
    // A quoted folder ending in a backslash arrives with the closing quote made literal.
    if (!path.empty() && path.back() == L'"') {
        path.pop_back();
        // Blanks that stood before the removed quote are now at the end, hence the second trim.
        path = TrimWhiteSpace(path);
    }
    // A blank argument would otherwise become "\", the root of whatever drive is current.
    if (path.empty()) return std::wstring();
    path = platform::WithTrailingBackslash(path);
    // Never install straight into a drive root.
    if (platform::IsDriveRoot(path)) path += std::wstring(kDefaultSubfolder) + L"\\";
    return CollapseBackslashes(path);
}

std::wstring MakeDirSwitchPath(const std::wstring& arg) {
    if (arg.empty()) return std::wstring();
    std::wstring path = platform::WithTrailingBackslash(arg);
    // The search is case-sensitive and accepts the text anywhere in the path. D:\Apps gets the
    // subfolder appended; a path that already contains it gets no second one.
    if (path.find(kDefaultSubfolder) == std::wstring::npos) path += std::wstring(kDefaultSubfolder) + L"\\";
    return path;
}

// Works on its own copy of the settings, so a caller sees changes only through the returned value.
CommandLineSettings ReadCommandLine(const SwitchList& list, CommandLineSettings settings) {
    if (HasSwitch(list, L"e")) settings.m_bExtractAll = 1;
    if (HasSwitch(list, L"s")) settings.m_bSilent = 1;
    if (HasSwitch(list, L"showregpage")) settings.m_bShowRegPage = 1;
    if (HasSwitch(list, L"DontPopMsgBox")) settings.m_bDontPopMsgBox = 1;
    if (HasSwitch(list, L"StartMenuDirectory"))
        settings.m_strStartMenuDirectory = GetSwitchValue(list, L"StartMenuDirectory");
    // Not a plain flag: only the value "1" turns it on, while a bare "/Reinstall" or any other
    // value sets 0.
    if (HasSwitch(list, L"Reinstall"))
        settings.m_bReinstall = GetSwitchValue(list, L"Reinstall") == L"1" ? 1 : 0;
    // Works in reverse: the field starts as 1 and the switch clears it.
    if (HasSwitch(list, L"O")) settings.m_bStartClient = 0;
    if (const std::wstring* arg = FirstArg(list, L"p")) {
        std::wstring path = NormalizeInstallPathArg(*arg);
        if (!path.empty()) {
            NInsall::SetInstallDir(settings.m_strInstallDir, path);
            settings.m_strInstallPath = path;
        }
    }
    // An empty value counts as absent here and for the strings below, so a switch without "=value"
    // cannot wipe what the field already holds.
    std::wstring value = GetSwitchValue(list, L"iid");
    if (!value.empty()) settings.m_strIid = value;
    value = GetSwitchValue(list, L"tod");
    // Split at the first dot: "12.3.4" gives "12" and "3.4". Without a dot both fields stay as
    // they were.
    size_t dot = value.find(L'.');
    if (!value.empty() && dot != std::wstring::npos) {
        settings.m_strTod1 = value.substr(0, dot);
        settings.m_strTod2 = value.substr(dot + 1);
    }
    value = GetSwitchValue(list, L"productid");
    if (!value.empty()) settings.m_strProductId = value;
    value = GetSwitchValue(list, L"versiontypes");
    if (!value.empty()) settings.m_strVersionTypes = value;
    // "D" comes after "p" so that SetInstallDir, which keeps the first folder, lets "p" win.
    if (const std::wstring* arg = FirstArg(list, L"D")) {
        std::wstring path = MakeDirSwitchPath(*arg);
        if (!path.empty()) NInsall::SetInstallDir(settings.m_strInstallDir, path);
    }
    if (HasSwitch(list, L"showsilent")) settings.m_bSilent = 1;
    return settings;
}

// Each field must appear in both copy blocks. One missing from the first would start from the
// struct's default, and the second would then overwrite the global with it.
bool ApplyCommandLine(const SwitchList& list) {
    CommandLineSettings settings;
    settings.m_bExtractAll = g_App.m_bExtractAll;
    settings.m_bSilent = g_App.m_bSilent;
    settings.m_strInstallPath = g_App.m_strInstallPath;
    settings.m_strInstallDir = g_Install.m_strInstallDir;
    settings.m_bShowRegPage = g_Install.m_bShowRegPage;
    settings.m_bDontPopMsgBox = g_Install.m_bDontPopMsgBox;
    settings.m_strStartMenuDirectory = g_Install.m_strStartMenuDirectory;
    settings.m_bReinstall = g_Install.m_bReinstall;
    settings.m_bStartClient = g_Install.m_bStartClient;
    settings.m_strIid = g_Install.m_strIid;
    settings.m_strTod1 = g_Install.m_strTod1;
    settings.m_strTod2 = g_Install.m_strTod2;
    settings.m_strProductId = g_Install.m_strProductId;
    settings.m_strVersionTypes = g_Install.m_strVersionTypes;

    settings = ReadCommandLine(list, std::move(settings));

    g_App.m_bExtractAll = settings.m_bExtractAll;
    g_App.m_bSilent = settings.m_bSilent;
    g_App.m_strInstallPath = std::move(settings.m_strInstallPath);
    g_Install.m_strInstallDir = std::move(settings.m_strInstallDir);
    g_Install.m_bShowRegPage = settings.m_bShowRegPage;
    g_Install.m_bDontPopMsgBox = settings.m_bDontPopMsgBox;
    g_Install.m_strStartMenuDirectory = std::move(settings.m_strStartMenuDirectory);
    g_Install.m_bReinstall = settings.m_bReinstall;
    g_Install.m_bStartClient = settings.m_bStartClient;
    g_Install.m_strIid = std::move(settings.m_strIid);
    g_Install.m_strTod1 = std::move(settings.m_strTod1);
    g_Install.m_strTod2 = std::move(settings.m_strTod2);
    g_Install.m_strProductId = std::move(settings.m_strProductId);
    g_Install.m_strVersionTypes = std::move(settings.m_strVersionTypes);
    return true;
}

SwitchList CurrentSwitchList() {
    if (__wargv) return BuildSwitchList(__argc, __wargv);
    // A narrow entry point leaves the C runtime's wide vector unset: split the same command line
    // with the system's splitter instead.
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    // The list is then entirely empty, without even the installer's own record; lookups in it find
    // nothing.
    if (!argv) return SwitchList();
    // The records hold their own copies of the strings, so the system's array can be freed before
    // the list is returned.
    SwitchList list = BuildSwitchList(argc, argv);
    ::LocalFree(argv);
    return list;
}

bool ParseCommandLine() {
    return ApplyCommandLine(CurrentSwitchList());
}

// Leaves code untouched on failure. Signs, blanks and empty text are refused; leading zeros are
// accepted, so "007" gives 7.
bool ParseExitCode(const std::wstring& text, DWORD& code) {
    if (text.empty()) return false;
    unsigned long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + static_cast<unsigned>(c - L'0');
        // Checked at every digit, so that no length of input can overflow the sum.
        if (value > 0x7FFFFFFF) return false;
    }
    code = static_cast<DWORD>(value);
    return true;
}

StartupOptions ReadStartupOptions(const SwitchList& list) {
    StartupOptions options;
    options.quiet =
        HasSwitch(list, L"s") || HasSwitch(list, L"showsilent") || HasSwitch(list, L"DontPopMsgBox");
    // Looks up the record itself because GetSwitchValue would miss a name spelled in another case.
    if (const CommandLineSwitch* log = FindIgnoringCase(list, L"Log")) {
        options.logGiven = true;
        options.logPath = log->value;
        // The "=" form wins; a following argument is used only when the value is empty.
        if (options.logPath.empty() && !log->args.empty()) options.logPath = log->args.front();
    }
    if (const CommandLineSwitch* restart = FindIgnoringCase(list, L"RestartExitCode")) {
        options.restartCodeGiven = true;
        options.restartCodeText = restart->value;
        // Only the "=" form counts: "/RestartExitCode 5" leaves the value empty, which
        // ParseExitCode rejects. Without the switch, restartCodeValid keeps its default of true.
        options.restartCodeValid = ParseExitCode(restart->value, options.restartExitCode);
    }
    return options;
}
