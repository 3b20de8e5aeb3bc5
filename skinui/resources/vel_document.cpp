#include "skinui/resources/vel_document.h"

bool ParseVelDocument(const VelResourceData& text, TiXmlDocument& document) {
    document.Clear();
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error();
}
