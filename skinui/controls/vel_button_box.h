#pragma once
// What "check" and "radio" share: the box drawn with the visual style when uxtheme is in the
// process (classic frame control otherwise), and the text painted to the right of the box.
#include <windows.h>

#include "skinui/draw/vel_theme_api.h"

class CVelWindow;

// The visual-style state number of a check box or radio button for the element's state.
int ButtonBoxThemeState(const CVelWindow& window);
// DFCS_* flags added to the box kind for the element's state.
UINT ButtonBoxFrameFlags(const CVelWindow& window);

// Owns the "BUTTON" theme data of one element, opened on first paint and closed with it.
class ButtonBoxTheme {
public:
    // Draws the box: the theme part when a theme can be had, else DrawFrameControl with the kind
    // (DFCS_BUTTONCHECK or DFCS_BUTTONRADIO).
    void DrawBox(const CVelWindow& window, HDC dc, const RECT& box, int themePart, UINT frameKind);

    // On by default. Off, the classic box is drawn even where a visual style is active, as for a
    // box among classic frame parts; an open theme is closed, and opened again on the first paint
    // after it is switched back on.
    void UseVisualStyle(bool use);
    bool UsesVisualStyle() const { return m_bUseVisualStyle; }

    ThemeHandle m_hTheme;

private:
    bool m_bUseVisualStyle = true;
};

// The element's text in its content rectangle moved right by offset, vertically centred.
void DrawTextBesideBox(CVelWindow& window, HDC dc, int offset);

// The default size with room for the box: the text's width plus offset, at least the box's height.
void MeasureBesideBox(CVelWindow& window, bool bounded, SIZE& size, int offset, int boxHeight);
