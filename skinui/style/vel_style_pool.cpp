/*
 * Fills the style pool from the style documents and answers lookups by class name. Reset puts the
 * default style under the empty name, and Get relies on finding it there.
 */
#include "skinui/style/vel_style_pool.h"

#include <tinyxml.h>

#include <cstring>
#include <vector>

#include "skinui/resources/vel_document.h"
#include "skinui/resources/vel_resource_manager.h"

namespace {
const UINT kStyleDocumentId = 101;
}

VelStylePool& VelStylePool::Instance() {
    static VelStylePool pool;
    return pool;
}

void VelStylePool::Reset() {
    m_styles.clear();
    m_styles.emplace(std::string(), VelStyle());
}

const VelStyle& VelStylePool::Get(const std::string& name) const {
    auto found = m_styles.find(name);
    // Dereferencing the result is valid because the constructor and Reset both leave an entry
    // under the empty name.
    if (found == m_styles.end()) found = m_styles.find(std::string());
    return found->second;
}

bool LoadStyleDocuments() {
    VelStylePool& pool = VelStylePool::Instance();
    pool.Reset();
    return ForEachVelDocumentRoot(kStyleDocumentId, "style", [&pool](const TiXmlElement& root) {
        for (const TiXmlElement* e = root.FirstChildElement("class"); e; e = e->NextSiblingElement("class")) {
            const char* name = e->Attribute("name");
            // The empty name is already taken after Reset, so a class with name="" cannot replace
            // the default style.
            if (!name || pool.Contains(name)) continue;
            pool.Add(name).Load(e);
        }
    });
}

const VelStyle& GetStyle(const char* name) {
    return VelStylePool::Instance().Get(name ? name : "");
}
