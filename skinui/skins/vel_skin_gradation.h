#pragma once
// "gradation": a two-colour gradient over the whole rectangle or its first "size" pixels, the rest
// in the end colour.
#include "skinui/skins/vel_skin_base.h"

class CVelSkinGradation : public CVelSkinBase {
public:
    const char* GetObjectClass() const override { return "gradation"; }
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    void Draw(HDC hdc, const RECT& rect, int state) override;
    SIZE GetSkinSize() const override { return SIZE{0, 0}; }
    bool IgnoreState() const override { return true; }

    COLORREF m_crFrom = CLR_INVALID;
    COLORREF m_crTo = CLR_INVALID;
    int m_bVertical = 0;
    int m_nSize = 0;
};
