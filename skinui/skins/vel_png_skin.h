#pragma once
// "png" and "jpg": a GDI+ image from the pools, drawn at its own size scaled by VelScale; with a
// sub-image width the index picks one sub-image of a horizontal strip. From 144 DPI on, the resource
// folder's double-size picture ("2x\<id>.png") is drawn when there is one; otherwise, at any DPI
// but 96, the picture is stretched with high-quality bicubic interpolation.
#include <windows.h>
#include <gdiplus.h>

#include "skinui/skins/vel_skin_base.h"

class CVelPngSkin : public CVelSkinBase {
public:
    const char* GetObjectClass() const override { return "png"; }
    bool Load(const TiXmlElement* element) override;
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    void Draw(HDC hdc, const RECT& rect, int index) override;
    SIZE GetSkinSize() const override;
    bool IgnoreState() const override { return m_nSubWidth == 0; }

    Gdiplus::Image* m_pImage = nullptr; // borrowed from the pool
    int m_nImageId = 0;
    int m_nSubWidth = 0;

protected:
    virtual Gdiplus::Image* FetchImage(UINT id);
    virtual Gdiplus::Image* FetchDoubleSizeImage(UINT id);
};

class CVelJpgSkin : public CVelPngSkin {
public:
    const char* GetObjectClass() const override { return "jpg"; }

protected:
    Gdiplus::Image* FetchImage(UINT id) override;
    Gdiplus::Image* FetchDoubleSizeImage(UINT id) override;
};
