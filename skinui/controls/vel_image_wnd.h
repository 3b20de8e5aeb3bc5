#pragma once
// "img": a skin drawn over the element's rectangle, the whole image or one sub-image; its size
// follows the skin's natural size where the skin has one.
#include <string>

#include "skinui/window/vel_window.h"

class CVelImageWnd : public CVelWindow {
public:
    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return "img"; }
    VelRole Role() const override { return VelRole::Graphic; }
    // Adds "skin" and "sub".
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    BOOL ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    int m_nSub = -1; // -1: the whole image
    std::string m_strSkinName;

protected:
    // The sub-image that WM_PAINT draws.
    virtual int PaintIndex() const { return m_nSub; }
};
