#pragma once
// "imglst": a bitmap or a strip of sub-images, drawn at its own size or stretched to a fixed size.
#include "skinui/skins/vel_image.h"
#include "skinui/skins/vel_skin_base.h"

class CVelImageSkin : public CVelSkinBase, public CVelImage {
public:
    const char* GetObjectClass() const override { return "imglst"; }
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    void Draw(HDC hdc, const RECT& rect, int index) override;
    SIZE GetSkinSize() const override;
    bool IgnoreState() const override { return m_nSubWidth == 0; }

    int m_nStretchWidth = 0;
    int m_nStretchHeight = 0;
};
