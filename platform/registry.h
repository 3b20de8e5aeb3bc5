#pragma once
// Reading string values of the registry. The data of a string value is handed back as stored, which
// need not end with a NUL: the text is what precedes the first NUL, or all of the data.
#include <windows.h>

#include <string>

namespace platform {

// The value types a read takes; a multi-string gives its first string.
enum class RegStringTypes { Sz, SzOrExpand, SzExpandOrMulti };

// The text of a string value of `key`. maxBytes: data longer than that is not read (0: any length).
// False, and `out` untouched, when the value is missing, of another type or too long.
bool ReadRegString(HKEY key, const wchar_t* name, std::wstring& out, DWORD maxBytes = 0,
                   RegStringTypes types = RegStringTypes::Sz);

} // namespace platform
