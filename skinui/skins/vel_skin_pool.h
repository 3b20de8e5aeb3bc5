#pragma once
// The skins of the skins document (resource "xml" 100), by name. Lookups hand out borrowed
// pointers that stay valid until the next LoadSkinDocuments.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "skinui/skins/vel_skin_base.h"

class VelSkinPool {
public:
    static VelSkinPool& Instance();

    void Clear() { m_skins.clear(); }
    // False (and the skin is destroyed) when the name is taken: the first definition wins.
    bool Insert(const std::string& name, std::unique_ptr<CVelSkinBase> skin);
    CVelSkinBase* Find(const std::string& name) const;
    std::vector<std::string> Names() const; // in name order

private:
    std::map<std::string, std::unique_ptr<CVelSkinBase>> m_skins;
};

// A new skin for an element name ("imglst", "imgframe", "button", "imghorzex", "gradation", "png",
// "jpg"), or null.
std::unique_ptr<CVelSkinBase> CreateSkin(const char* elementName);

// Empties the pool and loads every skins document, folder first. True when one of them parsed.
bool LoadSkinDocuments();

CVelSkinBase* GetSkin(const char* name);
