#include "skinui/window/vel_pos.h"

#include "skinui/draw/value_parsers.h"
#include "skinui/draw/vel_scale.h"

void ParsePos(const char* text, PosSpec& pos) {
    if (!text || !*text) return;
    PosSpec parsed;
    const char* p = text;
    int count = 0;
    while (*p && count < 4) {
        PosItem& item = parsed.items[count++];
        if (*p == '|') {
            item.center = 1;
            ++p;
        }
        if (*p == '-') {
            item.fromFar = 1;
            ++p;
        }
        item.value = ParseDecimal(p);
        while (*p && *p != ',')
            ++p;
        if (*p == ',') ++p;
    }
    if (count == 2 || count == 4) {
        parsed.count = count;
        pos = parsed;
    } else {
        // A position that cannot be used must not leave stale items behind: the element then sits
        // at its parent's content origin.
        pos = PosSpec();
    }
}

int EvaluatePosItem(const PosItem& item, int lo, int hi) {
    const int value = VelScale(item.value);
    if (item.center) {
        int middle = (hi - lo) / 2 + lo;
        return item.fromFar ? middle - value : middle + value;
    }
    return item.fromFar ? hi - value : lo + value;
}
