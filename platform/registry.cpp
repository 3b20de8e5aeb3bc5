#include "platform/registry.h"

#include <vector>

namespace platform {

namespace {

bool Accepted(DWORD type, RegStringTypes types) {
    switch (types) {
    case RegStringTypes::Sz:
        return type == REG_SZ;
    case RegStringTypes::SzOrExpand:
        return type == REG_SZ || type == REG_EXPAND_SZ;
    case RegStringTypes::SzExpandOrMulti:
        return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
    }
    return false;
}

} // namespace

bool ReadRegString(HKEY key, const wchar_t* name, std::wstring& out, DWORD maxBytes, RegStringTypes types) {
    DWORD type = 0;
    DWORD capacity = maxBytes;
    if (capacity == 0 &&
        (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &capacity) != ERROR_SUCCESS ||
         !Accepted(type, types)))
        return false;
    // Room for an odd last byte, and a spare character that stays NUL. A value longer than the room
    // (also one that grew since it was measured) is not read.
    std::vector<wchar_t> buffer((capacity + 1) / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
            ERROR_SUCCESS ||
        !Accepted(type, types))
        return false;
    // A character cut in half by an odd length is not text.
    const size_t stored = size / sizeof(wchar_t);
    size_t length = 0;
    while (length < stored && buffer[length] != L'\0')
        ++length;
    out.assign(buffer.data(), length);
    return true;
}

} // namespace platform
