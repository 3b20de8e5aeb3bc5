/*
 * Prints the 32-bit tick count as hex, at most eight digits.
 */
#include "platform/tick_stamp.h"

#include <windows.h>

#include <cwchar>

namespace platform {

std::wstring TickStamp() {
    wchar_t stamp[16] = {};
    swprintf(stamp, 16, L"%lx", static_cast<unsigned long>(::GetTickCount()));
    return stamp;
}

} // namespace platform
