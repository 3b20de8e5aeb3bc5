#pragma once
// The messages of an install log file, time stamp and its two blanks cut off, in order.
#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace testsupport {

inline std::vector<std::string> LogMessages(const std::wstring& path) {
    std::vector<std::string> messages;
    std::string text = ReadFileBytes(path);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        size_t blanks = line.find("  ");
        messages.push_back(blanks == std::string::npos ? line : line.substr(blanks + 2));
        pos = end + 2;
    }
    return messages;
}

} // namespace testsupport
