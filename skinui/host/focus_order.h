#pragma once
// The keyboard's way through a layout: every element with a focusable role, every link inside a
// rich text and every real input window of the view, in document order. Real windows are not in
// the document: each takes its place before the first element that follows it in reading order.
#include <windows.h>

#include <vector>

#include "skinui/layout/vel_layout.h"

struct FocusStop {
    ElementHandle element = 0; // the element, or 0 for a real window
    int link = -1;             // the link inside a rich text element, or -1
    HWND window = nullptr;     // the real window, or null
    RECT rect = {};            // in view coordinates
    bool usable = false;       // visible and enabled: Tab stops here

    bool Same(const FocusStop& other) const {
        return element == other.element && link == other.link && window == other.window;
    }
};

// A real window takes input when it says so to the dialog manager: an edit box or a button does,
// a progress bar or a picture does not.
bool IsInputWindow(HWND window);
// Whether an element at `rect` comes after a real window at `window` in reading order: on a lower
// row, or on the same row further right.
bool FollowsInReadingOrder(const RECT& rect, const RECT& window);

// Hidden and disabled stops are listed too (not usable), so that Tab from a stop that was just
// hidden goes on from its place.
std::vector<FocusStop> CollectFocusStops(VelLayout& layout, HWND view);

// The index of the stop that matches, or -1.
int FindFocusStop(const std::vector<FocusStop>& stops, const FocusStop& current);

// The next usable stop after `from` (before it when !forward), wrapping; from -1 the first (last)
// usable one. -1 when no stop is usable.
int NextFocusStop(const std::vector<FocusStop>& stops, int from, bool forward);
