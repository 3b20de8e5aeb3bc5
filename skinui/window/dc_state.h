#pragma once
// Prepares a DC for painting one element (its content rectangle, background mode, colours and
// font from the element and its style) and restores exactly what it changed. Containers keep one
// around their children, so that the container's font and colours become the children's defaults.
#include <windows.h>

#include "platform/unique_handle.h"

class CVelWindow;

class DcState {
public:
    DcState(const CVelWindow& window, HDC dc);
    ~DcState() { Restore(); }
    DcState(const DcState&) = delete;
    DcState& operator=(const DcState&) = delete;

    // The element's rect shrunk by the style's x- and y-margins.
    const RECT& ContentRect() const { return m_content; }
    void Restore();

private:
    HDC m_dc;
    RECT m_content = {};
    bool m_bkModeSet = false;
    int m_oldBkMode = 0;
    bool m_bkColorSet = false;
    COLORREF m_oldBkColor = 0;
    bool m_textColorSet = false;
    COLORREF m_oldTextColor = 0;
    platform::SelectObjectScope m_font;
};
