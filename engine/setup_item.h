#pragma once
#include <string>

// One post-install item of setup.xml.
struct SetupItem {
    std::wstring path;
    std::wstring param;
    int wait = 0; // milliseconds; -1 = without limit
    int show = 0; // 0 = hidden
};
