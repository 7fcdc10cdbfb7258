#pragma once
// Whole-number scaling of the main window's client area, without SDL.
//
// The engine draws into a client area of its own pixels (the stage's size,
// or a smaller screen's). The platform shows each of those pixels as a
// scale x scale block of screen pixels and keeps the enlarged area centred
// in the real window: in full screen the window is the display and the rest
// is margin; in the window mode the window is the enlarged area itself.

// The largest factor the automatic choice takes (the command line allows the
// same range).
constexpr int kMaxAutoScale = 4;

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The largest whole factor, 1 to kMaxAutoScale, at which `client` fits
// `area`; 1 when it does not fit even unscaled.
int AutoScale(PixelSize area, PixelSize client);

// The screen the engine fits its window to, in client pixels: `area` divided
// by the scale, and no larger than the client size the window was made with.
// The layout of a smaller screen follows from it as it would on a small
// display; a larger one is margin that the platform keeps to itself.
PixelSize LogicalScreen(PixelSize area, int scale, PixelSize designedClient);

// Where client pixel (0, 0) lies in a window of `window` screen pixels, and
// the mappings between the two. The client is centred, and clipped at the
// right and bottom when the window is too small for it.
struct ClientPlacement {
    int scale = 1;
    int left = 0, top = 0;
    // Client pixels wholly inside the window.
    int visibleWidth = 0, visibleHeight = 0;

    // The client pixel that shows a window pixel; negative or past the client
    // in the margin. Every screen pixel of a block maps to its client pixel.
    int ClientX(int windowX) const;
    int ClientY(int windowY) const;
};

ClientPlacement PlaceClient(PixelSize window, PixelSize client, int scale);
