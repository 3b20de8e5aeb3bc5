#pragma once
// "richtext": a paragraph with inline markup ("b", "i", "u", "c color=", "br", "a id=") that wraps
// inside its rectangle. Links ("a") are laid out on the first paint after a placement, never break
// across lines, are drawn in the link style and report a completed click to the owner.
#include <memory>
#include <string>
#include <vector>

#include "skinui/style/vel_style.h"
#include "skinui/window/vel_window.h"

class TiXmlElement;

class CVelRichText : public CVelWindow {
public:
    struct Link {
        std::wstring text;
        RECT rect;
        int id;
    };
    // Markup nested deeper than this (counted from the "richtext" element) is neither drawn nor
    // measured: a hostile document cannot exhaust the stack through the paint walk.
    static constexpr int kMaxMarkupDepth = 64;

    CVelRichText();
    ~CVelRichText() override;

    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return "richtext"; }
    VelRole Role() const override { return VelRole::Text; }
    // The base load, then a fresh link list and a deep copy of the element for the paint walk.
    bool Load(const TiXmlElement* element) override;
    // Adds "defaultfont" and "linkclass".
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    // The hand over a link, else the arrow.
    void OnSetCursor() override;
    BOOL ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    const std::vector<Link>& Links() const { return m_links; }
    // Index into Links(), -1 for none.
    int HoverLink() const { return m_nHoverLink; }
    int PressedLink() const { return m_nPressedLink; }
    // What a completed click on that link does (the keyboard's and screen readers' way to it);
    // nothing for an index out of range.
    void FollowLink(int index);

    std::unique_ptr<TiXmlElement> m_markup;
    WORD m_wDefaultFont = 0;
    VelStyle m_linkStyle;
    int m_nLaidOut = 0;

private:
    class Flow;

    void Paint(HDC dc);
    void OnMouseMove(LPARAM lParam);
    void OnMouseLeave();
    void InvalidateLink(int index);
    void NotifyLinkClick(const Link& link);

    // Links are referred to by index: the list is rebuilt after every placement, and an index of
    // the same markup names the same link again.
    int m_nHoverLink = -1;
    int m_nPressedLink = -1;
    std::vector<Link> m_links;
};
