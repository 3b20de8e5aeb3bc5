#pragma once
// How every skinned-UI document is parsed: UTF-8 declared, a leading byte-order mark skipped.
#include <tinyxml.h>

#include "skinui/resources/vel_resource_manager.h"

#include <functional>

// True when the text parsed without error.
bool ParseVelDocument(const VelResourceData& text, TiXmlDocument& document);

// Parses every source of the "xml" document with that id, folder first, and hands each root element
// named rootName to visit. True when at least one source parsed.
bool ForEachVelDocumentRoot(UINT id, const char* rootName,
                            const std::function<void(const TiXmlElement&)>& visit);
