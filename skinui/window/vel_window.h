#pragma once
// A light-weight window object (element): a rectangle in the client area of the one real window
// that hosts the tree, a state, a style class and a message map of its own. Elements never own a
// real window; the host places, measures, paints and informs them with real message numbers
// through ProcessMessage.
#include <windows.h>

#include <string>

#include "skinui/skins/vel_object.h"
#include "skinui/skins/vel_skin_base.h" // the VelState bits
#include "skinui/window/vel_pos.h"

class VelStyle;

// What an element is to the keyboard and to assistive technology. The focusable roles take the
// keyboard focus; the others are only read out.
enum class VelRole {
    None,        // layout only: neither focused nor read out
    Text,        // a static text
    Graphic,     // a picture
    PushButton,  // Space and Enter press it
    CheckButton, // Space toggles it
    RadioButton, // Space selects it
    Link,        // Enter follows it
    PageTabList, // Left and Right switch its pages
    ProgressBar, // read out with its value
};

inline bool IsFocusableRole(VelRole role) {
    return role == VelRole::PushButton || role == VelRole::CheckButton || role == VelRole::RadioButton ||
           role == VelRole::Link || role == VelRole::PageTabList;
}

// Identifies an element process-wide; never 0, never reused.
using ElementHandle = unsigned int;

// Width mode, height mode and float bits of an element; at most one width and one height bit.
enum VelLayoutFlag : unsigned {
    WidthFixed = 0x001,
    WidthAuto = 0x002,
    WidthFull = 0x004,
    HeightFixed = 0x010,
    HeightAuto = 0x020,
    HeightFull = 0x040,
    NotFloat = 0x100,
    Float = 0x200,
};

// "valign" and "align" words.
enum VelAlign : unsigned {
    VelVAlignTop = 0,
    VelVAlignMiddle = 0x1000,
    VelVAlignBottom = 0x2000,
    VelAlignLeft = 0,
    VelAlignCenter = 0x4000,
    VelAlignRight = 0x8000,
};

class CVelWindow : public CVelObject {
public:
    CVelWindow();           // registers the element
    ~CVelWindow() override; // unregisters it: later lookups of the handle answer null
    CVelWindow(const CVelWindow&) = delete;
    CVelWindow& operator=(const CVelWindow&) = delete;

    // --- virtual operations, in slot order ---
    bool IsClass(const char* name) const override = 0;
    const char* GetObjectClass() const override = 0;
    // Text with "%str" markers resolved, attributes, "show", and the size modes when there is no
    // usable "pos". False (nothing changed) for a missing element.
    bool Load(const TiXmlElement* element) override;
    // The attributes every element understands; E_FAIL for the others, which controls then try.
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    virtual void OnSetCursor();
    virtual void SetContainer(HWND container) { m_hContainer = container; }
    // The element's handle when the point is inside its rectangle (PtInRect), else 0.
    virtual ElementHandle HitTest(POINT point);
    // Whether a hover or pushed change alters the element's look (the host repaints only then).
    virtual bool NeedRedrawWhenStateChange();
    virtual bool IsContainer() const { return false; }
    // Background and content when the rectangle meets the region (null region: always). False when
    // nothing was drawn.
    virtual bool RedrawRegion(HDC dc, HRGN region);
    // Sets m_nMsgHandled for the messages it handles; answers TRUE for every message and leaves
    // result unchanged for the ones it does not handle.
    virtual BOOL ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual VelRole Role() const { return VelRole::None; }
    // Whether a press on the element acts on the element (a button, a link, a check box, a tab
    // strip): in a header, a press anywhere else drags the window.
    virtual bool IsPressable() const { return false; }
    // Shows or hides the real child windows the element stands for or holds; `show` already says
    // whether the element and everything above it are visible.
    virtual void SetRealWindowsShown(bool /*show*/) {}

    // --- operations ---
    // How the host and the containers talk to elements: result preset to 0.
    LRESULT SendElementMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // False when the element or an ancestor is hidden.
    bool IsVisibleDeep() const;
    // True when the element or an ancestor is disabled.
    bool IsDisabledDeep() const;
    // Asks the container window to repaint a rectangle (only when visible and the container lives).
    void NotifyInvalidateRect(const RECT& rect);
    // Replaces the text; an automatically sized element without a four-item "pos" is measured again.
    void SetInnerText(const std::wstring& text);
    // The parent element through the registry; null for a root or a parent that no longer exists.
    CVelWindow* Parent() const;
    const VelStyle& Style() const;

    // --- default behaviours the controls build on ---
    // WM_WINDOWPOSCHANGED: moves to (x, y), asks the size bounded by (cx, cy), applies the modes.
    void PlaceAt(const WINDOWPOS& pos);
    // WM_NCCALCSIZE: size from a four-item "pos", else the measured text plus the style margins.
    void CalcSize(bool bounded, SIZE& size);
    // WM_PAINT: the text in the content rectangle, with textFormat or the style's text mode.
    void DrawContent(HDC dc);
    // The style's skin with the whole state word, else the background colour (hover colour wins).
    void DrawBackground(HDC dc);
    // The font that measuring uses: own, style's, ancestors', hover fonts; GetFont(0) at last.
    HFONT MeasureFont() const;
    // WM_NOTIFY NotifyElementEvent (event 3 mouse move, 4 mouse leave) to the container window.
    void NotifyElementEvent(UINT event);

    // --- fields ---
    ElementHandle m_handle = 0;
    ElementHandle m_parent = 0;
    HWND m_hContainer = nullptr;
    UINT m_uId = 0;
    RECT m_rect = {};
    UINT m_uLayoutFlags = 0;
    std::wstring m_strText;
    int m_nFixedWidth = 0;
    int m_nFixedHeight = 0;
    UINT m_uState = 0;
    UINT m_uValign = 0;
    UINT m_uAlign = 0;
    std::wstring m_strHref;
    int m_nTransparent = 0;
    std::wstring m_strTip;
    std::wstring m_strAccName; // "accname": what a screen reader calls the element (pictures need it)
    std::string m_strClassName;
    COLORREF m_crBg = CLR_INVALID;
    COLORREF m_crText = CLR_INVALID;
    HFONT m_hFont = nullptr; // borrowed from the font pool
    UINT m_uTextFormat = 0;
    PosSpec m_pos;
    int m_nMsgHandled = 0;
    UINT m_uNotify = 0;
};
