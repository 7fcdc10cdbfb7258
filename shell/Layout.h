#pragma once
// How far the designed 800 x 600 client area exceeds the screen; set once by
// the window fit at start-up, read by the layout shifts.
#include <cstdint>

struct LayoutExcessValues {
    int32_t width = 0;
    int32_t height = 0;
    bool any = false;
};

const LayoutExcessValues& LayoutExcess();
void SetLayoutExcess(int32_t width, int32_t height);
