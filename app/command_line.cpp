// Placeholder until the command-line parser lands.
#include "app/command_line.h"
SwitchList BuildSwitchList(int, const wchar_t* const*) { return SwitchList(); }
const std::vector<std::wstring>* HasSwitch(const SwitchList&, const wchar_t*) { return nullptr; }
std::wstring GetSwitchValue(const SwitchList&, const wchar_t*) { return std::wstring(); }
bool ApplyCommandLine(const SwitchList&) { return true; }
bool ParseCommandLine() { return true; }
std::wstring NormalizeInstallPathArg(const std::wstring& arg) { return arg; }
