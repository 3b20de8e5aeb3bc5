#pragma once
// Documents nested to a chosen depth, for the tests of the loaders' nesting limits.
#include <string>

namespace testsupport {

// `open` repeated depth times, then `close` repeated depth times.
inline std::string Nested(const std::string& open, const std::string& close, size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += open;
    for (size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}

} // namespace testsupport
