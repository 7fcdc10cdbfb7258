#pragma once
// Scaling of the main window's client area, without SDL.
//
// The engine draws into a client area of its own pixels (the stage's size,
// or a smaller screen's). The platform shows it enlarged and centred in the
// real window: in full screen the window is the display and the rest is
// margin; in the window mode the window is as large as the window manager
// lets it be. The enlargement is either a whole number, every client pixel a
// scale x scale block, or "fit": as large as the window allows with the
// client's shape kept, at a fractional factor where no whole one fits.
#include <cstdint>
#include <string>
#include <vector>

// The largest factor the automatic choice takes (the command line allows the
// same range).
constexpr int kMaxAutoScale = 4;

// The scale a window is asked for: kScaleFit, kScaleAuto or a whole number
// from 1 to kMaxAutoScale.
constexpr int kScaleFit = 0;
constexpr int kScaleAuto = -1;

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The largest whole factor, 1 to kMaxAutoScale, at which `client` fits
// `area`; 1 when it does not fit even unscaled.
int AutoScale(PixelSize area, PixelSize client);

// The scale a request comes to on `area`: kScaleFit stays; kScaleAuto is
// AutoScale; a whole number that would not fit becomes the largest that
// does, and `note` (when given) then says so in one line.
int ResolveScale(int requested, PixelSize area, PixelSize client, std::string* note);

// The screen the engine fits its window to, in client pixels: `area` divided
// by the scale (kScaleFit counts as 1), and no larger than the client size
// the window was made with. The layout of a smaller screen follows from it as
// it would on a small display; a larger one is margin that the platform
// keeps to itself.
PixelSize LogicalScreen(PixelSize area, int scale, PixelSize designedClient);

// The screen size the client shows at in `window`: a whole `scale`, or for
// kScaleFit the largest size of the client's shape that the window holds,
// never smaller than the client itself.
PixelSize ShownSize(PixelSize window, PixelSize client, int scale);

// Where client pixel (0, 0) lies in a window of `window` screen pixels, and
// the mappings between the two. The client is centred, and clipped at the
// right and bottom when the window is too small for it. Client column c
// covers screen columns [left + c * shown / client, left + (c + 1) * shown /
// client), exact fractions; rows likewise.
struct ClientPlacement {
    int left = 0, top = 0;
    PixelSize client;
    PixelSize shown;
    // Client pixels wholly inside the window.
    int visibleWidth = 0, visibleHeight = 0;

    // The whole factor when the client shows as equal square blocks, else 0.
    int WholeScale() const;
    // The client pixel that shows a window pixel: the one whose area covers
    // the window pixel's centre. Negative or past the client in the margin.
    int ClientX(int windowX) const;
    int ClientY(int windowY) const;
    // The first window column (row) that client column (row) `c` touches;
    // for c == client.width the column just past the client.
    int ScreenX(int c) const;
    int ScreenY(int c) const;
};

// `scale` is kScaleFit or a whole factor.
ClientPlacement PlaceClient(PixelSize window, PixelSize client, int scale);

// Area-weighted enlargement along one axis: `client` pixels shown over
// `shown` >= `client` screen pixels. Screen pixel j takes client pixel
// first[j] with weight weight[j] (of kWeightOne) and first[j] + 1 with the
// rest: the share of its area that each covers.
struct AxisSpans {
    static constexpr int kWeightOne = 256;
    int client = 0, shown = 0;
    std::vector<int32_t> first;
    std::vector<uint16_t> weight;

    // The screen pixels [begin, end) that client pixels [from, to) touch.
    int Begin(int from) const;
    int End(int to) const;
};

AxisSpans MakeAxisSpans(int client, int shown);
