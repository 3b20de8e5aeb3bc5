#pragma once
// An element that owns an ordered list of children (document order) and places them by their
// "pos" inside its content area. The children are destroyed with it and on WM_DESTROY.
#include <memory>
#include <vector>

#include "skinui/window/vel_window.h"

class CVelContainerWnd : public CVelWindow {
public:
    ~CVelContainerWnd() override;

    // The element's own attributes, then its children (CreateChildren).
    bool Load(const TiXmlElement* element) override;
    // Adds "onlydrawchild".
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    // Also every child.
    void SetContainer(HWND container) override;
    // Floating children first, then the others, each from the last child backwards; hidden and
    // "transparent" children are skipped; the container itself when no child answers.
    ElementHandle HitTest(POINT point) override;
    bool IsContainer() const override { return true; }
    // Every child, shown only as far as the container and the child are visible.
    void SetRealWindowsShown(bool show) override;
    // Own background, then the visible children inside the container's DcState.
    bool RedrawRegion(HDC dc, HRGN region) override;
    BOOL ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // --- container operations, in slot order ---
    // Direct children first, then depth-first through the child containers.
    virtual CVelWindow* FindChildByCmdID(UINT id);
    virtual void RepositionChildren();
    virtual void RepositionChild(CVelWindow* child);

    // Takes ownership; the caller has set the parent handle and the container and loaded it.
    void AppendChild(std::unique_ptr<CVelWindow> child);
    // WM_DESTROY to every child, then deletes them all.
    void DestroyChildren();
    const std::vector<std::unique_ptr<CVelWindow>>& Children() const { return m_children; }

    int m_nOnlyDrawChild = 0; // non-zero: hit testing always answers the container itself

protected:
    std::vector<std::unique_ptr<CVelWindow>> m_children;
};

// Shows or hides the real windows of every "realwnd" below the container, as far as the
// container and the elements between are visible.
void ShowRealWindows(CVelContainerWnd* container, bool show);
