#pragma once
// The one pair of parsers behind every number, colour and code of the skins, style and layout
// documents. They never fail: a bad character gives 0.
#include <windows.h>

// Hexadecimal digits up to the end of the text or maxDigits characters (-1: no limit). Any other
// character makes the whole value 0; more than eight digits keep the low 32 bits.
UINT ParseHex(const char* text, int maxDigits);

// "RRGGBB" to a COLORREF (0x00BBGGRR).
COLORREF ParseColor(const char* text);

// A decimal value as the documents write it: optional minus sign, digits up to the first other
// character, 0 when there are none.
int ParseDecimal(const char* text);
