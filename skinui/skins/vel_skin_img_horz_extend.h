#pragma once
// "imghorzex": left cap, stretched middle column, right cap; the state picks the sub-image.
#include "skinui/skins/vel_image_skin.h"

class CVelSkinImgHorzExtend : public CVelSkinBase {
public:
    const char* GetObjectClass() const override { return "imghorzex"; }
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    void Draw(HDC hdc, const RECT& rect, int state) override;
    SIZE GetSkinSize() const override { return SIZE{0, m_image.GetBitmapSize().cy}; }
    bool IgnoreState() const override { return m_image.IgnoreState(); }

    CVelImageSkin m_image;
    int m_nLeft = 0;
};
