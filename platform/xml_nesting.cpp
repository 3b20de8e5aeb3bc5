#include "platform/xml_nesting.h"

#include <cstring>

namespace {

bool StartsWith(const char* text, size_t length, size_t at, const char* prefix) {
    size_t n = std::strlen(prefix);
    return at + n <= length && std::memcmp(text + at, prefix, n) == 0;
}

// What the parser may take for the start of an element name.
bool IsNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 127;
}

} // namespace

bool XmlNestingWithin(const char* text, size_t length, int maxDepth) {
    if (!text) return true;
    long depth = 0, deepest = 0;
    // Every "<name" inside a region the parser may read differently counts as one more level.
    auto countOpens = [&](size_t from, size_t to) {
        for (size_t k = from; k + 1 < to; ++k)
            if (text[k] == '<' && IsNameStart(static_cast<unsigned char>(text[k + 1]))) ++depth;
        if (depth > deepest) deepest = depth;
    };
    // The end of a tag: the first '>' outside quotes (at or after the parser's own end of it).
    auto tagEnd = [&](size_t from) {
        char quote = 0;
        size_t k = from;
        for (; k < length; ++k) {
            char c = text[k];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        countOpens(from, k);
        return k;
    };
    size_t i = 0;
    while (i < length && text[i] != 0) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const char* endMark = nullptr;
        size_t skip = 0;
        if (StartsWith(text, length, i, "<!--")) {
            endMark = "-->";
            skip = 4;
        } else if (StartsWith(text, length, i, "<![CDATA[")) {
            endMark = "]]>";
            skip = 9;
        }
        if (endMark) {
            size_t end = i + skip;
            while (end < length && !StartsWith(text, length, end, endMark))
                ++end;
            countOpens(i + skip, end);
            i = end + std::strlen(endMark);
        } else if (i + 1 < length && text[i + 1] == '/') {
            size_t end = tagEnd(i + 2);
            if (depth > 0) --depth;
            i = end + 1;
        } else if (i + 1 < length && IsNameStart(static_cast<unsigned char>(text[i + 1]))) {
            size_t end = tagEnd(i + 1);
            bool empty = end < length && text[end - 1] == '/';
            if (!empty) ++depth;
            if (depth > deepest) deepest = depth;
            i = end + 1;
        } else {
            i = tagEnd(i + 1) + 1; // a declaration or something the parser does not know
        }
        if (deepest > maxDepth) return false;
    }
    return deepest <= maxDepth;
}
