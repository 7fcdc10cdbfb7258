/*
 * Holds the one shared record of how far the client area overshoots the screen, with shortfalls
 * clamped to zero.
 */
#include "stage/Layout.h"

#include "platform/Platform.h"

namespace {
LayoutExcessValues gExcess;
}

const LayoutExcessValues& LayoutExcess() { return gExcess; }

void SetLayoutExcess(int32_t width, int32_t height)
{
    gExcess.width = width < 0 ? 0 : width;
    gExcess.height = height < 0 ? 0 : height;
    // Example: an 800 x 600 client on a 1024 x 560 screen gives width -224, clamped to 0, and
    // height 40, so any is true.
    gExcess.any = gExcess.width > 0 || gExcess.height > 0;
}

bool FitWindowToScreen(IWindow* window, int screenWidth, int screenHeight)
{
    SetLayoutExcess(window->ClientWidth() - screenWidth, window->ClientHeight() - screenHeight);
    if (LayoutExcess().any) window->SetClientSize(screenWidth, screenHeight);
    return LayoutExcess().any;
}
