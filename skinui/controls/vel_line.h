#pragma once
// "hr": one line from the rectangle's left-top to its right-bottom corner; equal top and bottom
// make a horizontal rule.
#include "skinui/window/vel_window.h"

class CVelLine : public CVelWindow {
public:
    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return "hr"; }
    // Adds "size" (pen width) and "style" (the GDI pen style words).
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    // A rule's rectangle is empty, so a region that starts on its row does not meet it although
    // the pen paints there: the test uses the pen's extent.
    bool RedrawRegion(HDC dc, HRGN region) override;
    BOOL ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    int m_nPenStyle = PS_SOLID;
    int m_nPenWidth = 1;
};
