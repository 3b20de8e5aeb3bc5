#pragma once
// Display scaling. Every length of the skins, style and layout documents (positions, sizes,
// margins, offsets, font heights, nine-grid edges) and of the library's own drawing is written for
// 96 DPI and scaled where it is used, by one rule:
//   VelScale(v) = v * dpi / 96, rounded to the nearest integer, halves away from zero (as MulDiv).
// Each length is scaled on its own, never a sum or a difference: an edge "-v" of a parent spanning
// [lo, hi] lies at hi - VelScale(v). At 96 DPI every length is unchanged.
#include <windows.h>

const int kVelBaseDpi = 96;

// The DPI lengths are scaled to: 96 until SetVelDpi says otherwise.
int VelDpi();
// Clamped to 48..480; the caller lays out and repaints again.
void SetVelDpi(int dpi);
int VelScale(int length);

// The DPI of the window's monitor (GetDpiForWindow, looked up at run time: it is newer than XP),
// else the screen's LOGPIXELSY; 96 when neither can be read. A null window asks for the screen.
int ReadDisplayDpi(HWND window);
