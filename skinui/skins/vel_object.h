#pragma once
// The root of skins, styles and window objects: a class name and attributes applied from an XML
// element. Names and values are the document's UTF-8 bytes.
#include <windows.h>

class TiXmlElement;

class CVelObject {
public:
    virtual ~CVelObject() = default;
    // Exact, case-sensitive comparison with the element name.
    virtual bool IsClass(const char* name) const;
    virtual const char* GetObjectClass() const = 0;
    // Applies every attribute in document order through SetAttribute; results are ignored.
    virtual bool Load(const TiXmlElement* element);
    // S_OK or S_FALSE when handled; E_FAIL for an unknown attribute or keyword (nothing changes).
    virtual HRESULT SetAttribute(const char* name, const char* value, bool loading);
};

// Attribute name comparison shared by every SetAttribute.
bool VelNameIs(const char* name, const char* expected);
