/*
 * Paints a radio button with its text and, on a click, makes it the checked one of its group. Load
 * registers the element in VelWindowRegistry under m_strGroup, Select walks the members registered
 * there, and the destructor takes it out again. m_bInGroup tells whether it is registered; while
 * it is, m_strGroup must be the registered name, so a group change has to go through SetAttribute.
 */
#include "skinui/controls/vel_radio_box.h"

#include "platform/unique_handle.h"
#include "skinui/draw/value_parsers.h"
#include "skinui/window/vel_window_registry.h"
#include "skinui/draw/vel_scale.h"

namespace {
const int kBoxSize = 12;
const int kTextOffset = 14;
const int kThemePartRadio = 2;
} // namespace

CVelRadioBox::~CVelRadioBox() {
    if (m_bInGroup) VelWindowRegistry::Instance().RemoveFromGroup(m_strGroup, this);
}

bool CVelRadioBox::Load(const TiXmlElement* element) {
    if (!CVelWindow::Load(element)) return false;
    // Joins only after the base load succeeded, and only once: a repeated Load finds the flag set
    // and adds no second entry.
    if (!m_bInGroup) {
        VelWindowRegistry::Instance().AddToGroup(m_strGroup, this);
        m_bInGroup = true;
    }
    return true;
}

HRESULT CVelRadioBox::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelWindow::SetAttribute(name, value, loading);
    if (hr != E_FAIL) return hr;
    if (VelNameIs(name, "check")) {
        m_nCheckAttr = ParseDecimal(value);
        return S_FALSE;
    }
    if (VelNameIs(name, "group")) {
        const std::string group = value ? value : "";
        // The registry must never keep a member under a name it no longer has: the destructor
        // leaves the group by the current name.
        if (m_bInGroup && group != m_strGroup) {
            VelWindowRegistry& registry = VelWindowRegistry::Instance();
            // Removal needs the old name, so m_strGroup is overwritten only after the move. Before
            // Load there is nothing to move and just the name is stored.
            registry.RemoveFromGroup(m_strGroup, this);
            registry.AddToGroup(group, this);
        }
        m_strGroup = group;
        return S_FALSE;
    }
    return E_FAIL;
}

void CVelRadioBox::Select() {
    VelWindowRegistry& registry = VelWindowRegistry::Instance();
    // Held until Select returns, so over the whole walk and its NotifyInvalidateRect calls.
    platform::CriticalSectionLock lock(*registry.LockObject());
    m_uState |= VelStateChecked;
    for (CVelWindow* member : registry.GroupMembers(m_strGroup)) {
        // Members that are already clear are skipped and cause no repaint.
        if (member == this || !(member->m_uState & VelStateChecked)) continue;
        member->m_uState &= ~VelStateChecked;
        member->NotifyInvalidateRect(member->m_rect);
    }
}

BOOL CVelRadioBox::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_PAINT: {
        m_nMsgHandled = 1;
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT box;
        box.left = m_rect.left;
        // Centred in the height: unscaled, a 30 pixel element puts the 12 pixel box 9 below its
        // top, and an 8 pixel one puts it 2 above.
        box.top = m_rect.top + ((m_rect.bottom - m_rect.top) - VelScale(kBoxSize)) / 2;
        box.right = box.left + VelScale(kBoxSize);
        box.bottom = box.top + VelScale(kBoxSize);
        m_theme.DrawBox(*this, dc, box, kThemePartRadio, DFCS_BUTTONRADIO);
        DrawTextBesideBox(*this, dc, VelScale(kTextOffset));
        result = 0;
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        m_nMsgHandled = 1;
        // Takes the same text offset as WM_PAINT; change both together, or the measured width no
        // longer fits what is drawn.
        MeasureBesideBox(*this, wParam != 0, *reinterpret_cast<SIZE*>(lParam), VelScale(kTextOffset),
                         VelScale(kBoxSize));
        result = 0;
        return TRUE;
    }
    case WM_LBUTTONUP:
        m_nMsgHandled = 1;
        Select();
        result = 0;
        return TRUE;
    default:
        return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    }
}
