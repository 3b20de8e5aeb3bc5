#pragma once
// How every skinned-UI document is parsed: UTF-8 declared, a leading byte-order mark skipped.
#include <tinyxml.h>

#include "skinui/resources/vel_resource_manager.h"

// True when the text parsed without error.
bool ParseVelDocument(const VelResourceData& text, TiXmlDocument& document);
