#include "platform/sdl/Scaling.h"

#include <algorithm>

namespace {

// Division rounding toward minus infinity, so that the margin left of or
// above the client maps to negative client pixels block by block.
int FloorDiv(int value, int divisor) { return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor); }

}  // namespace

int AutoScale(PixelSize area, PixelSize client)
{
    if (client.width <= 0 || client.height <= 0) return 1;
    int scale = std::min(area.width / client.width, area.height / client.height);
    return std::clamp(scale, 1, kMaxAutoScale);
}

PixelSize LogicalScreen(PixelSize area, int scale, PixelSize designedClient)
{
    scale = std::max(1, scale);
    return PixelSize{std::min(area.width / scale, designedClient.width), std::min(area.height / scale, designedClient.height)};
}

ClientPlacement PlaceClient(PixelSize window, PixelSize client, int scale)
{
    ClientPlacement p;
    p.scale = std::max(1, scale);
    p.left = std::max(0, (window.width - client.width * p.scale) / 2);
    p.top = std::max(0, (window.height - client.height * p.scale) / 2);
    p.visibleWidth = std::clamp((window.width - p.left) / p.scale, 0, std::max(0, client.width));
    p.visibleHeight = std::clamp((window.height - p.top) / p.scale, 0, std::max(0, client.height));
    return p;
}

int ClientPlacement::ClientX(int windowX) const { return FloorDiv(windowX - left, scale); }

int ClientPlacement::ClientY(int windowY) const { return FloorDiv(windowY - top, scale); }
