#pragma once
// The GDI primitives that skins, window objects and the view's final blit share. They report
// nothing: a GDI failure draws nothing or part of the output. Every temporary is released on return.
#include <windows.h>

// Fills the rectangle with one colour and leaves the DC's background colour as it was.
// The header of a top-down 32-bit DIB of the given size, as GetDIBits and CreateDIBSection take it.
BITMAPINFO TopDownDibInfo(int width, int height);

void FillSolidRect(HDC hdc, const RECT& rect, COLORREF color);

// A two-colour linear gradient through msimg32's GradientFill, looked up at run time.
// Nothing is drawn for a rectangle that is inverted along the gradient.
void GradientFillRect(HDC hdc, const RECT& rect, COLORREF from, COLORREF to, bool vertical);

// Copies (or stretches) the source area with every pixel of maskColor left transparent.
// Afterwards dst's background colour is white.
void MaskColorBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                  int srcHeight, COLORREF maskColor);

// Blends columns [srcX, srcX + width) of a 32-bit bitmap with straight alpha onto dst at (x, y).
// Any other bit depth draws nothing.
void AlphaPixelBlt(HDC dst, int x, int y, int width, int height, HBITMAP bitmap, int srcX);
