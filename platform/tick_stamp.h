#pragma once
// Names of temporary folders and of files set aside carry the tick count, so that one run's names
// differ from the last run's.
#include <string>

namespace platform {

// The tick count in lower-case hexadecimal, without leading zeros.
std::wstring TickStamp();

} // namespace platform
