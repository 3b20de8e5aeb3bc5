#pragma once
// The XML parser recurses once per nested element and has no limit of its own: a document nested
// deeply enough exhausts the stack. Documents are measured before they are parsed.
#include <cstddef>

// Deeper than any document of ours; far from what the parser's recursion can take.
const int kMaxXmlNesting = 256;

// False when the elements of text may nest deeper than maxDepth. The measure never counts less
// than the parser could reach: markup inside comments, sections and quoted values counts as
// opening elements, and a closing tag counts only outside them.
bool XmlNestingWithin(const char* text, size_t length, int maxDepth = kMaxXmlNesting);
