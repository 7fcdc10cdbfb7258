#include "platform/sdl/Scaling.h"

#include <algorithm>

namespace {

// Division rounding toward minus infinity, so that the margin left of or
// above the client maps to negative client pixels.
long long FloorDiv(long long value, long long divisor)
{
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

long long CeilDiv(long long value, long long divisor) { return -FloorDiv(-value, divisor); }

// The client pixel whose span covers the centre of screen pixel `offset`
// (counted from the client's first screen pixel): floor((offset + 1/2) *
// client / shown).
int CentreToClient(int offset, int client, int shown)
{
    if (client <= 0 || shown <= 0) return offset;
    return static_cast<int>(FloorDiv((2LL * offset + 1) * client, 2LL * shown));
}

}  // namespace

int AutoScale(PixelSize area, PixelSize client)
{
    if (client.width <= 0 || client.height <= 0) return 1;
    int scale = std::min(area.width / client.width, area.height / client.height);
    return std::clamp(scale, 1, kMaxAutoScale);
}

int ResolveScale(int requested, PixelSize area, PixelSize client, std::string* note)
{
    if (requested == kScaleFit) return kScaleFit;
    int fits = AutoScale(area, client);
    if (requested == kScaleAuto || requested <= fits) return requested == kScaleAuto ? fits : requested;
    if (note)
        *note = "scale " + std::to_string(requested) + " does not fit the " + std::to_string(area.width) + " x " +
                std::to_string(area.height) + " screen: showing the game at scale " + std::to_string(fits);
    return fits;
}

PixelSize LogicalScreen(PixelSize area, int scale, PixelSize designedClient)
{
    scale = std::max(1, scale);
    return PixelSize{std::min(area.width / scale, designedClient.width), std::min(area.height / scale, designedClient.height)};
}

PixelSize ShownSize(PixelSize window, PixelSize client, int scale)
{
    if (scale >= 1) return PixelSize{client.width * scale, client.height * scale};
    if (client.width <= 0 || client.height <= 0) return client;
    PixelSize shown;
    // The side that runs out first decides; the other follows the shape.
    if (static_cast<long long>(window.width) * client.height <= static_cast<long long>(window.height) * client.width)
        shown = PixelSize{window.width,
                          static_cast<int>(static_cast<long long>(window.width) * client.height / client.width)};
    else
        shown = PixelSize{static_cast<int>(static_cast<long long>(window.height) * client.width / client.height),
                          window.height};
    // Smaller than the client would drop pixels: the client then shows 1:1, clipped.
    if (shown.width < client.width || shown.height < client.height) return client;
    return shown;
}

ClientPlacement PlaceClient(PixelSize window, PixelSize client, int scale)
{
    ClientPlacement p;
    p.client = PixelSize{std::max(0, client.width), std::max(0, client.height)};
    p.shown = ShownSize(window, p.client, scale);
    p.left = std::max(0, (window.width - p.shown.width) / 2);
    p.top = std::max(0, (window.height - p.shown.height) / 2);
    // Client pixel c ends at screen column ScreenX(c + 1): the last one whose
    // end lies inside the window is the last visible one.
    auto visible = [](int room, int clientSide, int shownSide) {
        if (room <= 0 || shownSide <= 0) return 0;
        return static_cast<int>(std::min<long long>(clientSide, static_cast<long long>(room) * clientSide / shownSide));
    };
    p.visibleWidth = visible(window.width - p.left, p.client.width, p.shown.width);
    p.visibleHeight = visible(window.height - p.top, p.client.height, p.shown.height);
    return p;
}

int ClientPlacement::WholeScale() const
{
    if (client.width <= 0 || client.height <= 0) return 1;
    if (shown.width % client.width != 0 || shown.height % client.height != 0) return 0;
    int scale = shown.width / client.width;
    return shown.height / client.height == scale ? scale : 0;
}

int ClientPlacement::ClientX(int windowX) const { return CentreToClient(windowX - left, client.width, shown.width); }

int ClientPlacement::ClientY(int windowY) const { return CentreToClient(windowY - top, client.height, shown.height); }

int ClientPlacement::ScreenX(int c) const
{
    return left + (client.width > 0 ? static_cast<int>(FloorDiv(1LL * c * shown.width, client.width)) : c);
}

int ClientPlacement::ScreenY(int c) const
{
    return top + (client.height > 0 ? static_cast<int>(FloorDiv(1LL * c * shown.height, client.height)) : c);
}

int AxisSpans::Begin(int from) const { return static_cast<int>(FloorDiv(1LL * from * shown, client)); }

int AxisSpans::End(int to) const { return static_cast<int>(CeilDiv(1LL * to * shown, client)); }

AxisSpans MakeAxisSpans(int client, int shown)
{
    AxisSpans spans;
    spans.client = std::max(1, client);
    spans.shown = std::max(spans.client, shown);
    spans.first.resize(spans.shown);
    spans.weight.resize(spans.shown);
    // In units of 1 / client screen pixel: screen pixel j is [j * client,
    // (j + 1) * client) and client pixel i is [i * shown, (i + 1) * shown).
    // A screen pixel is no wider than a client pixel, so it meets two at most.
    const long long c = spans.client, s = spans.shown;
    for (long long j = 0; j < s; ++j) {
        long long i = j * c / s;
        long long covered = std::min((i + 1) * s, (j + 1) * c) - j * c;
        int weight = static_cast<int>((covered * AxisSpans::kWeightOne + c / 2) / c);
        // The last pixel never reaches past the client, whatever the rounding.
        if (i + 1 >= c) weight = AxisSpans::kWeightOne;
        spans.first[j] = static_cast<int32_t>(i);
        spans.weight[j] = static_cast<uint16_t>(weight);
    }
    return spans;
}
