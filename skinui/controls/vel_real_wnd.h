#pragma once
// "realwnd": keeps an existing real child window of the container (the one whose control id is the
// element's "id") on the element's rectangle and in step with its visibility. The element never
// paints and never destroys that window.
#include "skinui/window/vel_window.h"

class CVelRealWnd : public CVelWindow {
public:
    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return "realwnd"; }
    // The real window paints itself: element states never call for a repaint.
    bool NeedRedrawWhenStateChange() override { return false; }
    BOOL ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // The container's child with the element's id; null when there is none.
    HWND RealWindow() const;
    void SetRealWindowsShown(bool show) override;

private:
    void OnPlaced(const WINDOWPOS& pos);
    void OnShow(bool show);
};
