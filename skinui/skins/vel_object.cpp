/*
 * Applies an XML element's attributes one by one through the virtual SetAttribute. The base
 * version rejects every name, so an override can call it first and then try its own names.
 */
#include "skinui/skins/vel_object.h"

#include <tinyxml.h>

#include <cstring>

bool VelNameIs(const char* name, const char* expected) {
    return name && std::strcmp(name, expected) == 0;
}

bool CVelObject::IsClass(const char* name) const {
    return VelNameIs(name, GetObjectClass());
}

bool CVelObject::Load(const TiXmlElement* element) {
    if (!element) return true;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        SetAttribute(a->Name(), a->Value(), true);
    return true;
}

HRESULT CVelObject::SetAttribute(const char*, const char*, bool) {
    return E_FAIL;
}
