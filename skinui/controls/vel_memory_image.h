#pragma once
// "memimage": a GDI+ image that the owner keeps alive, drawn whole and stretched over the element.
#include <windows.h>
#include <gdiplus.h>

#include "skinui/window/vel_window.h"

class CVelMemoryImage : public CVelWindow {
public:
    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return "memimage"; }
    // Adds "mempointer": the image's address in decimal, accepted only from the owner's code
    // (not loading): a document must never be able to make us read an arbitrary address.
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    BOOL ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // The typed way for code to hand over the image (null: draw nothing). Not owned.
    void SetImage(Gdiplus::Image* image) { m_pImage = image; }

    Gdiplus::Image* m_pImage = nullptr;
};
