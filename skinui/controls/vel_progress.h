#pragma once
// "progress": a bar of value between minimum and maximum over a background, optionally with the
// percentage written over it; in marquee mode a block that moves a step on every paint.
#include <string>

#include "skinui/window/vel_window.h"

class CVelProgress : public CVelWindow {
public:
    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return "progress"; }
    VelRole Role() const override { return VelRole::ProgressBar; }
    // Where the value stands in the range, in whole per cent (0 for an empty range).
    UINT Percent() const { return static_cast<UINT>(Scaled(100)); }
    // Adds "bgskin", "posskin", "min", "max", "value", "showpercent" and "progressbar".
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    BOOL ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    int m_nMarqueeStart = 0;
    UINT m_uMinimum = 0;
    UINT m_uMaximum = 0;
    UINT m_uValue = 0;
    UINT m_uShowPercent = 0;
    int m_nFirstFrame = 1;
    int m_nIndeterminate = 0;
    RECT m_rcMarquee = {};
    std::string m_strBgSkin;
    std::string m_strPosSkin;

private:
    void Paint(HDC dc);
    // Swaps an inverted range and clamps the value into it (both stored); an empty range is left.
    void NormalizeRange();
    // extent x (value - minimum) / (maximum - minimum), truncated; 0 for an empty range.
    LONG Scaled(LONG extent) const;
    // Moves the marquee block one step and answers where it is now.
    RECT StepMarquee();
};
