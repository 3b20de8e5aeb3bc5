/*
 * Builds the window objects for a layout document. CreateChildren empties a container, walks a run
 * of sibling elements, asks ElementFactory for an object per element name and hands each loaded
 * object to the container, which owns it from then on. A nested container comes back here from its
 * own Load, so one call builds a whole subtree.
 */
#include "skinui/layout/vel_element_factory.h"

#include <tinyxml.h>

#include "skinui/controls/vel_button.h"
#include "skinui/controls/vel_check_box.h"
#include "skinui/controls/vel_dialog_button.h"
#include "skinui/controls/vel_icon_wnd.h"
#include "skinui/controls/vel_image_btn_wnd.h"
#include "skinui/controls/vel_image_wnd.h"
#include "skinui/controls/vel_line.h"
#include "skinui/controls/vel_link.h"
#include "skinui/controls/vel_memory_image.h"
#include "skinui/controls/vel_progress.h"
#include "skinui/controls/vel_radio_box.h"
#include "skinui/controls/vel_real_wnd.h"
#include "skinui/controls/vel_rich_text.h"
#include "skinui/controls/vel_static.h"
#include "skinui/controls/vel_tab_ctrl.h"
#include "skinui/layout/vel_dialog.h"

namespace {

// Gives each class a plain function of the same signature, so the table can hold function pointers
// and creates nothing until a name matches.
template <class T> std::unique_ptr<CVelWindow> Make() {
    return std::unique_ptr<CVelWindow>(new T());
}

struct FactoryEntry {
    const char* name;
    std::unique_ptr<CVelWindow> (*create)();
};

// Tried in this order; the first name that matches creates the object.
// clang-format off
const FactoryEntry kFactory[] = {
    {"dlg", &Make<CVelDialog>},
    {"text", &Make<CVelStatic>},
    {"button", &Make<CVelButton>},
    {"img", &Make<CVelImageWnd>},
    {"progress", &Make<CVelProgress>},
    {"imgbtn", &Make<CVelImageBtnWnd>},
    {"realwnd", &Make<CVelRealWnd>},
    {"hr", &Make<CVelLine>},
    {"check", &Make<CVelCheckBox>},
    {"icon", &Make<CVelIconWnd>},
    {"tabctrl", &Make<CVelTabCtrl>},
    {"radio", &Make<CVelRadioBox>},
    {"richtext", &Make<CVelRichText>},
    {"link", &Make<CVelLink>},
    {"memimage", &Make<CVelMemoryImage>},
    {"dlgbtn", &Make<CVelDialogButton>},
};
// clang-format on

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
        // Parent and container window go in before Load: a nested container's Load runs
        // CreateChildren again, which copies both values from that container into its children.
        // Set afterwards, they would reach the subtree too late.
        child->m_parent = container->m_handle;
        child->SetContainer(container->m_hContainer);
        child->Load(element);
        container->AppendChild(std::move(child));
    }
}
