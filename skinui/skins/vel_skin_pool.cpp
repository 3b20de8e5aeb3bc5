/*
 * Builds the named skins from the skins documents and hands them out by name. LoadSkinDocuments
 * empties the pool, then turns the child elements of a root into skins through CreateSkin, lets
 * them read their own attributes and gives them to the pool, which owns them from then on.
 */
#include "skinui/skins/vel_skin_pool.h"

#include <tinyxml.h>

#include <cstring>

#include "skinui/resources/vel_document.h"
#include "skinui/resources/vel_resource_manager.h"
#include "skinui/skins/vel_image_skin.h"
#include "skinui/skins/vel_png_skin.h"
#include "skinui/skins/vel_skin_button.h"
#include "skinui/skins/vel_skin_gradation.h"
#include "skinui/skins/vel_skin_img_frame.h"
#include "skinui/skins/vel_skin_img_horz_extend.h"

namespace {
const UINT kSkinsDocumentId = 100;
}

VelSkinPool& VelSkinPool::Instance() {
    static VelSkinPool pool;
    return pool;
}

bool VelSkinPool::Insert(const std::string& name, std::unique_ptr<CVelSkinBase> skin) {
    return m_skins.emplace(name, std::move(skin)).second;
}

// Null for an unknown name; otherwise the pool keeps ownership and the caller must not delete the
// result.
CVelSkinBase* VelSkinPool::Find(const std::string& name) const {
    auto found = m_skins.find(name);
    return found == m_skins.end() ? nullptr : found->second.get();
}

std::vector<std::string> VelSkinPool::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : m_skins)
        names.push_back(entry.first);
    return names;
}

// The comparison is case-sensitive, so "PNG" gives null.
std::unique_ptr<CVelSkinBase> CreateSkin(const char* elementName) {
    if (!elementName) return nullptr;
    if (std::strcmp(elementName, "imglst") == 0) return std::make_unique<CVelImageSkin>();
    if (std::strcmp(elementName, "imgframe") == 0) return std::make_unique<CVelSkinImgFrame>();
    if (std::strcmp(elementName, "button") == 0) return std::make_unique<CVelSkinButton>();
    if (std::strcmp(elementName, "imghorzex") == 0) return std::make_unique<CVelSkinImgHorzExtend>();
    if (std::strcmp(elementName, "gradation") == 0) return std::make_unique<CVelSkinGradation>();
    if (std::strcmp(elementName, "png") == 0) return std::make_unique<CVelPngSkin>();
    if (std::strcmp(elementName, "jpg") == 0) return std::make_unique<CVelJpgSkin>();
    return nullptr;
}

bool LoadSkinDocuments() {
    VelSkinPool& pool = VelSkinPool::Instance();
    // Destroys the skins of an earlier load, which ends the life of pointers handed out before.
    pool.Clear();
    return ForEachVelDocumentRoot(kSkinsDocumentId, "skins", [&pool](const TiXmlElement& root) {
        for (const TiXmlElement* e = root.FirstChildElement(); e; e = e->NextSiblingElement()) {
            const char* name = e->Attribute("name");
            // An element without a name could not be looked up, so it is skipped, as is one whose
            // tag CreateSkin does not know.
            if (!name) continue;
            std::unique_ptr<CVelSkinBase> skin = CreateSkin(e->Value());
            if (!skin) continue;
            // The result of Load is not consulted: the skin enters the pool with whatever
            // attributes it took.
            skin->Load(e);
            pool.Insert(name, std::move(skin));
        }
    });
}

// CVelWindow calls this each time it needs its skin instead of keeping the pointer, so a reload
// does not leave it with a dead one.
CVelSkinBase* GetSkin(const char* name) {
    return name ? VelSkinPool::Instance().Find(name) : nullptr;
}
