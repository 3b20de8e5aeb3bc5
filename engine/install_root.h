#pragma once
// Where the product was installed before, and where it goes by default.
#include <string>

// "InstallRoot" of HKLM\SOFTWARE\Tovra (a REG_SZ value only): the product folder of the installed
// copy; empty when there is none.
std::wstring ReadInstallRoot();

// The Program Files folder followed by "Norvane\Tovra"; empty when that folder is unknown.
std::wstring GetDefaultInstallPath();
