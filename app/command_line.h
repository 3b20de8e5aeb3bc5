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

// The first record stands for the installer itself (argv[0]) and collects the arguments that come
// before the first switch.
using SwitchList = std::vector<CommandLineSwitch>;

SwitchList BuildSwitchList(int argc, const wchar_t* const* argv);
// The args of the first switch named `name` ignoring case, or null when absent.
const std::vector<std::wstring>* HasSwitch(const SwitchList& list, const wchar_t* name);
// The value of the first switch named exactly `name`, or an empty text.
std::wstring GetSwitchValue(const SwitchList& list, const wchar_t* name);

// Fills g_App and g_Install from a switch list; always true.
bool ApplyCommandLine(const SwitchList& list);
// Reads the C runtime's wide argument vector and applies it; always true.
bool ParseCommandLine();
// The folder given after "p", made into an install folder; empty when nothing usable is left.
std::wstring NormalizeInstallPathArg(const std::wstring& arg);
// The folder given after "D", with the product's default subfolder; empty for an empty argument.
std::wstring MakeDirSwitchPath(const std::wstring& arg);
