#pragma once
// Conversion of the engine's pixel blocks into an SDL surface, each pixel
// enlarged to a whole-number block.
#include <SDL.h>

#include "platform/Platform.h"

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
