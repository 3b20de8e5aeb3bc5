#pragma once
// "imgframe": a nine-part bitmap frame whose edges stretch; the part mask chooses which edges and
// corners are drawn, and an optional colour fills the inside.
#include "skinui/skins/vel_image_skin.h"

enum VelFramePart {
    VelFrameTop = 0x01,
    VelFrameMiddle = 0x02,
    VelFrameBottom = 0x04,
    VelFrameLeft = 0x08,
    VelFrameRight = 0x20,
    VelFrameAll = 0x2F,
};

class CVelSkinImgFrame : public CVelSkinBase {
public:
    const char* GetObjectClass() const override { return "imgframe"; }
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    void Draw(HDC hdc, const RECT& rect, int state) override;
    SIZE GetSkinSize() const override { return SIZE{0, 0}; }
    bool IgnoreState() const override { return m_image.IgnoreState(); }

    CVelImageSkin m_image;
    int m_nLeft = 0;
    int m_nTop = 0;
    COLORREF m_crCenter = CLR_INVALID;
    int m_nPart = VelFrameAll;
};
