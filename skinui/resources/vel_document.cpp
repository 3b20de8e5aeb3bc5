/*
 * Parses document texts for the skinned UI, either one text into a caller's document or every
 * source of an id in turn, with a callback for matching roots.
 */
#include "skinui/resources/vel_document.h"

#include <cstring>
#include <vector>

#include "platform/xml_nesting.h"

bool ParseVelDocument(const VelResourceData& text, TiXmlDocument& document) {
    // Cleared first, so a refused text leaves no earlier content behind.
    document.Clear();
    // Too deep to parse safely: refused like a document with an XML error.
    if (!XmlNestingWithin(text.c_str(), text.size())) return false;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error();
}

bool ForEachVelDocumentRoot(UINT id, const char* rootName,
                            const std::function<void(const TiXmlElement&)>& visit) {
    std::vector<VelResourceData> texts;
    if (!CollectResourceData("xml", id, texts)) return false;
    bool parsed = false;
    for (const auto& text : texts) {
        TiXmlDocument document;
        if (!ParseVelDocument(text, document)) continue;
        parsed = true;
        const TiXmlElement* root = document.FirstChildElement();
        // The comparison is case-sensitive. A source with another root is not visited but still
        // counts as parsed.
        if (root && std::strcmp(root->Value(), rootName) == 0) visit(*root);
    }
    return parsed;
}
