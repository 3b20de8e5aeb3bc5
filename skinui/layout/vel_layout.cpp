/*
 * Loads a layout document into three root containers, then places, paints and searches them.
 * ParseLayout empties the old roots, reads the "layer" attributes into m_layer, loads each root
 * and records in the has flags which of them exist. RepositionItems, PaintTree and HitTest go by
 * those flags. RepositionItems must have run before painting or hit testing can find the roots in
 * their places, and again after the client area changes.
 */
#include "skinui/layout/vel_layout.h"

#include <tinyxml.h>

#include <cstdio>

#include "platform/string_util.h"
#include "skinui/draw/value_parsers.h"
#include "skinui/resources/vel_document.h"
#include "skinui/resources/vel_resource_manager.h"
#include "skinui/skins/vel_skin_pool.h"
#include "skinui/style/vel_font_pool.h"

namespace {

const DWORD kStartStyle = 0x80090000;   // WS_POPUP | WS_SYSMENU | WS_MAXIMIZEBOX
const DWORD kStartExStyle = 0x00010000; // WS_EX_CONTROLPARENT
// Clears WS_POPUP, WS_SYSMENU and the three bits that kChildStyle then sets. From the start style
// 0x80090000 the mask leaves 0x00010000, and a child window ends up with 0x46010000.
const DWORD kChildClearMask = 0x39F7FFFF;
const DWORD kChildStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// A missing attribute reads as 0, so every flag read through here is off unless the document turns
// it on.
int NumberAttribute(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? ParseDecimal(value) : 0;
}

std::string TextAttribute(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? value : "";
}

// Loads one root from the first child element of that name and gives it its fixed position.
bool LoadRoot(CVelDialog& root, const TiXmlElement* layer, const char* name, const char* posFormat) {
    const TiXmlElement* element = layer->FirstChildElement(name);
    if (!element || !root.Load(element)) return false;
    // A header of height 40 gets "0,0,-0,40" and a footer of height 30 gets "0,-30,-0,-0". The
    // body's format has no %d, and snprintf ignores the spare argument.
    char pos[64];
    std::snprintf(pos, sizeof(pos), posFormat, NumberAttribute(element, "height"));
    // Set after Load, so it replaces a "pos" that the element itself may carry.
    root.SetAttribute("pos", pos, true);
    return true;
}

} // namespace

VelLayout::VelLayout() = default;

// Runs while all three roots are still whole; the members themselves are destroyed after this
// body.
VelLayout::~VelLayout() {
    for (CVelDialog* root : {&m_header, &m_body, &m_footer})
        root->SendElementMessage(WM_DESTROY, 0, 0);
}

bool VelLayout::LoadLayout(UINT resourceId) {
    VelResourceData text;
    if (!LoadResourceData("xml", resourceId, text)) return false;
    return ParseLayout(text.c_str());
}

