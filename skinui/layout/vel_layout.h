#pragma once
// A layout document loaded into the three root containers (header, body, footer) with the
// properties of its "layer" element. The dialog view hosts one; the preview tool uses one to
// place and paint a layout without a real window.
#include <windows.h>

#include <string>

#include "skinui/draw/vel_scale.h"
#include "skinui/layout/vel_dialog.h"

// What the "layer" element says about the real window.
struct VelLayerProperties {
    std::wstring title;
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
    DWORD style = 0x80090000;   // WS_POPUP | WS_SYSMENU | WS_MAXIMIZEBOX
    DWORD exStyle = 0x00010000; // WS_EX_CONTROLPARENT
    bool holdSize = false;
    bool resize = false;
    bool canMove = true;
    std::string frameSkin;
    bool hasHeader = false;
    bool hasBody = false;
    bool hasFooter = false;
    bool loaded = false;

    // The sizes above are written for 96 DPI; these are the window's pixels at the current DPI.
    int Width() const { return VelScale(width); }
    int Height() const { return VelScale(height); }
    int MinWidth() const { return VelScale(minWidth); }
    int MinHeight() const { return VelScale(minHeight); }
};

class VelLayout {
public:
    VelLayout();
    virtual ~VelLayout(); // the roots' children are destroyed with them
    VelLayout(const VelLayout&) = delete;
    VelLayout& operator=(const VelLayout&) = delete;

    // The "xml" resource with that id through the resource manager; false (nothing changed) when
    // there is none.
    bool LoadLayout(UINT resourceId);
    // Replaces the whole tree. False for an XML error or a root other than "layer"; the roots have
    // then lost their children.
    bool ParseLayout(const char* text);

    // The real window that hosts the tree (null without one).
    void SetContainer(HWND container);
    // Header at the top with its height, footer at the bottom with its height, body in between.
    void RepositionItems(const RECT& client);
    // The frame skin over the client rectangle, then the roots that meet the region (null: all),
    // with the base font and a transparent background mode, clipped to the region.
    void PaintTree(HDC dc, HRGN region, const RECT& client);
    // Header, then body, then footer; 0 when the point is outside all three.
    ElementHandle HitTest(POINT point);
    // Header's FindChildByCmdID, then body's, then footer's.
    CVelWindow* FindItem(UINT id);

    CVelDialog& Header() { return m_header; }
    CVelDialog& Body() { return m_body; }
    CVelDialog& Footer() { return m_footer; }
    const VelLayerProperties& Layer() const { return m_layer; }

protected:
    // A document that cannot be used: the host repaints everything with what it has.
    virtual void OnLayoutInvalid() {}
    // A document was loaded: a host with a window lays out the roots and forgets hover and press.
    virtual void OnLayoutLoaded() {}

    CVelDialog m_header;
    CVelDialog m_body;
    CVelDialog m_footer;
    VelLayerProperties m_layer;
};
