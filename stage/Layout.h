#pragma once
// How far the designed 800 x 600 client area exceeds the screen; set once by
// the window fit at start-up, read by the layout shifts.
#include <cstdint>

class IWindow;

struct LayoutExcessValues {
    int32_t width = 0;
    int32_t height = 0;
    bool any = false;
};

const LayoutExcessValues& LayoutExcess();
void SetLayoutExcess(int32_t width, int32_t height);

// Records the excess and, when there is any, shrinks the window's client area
// to the screen, both sides even when only one fell short. Returns whether
// there is an excess. The form's window is the one start-up passes.
bool FitWindowToScreen(IWindow* window, int screenWidth, int screenHeight);
