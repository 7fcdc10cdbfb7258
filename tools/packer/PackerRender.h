#pragma once
// SVG rendering and quantising to the game palette.
#include <cstdint>
#include <string>
#include <vector>

#include "PackerFormats.h"

class Quantiser {
public:
    explicit Quantiser(const std::vector<Rgb>& palette);
    // Nearest entry among the opaque ones (never the transparent 255).
    uint8_t Nearest(Rgb colour);

private:
    std::vector<Rgb> Palette;
    std::vector<int16_t> Cache;
};

// Renders the SVG at its own size: pixels with alpha below one half become
// the transparent index, the others their nearest opaque palette colour.
IndexedPicture RenderSvg(const std::string& path, Quantiser& quantiser);
// A clearly marked stand-in for a picture that is not drawn yet.
IndexedPicture MakeStandInPicture(Quantiser& quantiser);

// The picture of an SVG at each of `sizes` (square, in pixels) as a window's
// icon list: for each size its width, its height and its pixels row by row,
// each pixel as 0xAARRGGBB with straight (not premultiplied) alpha; the form
// X11's _NET_WM_ICON property takes.
std::vector<uint32_t> RenderWindowIcon(const std::string& path, const std::vector<int>& sizes);
