#pragma once
// Where the product was installed before, and where it goes by default.
#include <windows.h>

#include <string>

// A REG_SZ value of the installed product's key, HKLM\SOFTWARE\Tovra; empty when the key or the
// value is missing, of another type or longer than maxBytes (0: any length).
std::wstring ReadProductValue(const wchar_t* name, DWORD maxBytes);

// "InstallRoot" of the product's key: the product folder of the installed copy; empty when there
// is none.
std::wstring ReadInstallRoot();

// The Program Files folder followed by "Norvane\Tovra"; empty when that folder is unknown.
std::wstring GetDefaultInstallPath();