// The old children go before the new text is parsed. On failure the has flags stay off, while
// title, sizes and frame skin keep the values of the previous document.
bool VelLayout::ParseLayout(const char* text) {
    m_layer.loaded = false;
    m_layer.style = kStartStyle;
    m_layer.exStyle = kStartExStyle;
    for (CVelDialog* root : {&m_header, &m_body, &m_footer})
        root->SendElementMessage(WM_DESTROY, 0, 0);
    m_layer.hasHeader = m_layer.hasBody = m_layer.hasFooter = false;

    TiXmlDocument document;
    // A null text is parsed as an empty one, which TinyXML reports as an error, so it ends in
    // OnLayoutInvalid too.
    if (!ParseVelDocument(VelResourceData(text ? text : ""), document)) {
        OnLayoutInvalid();
        return false;
    }
    const TiXmlElement* layer = document.RootElement();
    if (!layer || !VelNameIs(layer->Value(), "layer")) {
        OnLayoutInvalid();
        return false;
    }

    m_layer.frameSkin = TextAttribute(layer, "frame");
    m_layer.title = platform::Utf8ToWide(TextAttribute(layer, "title"));
    m_layer.width = NumberAttribute(layer, "width");
    m_layer.height = NumberAttribute(layer, "height");
    m_layer.minWidth = NumberAttribute(layer, "min_width");
    m_layer.minHeight = NumberAttribute(layer, "min_height");
    // Reset here because the child branch below leaves both alone, and a previous document may
    // have set them.
    m_layer.holdSize = false;
    m_layer.resize = false;
    m_layer.canMove = true;
    if (NumberAttribute(layer, "appwin")) m_layer.exStyle |= WS_EX_APPWINDOW;
    if (NumberAttribute(layer, "child")) {
        // A child window neither sizes nor moves itself, and has no border of its own.
        m_layer.style = (m_layer.style & kChildClearMask) | kChildStyle;
    } else {
        m_layer.holdSize = NumberAttribute(layer, "holdsize") != 0;
        m_layer.resize = NumberAttribute(layer, "resize") != 0;
        m_layer.style |= m_layer.resize ? (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX) : WS_MINIMIZEBOX;
        m_layer.exStyle |= NumberAttribute(layer, "noborder") ? (WS_EX_TOPMOST | WS_EX_TOOLWINDOW)
                                                              : (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
        m_layer.canMove = NumberAttribute(layer, "nomove") == 0;
    }

    m_layer.hasHeader = LoadRoot(m_header, layer, "header", "0,0,-0,%d");
    m_layer.hasFooter = LoadRoot(m_footer, layer, "footer", "0,-%d,-0,-0");
    m_layer.hasBody = LoadRoot(m_body, layer, "body", "0,0,-0,-0");

    // Set before the hook, so that a host reading Layer() in OnLayoutLoaded sees the finished
    // state.
    m_layer.loaded = true;
    OnLayoutLoaded();
    return true;
}

// Children already loaded are reached through their root; children loaded later copy the window
// from it in CreateChildren.
void VelLayout::SetContainer(HWND container) {
    for (CVelDialog* root : {&m_header, &m_body, &m_footer})
        root->SetContainer(container);
}

// The order matters: the body takes its edges from the rectangles that the header and footer have
// just been given.
void VelLayout::RepositionItems(const RECT& client) {
    const int width = client.right - client.left;
    // Without any width the roots keep their last places.
    if (width <= 0) return;
    WINDOWPOS place = {};
    place.x = client.left;
    place.y = client.top;
    place.cx = width;
    place.cy = client.bottom - client.top;
    place.flags = SWP_SHOWWINDOW;

    if (m_layer.hasHeader)
        m_header.SendElementMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&place));
    if (m_layer.hasFooter) {
        m_footer.SendElementMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&place));
        // Measured first against the whole client area, then moved so that it ends at the bottom.
        WINDOWPOS bottom = place;
        // Keeps the measured height and shifts the footer so that its lower edge meets the
        // client's. Measured at 360 to 390 in a client area ending at 400, it gets y 370 and
        // height 30.
        bottom.y = m_footer.m_rect.top + client.bottom - m_footer.m_rect.bottom;
        bottom.cy = m_footer.m_rect.bottom - m_footer.m_rect.top;
        m_footer.SendElementMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&bottom));
    }
    if (m_layer.hasBody) {
        WINDOWPOS body = place;
        body.y = m_layer.hasHeader ? m_header.m_rect.bottom : client.top;
        // With the header ending at 40 and the footer starting at 370, the body gets y 40 and
        // height 330. A root that is not there leaves its edge to the client rectangle.
        body.cy = (m_layer.hasFooter ? m_footer.m_rect.top : client.bottom) - body.y;
        m_body.SendElementMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&body));
    }
}

void VelLayout::PaintTree(HDC dc, HRGN region, const RECT& client) {
    // Brackets the font, background mode and clip region, so the caller's DC comes back as it was.
    int saved = ::SaveDC(dc);
    ::SelectObject(dc, GetFont(0));
    ::SetBkMode(dc, TRANSPARENT);
    if (region) ::SelectClipRgn(dc, region);
    if (!m_layer.frameSkin.empty()) {
        // An unknown skin name just leaves the frame out; the roots are painted all the same.
        if (CVelSkinBase* frame = GetSkin(m_layer.frameSkin.c_str())) frame->Draw(dc, client, 0);
    }
    if (m_layer.hasHeader) m_header.RedrawRegion(dc, region);
    if (m_layer.hasBody) m_body.RedrawRegion(dc, region);
    if (m_layer.hasFooter) m_footer.RedrawRegion(dc, region);
    ::RestoreDC(dc, saved);
}

ElementHandle VelLayout::HitTest(POINT point) {
    ElementHandle hit = m_layer.hasHeader ? m_header.HitTest(point) : 0;
    if (!hit && m_layer.hasBody) hit = m_body.HitTest(point);
    if (!hit && m_layer.hasFooter) hit = m_footer.HitTest(point);
    return hit;
}

// The has flags are not needed here, since ParseLayout has emptied the roots. With duplicate ids
// the first root that knows the id wins.
CVelWindow* VelLayout::FindItem(UINT id) {
    for (CVelDialog* root : {&m_header, &m_body, &m_footer})
        if (CVelWindow* found = root->FindChildByCmdID(id)) return found;
    return nullptr;
}
