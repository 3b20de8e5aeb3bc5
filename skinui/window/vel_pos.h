#pragma once
// The position grammar of the "pos" attribute: one to four items "[|][-]number" separated by ",".
// Items 0..3 are the left, top, right and bottom edges.

struct PosItem {
    int center = 0;  // a leading "|": relative to the middle of the reference interval
    int fromFar = 0; // a "-": measured from the far end (or, with center, towards the near end)
    int value = 0;
};

struct PosSpec {
    int count = 0; // 0, 2 or 4: anything else leaves the element without a position
    PosItem items[4];
};

// Reads the value into pos. An empty or null text changes nothing; otherwise the count becomes the
// number of items read (at most four) when that is 2 or 4, else 0.
void ParsePos(const char* text, PosSpec& pos);

// The coordinate an item names inside [lo, hi], its value scaled by VelScale.
int EvaluatePosItem(const PosItem& item, int lo, int hi);
