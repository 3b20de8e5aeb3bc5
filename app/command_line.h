#pragma once
// The installer's command line: switches with "/" or "-", optional "=value", and the arguments that
// follow each switch. Presence is tested ignoring case, values are looked up case-sensitively.
#include <string>
#include <vector>

struct CommandLineSwitch {
    std::wstring name;
    std::wstring value;
    std::vector<std::wstring> args;
};

using SwitchList = std::vector<CommandLineSwitch>;

SwitchList BuildSwitchList(int argc, const wchar_t* const* argv);
// The args of the first switch named `name` ignoring case, or null when absent.
const std::vector<std::wstring>* HasSwitch(const SwitchList& list, const wchar_t* name);
std::wstring GetSwitchValue(const SwitchList& list, const wchar_t* name);

// Fills g_App and g_Install from a switch list; always true.
bool ApplyCommandLine(const SwitchList& list);
// Reads the C runtime's wide argument vector and applies it.
bool ParseCommandLine();
// The normalisation of the "p" switch's folder.
std::wstring NormalizeInstallPathArg(const std::wstring& arg);
