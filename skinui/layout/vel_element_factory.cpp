#include "skinui/layout/vel_element_factory.h"

#include <tinyxml.h>

#include "skinui/layout/vel_dialog.h"

namespace {

template <class T> std::unique_ptr<CVelWindow> Make() {
    return std::unique_ptr<CVelWindow>(new T());
}

struct FactoryEntry {
    const char* name;
    std::unique_ptr<CVelWindow> (*create)();
};

// Tried in this order; the first name that matches creates the object.
const FactoryEntry kFactory[] = {
    {"dlg", &Make<CVelDialog>},
};

} // namespace

std::unique_ptr<CVelWindow> ElementFactory(const char* name) {
    if (!name) return nullptr;
    for (const auto& entry : kFactory)
        if (VelNameIs(name, entry.name)) return entry.create();
    return nullptr;
}

void CreateChildren(CVelContainerWnd* container, const TiXmlElement* first) {
    if (!container) return;
    container->SendElementMessage(WM_DESTROY, 0, 0);
    for (const TiXmlElement* element = first; element; element = element->NextSiblingElement()) {
        std::unique_ptr<CVelWindow> child = ElementFactory(element->Value());
        if (!child) continue;
        child->m_parent = container->m_handle;
        child->SetContainer(container->m_hContainer);
        child->Load(element);
        container->AppendChild(std::move(child));
    }
}
