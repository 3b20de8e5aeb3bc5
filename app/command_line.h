#pragma once
// The installer's command line: switches with "/" or "-", optional "=value", and the arguments that
// follow each switch. Presence is tested ignoring case, values are looked up case-sensitively.
#include <windows.h>

#include <string>
#include <vector>

struct CommandLineSwitch {
    std::wstring name;
    std::wstring value;
    std::vector<std::wstring> args;
};

// The first record stands for the installer itself (argv[0]) and collects the arguments that come
// before the first switch.
using SwitchList = std::vector<CommandLineSwitch>;

SwitchList BuildSwitchList(int argc, const wchar_t* const* argv);
// The args of the first switch named `name` ignoring case, or null when absent.
const std::vector<std::wstring>* HasSwitch(const SwitchList& list, const wchar_t* name);
// The value of the first switch named exactly `name`, or an empty text.
std::wstring GetSwitchValue(const SwitchList& list, const wchar_t* name);

// The run settings a command line can change, named after the fields of g_App and g_Install that
// hold them. Defaults are those of a fresh process; the install-information strings start empty
// here, while in the installer they hold what setup.xml put there before the command line is read.
struct CommandLineSettings {
    BOOL m_bExtractAll = 0;
    BOOL m_bSilent = 0;
    std::wstring m_strInstallPath;
    std::wstring m_strInstallDir;
    BOOL m_bShowRegPage = 0;
    BOOL m_bDontPopMsgBox = 0;
    std::wstring m_strStartMenuDirectory;
    BOOL m_bReinstall = 0;
    BOOL m_bStartClient = 1;
    std::wstring m_strIid;
    std::wstring m_strTod1, m_strTod2;
    std::wstring m_strProductId;
    std::wstring m_strVersionTypes;
};

// `settings` changed by the switches of `list`. What no switch sets keeps its value, and the install
// folder keeps one that is already there (as NInsall::SetInstallDir does).
CommandLineSettings ReadCommandLine(const SwitchList& list, CommandLineSettings settings);
// Reads the run settings from g_App and g_Install, applies the list and stores them back; always true.
bool ApplyCommandLine(const SwitchList& list);
// Reads the C runtime's wide argument vector and applies it; always true.
bool ParseCommandLine();
// The process's own switches, from the C runtime's wide argument vector.
SwitchList CurrentSwitchList();

// What the start-up needs before its checks, so that nothing it does can wait for a click nobody
// will give, and the log goes where the administrator said from its first line. The names of
// these switches are matched ignoring case, their values too: a deployment that writes /LOG= must
// not lose its log to a spelling.
struct StartupOptions {
    // "s", "showsilent" or "DontPopMsgBox": a refusal at start-up is logged, not shown.
    bool quiet = false;
    // "Log=FILE" (or "Log" followed by FILE); an empty path with logGiven means no file was named.
    bool logGiven = false;
    std::wstring logPath;
    // "RestartExitCode=N": the exit code of a successful install that left files for the restart.
    bool restartCodeGiven = false;
    bool restartCodeValid = true; // false: not a number from 0 to 2147483647; the run is refused
    DWORD restartExitCode = 0;
    std::wstring restartCodeText; // as given
};

StartupOptions ReadStartupOptions(const SwitchList& list);
// A decimal exit code from 0 to 2147483647, digits only (larger values read as error codes).
bool ParseExitCode(const std::wstring& text, DWORD& code);
// The folder given after "p", made into an install folder; empty when nothing usable is left.
std::wstring NormalizeInstallPathArg(const std::wstring& arg);
// The folder given after "D", with the product's default subfolder; empty for an empty argument.
std::wstring MakeDirSwitchPath(const std::wstring& arg);
