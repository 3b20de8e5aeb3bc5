/*
 * Loads as its base does, then forces m_nOnlyDrawChild to 1.
 */
#include "skinui/controls/vel_dialog_button.h"

bool CVelDialogButton::Load(const TiXmlElement* element) {
    const bool loaded = CVelDialog::Load(element);
    m_nOnlyDrawChild = 1;
    return loaded;
}
