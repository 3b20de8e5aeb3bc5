/*
 * Turns attribute text into numbers and colours. ParseColor cuts its input into pairs of digits
 * and hands each pair to ParseHex; null text gives 0 throughout.
 */
#include "skinui/draw/value_parsers.h"

#include <shlwapi.h>

UINT ParseHex(const char* text, int maxDigits) {
    if (!text) return 0;
    UINT value = 0;
    for (int used = 0; text[used] != 0 && (maxDigits < 0 || used < maxDigits); ++used) {
        char ch = text[used];
        UINT digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            return 0;
        // Unsigned arithmetic wraps, so "123456789" ends as 0x23456789.
        value = value * 16 + digit;
    }
    return value;
}

COLORREF ParseColor(const char* text) {
    if (!text) return 0;
    // A short value must not make us read past its end: a missing pair is a 0 channel.
    size_t length = ::lstrlenA(text);
    auto channel = [&](size_t at) -> UINT { return at < length ? ParseHex(text + at, 2) & 0xFF : 0; };
    // "FF80" gives RGB(255, 128, 0). A bad digit clears only its own channel: "FFxx10" gives
    // RGB(255, 0, 16).
    return RGB(channel(0), channel(2), channel(4));
}

int ParseDecimal(const char* text) {
    return text ? ::StrToIntA(text) : 0;
}
