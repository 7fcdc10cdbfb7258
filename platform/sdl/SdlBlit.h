#pragma once
// Conversion of the engine's pixel blocks into an SDL surface, each pixel
// enlarged to a whole-number block, or area-weighted at any factor.
#include <SDL.h>

#include "platform/Platform.h"
#include "platform/sdl/Scaling.h"

// Pixel value of an RGB colour in a packed surface format.
uint32_t MapColor(const SDL_PixelFormat* format, uint8_t r, uint8_t g, uint8_t b);

// Whether BlitScaled can write this format: packed RGB of 2, 3 or 4 bytes.
bool SupportedTarget(const SDL_PixelFormat* format);

// Copies `width` x `height` pixels from (srcX, srcY) of `source` into the
// locked `target`, each pixel as a `scale` x `scale` block, the first block's
// top-left corner at (dstX, dstY). The caller has clipped both sides: every
// pixel read and written lies inside its image. 8-bit sources go through
// `lut`, the target's pixel values of the 256 palette entries.
void BlitScaled(SDL_Surface* target, int dstX, int dstY, int width, int height, const PixelBlock& source, int srcX,
                int srcY, const uint32_t* lut, int scale);

// Area-weighted enlargement of client pixels [fromX, toX) x [fromY, toY)
// into the locked `target`: every screen pixel they touch (by the spans,
// screen pixel (j, i) at (left + j, top + i)) takes the client pixels under
// it weighted by the share of its area each covers, so a screen pixel on a
// seam blends its two (or four) neighbours and every other one shows its
// client pixel unchanged. Client pixel (x, y) is source pixel (x + offsetX,
// y + offsetY); a neighbour just outside the source repeats its edge.
// Screen pixels at or past `limitX` / `limitY` (counted like j and i) are
// left alone. 8-bit sources go through `palette`. Returns the screen
// rectangle written, empty when nothing was.
SDL_Rect BlitAreaWeighted(SDL_Surface* target, int left, int top, const AxisSpans& xs, const AxisSpans& ys,
                          int fromX, int fromY, int toX, int toY, int limitX, int limitY, const PixelBlock& source,
                          int offsetX, int offsetY, const PaletteColor* palette);
