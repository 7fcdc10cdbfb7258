#include "platform/sdl/SdlBlit.h"

#include <cstring>

namespace {

template <int Bytes>
inline void Store(uint8_t* at, uint32_t value)
{
    if constexpr (Bytes == 4) {
        std::memcpy(at, &value, 4);
    } else if constexpr (Bytes == 2) {
        uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(at, &v, 2);
    } else {
        at[0] = static_cast<uint8_t>(value);
        at[1] = static_cast<uint8_t>(value >> 8);
        at[2] = static_cast<uint8_t>(value >> 16);
    }
}

// The pixel value of source pixel `col` of a row that starts at `in`:
// palette indices, or blue, green and red bytes.
template <bool Indexed>
inline uint32_t SourcePixel(const uint8_t* in, int col, const uint32_t* lut, const SDL_PixelFormat* f)
{
    if constexpr (Indexed) {
        return lut[in[col]];
    } else {
        const uint8_t* bgr = in + static_cast<ptrdiff_t>(col) * 3;
        return MapColor(f, bgr[2], bgr[1], bgr[0]);
    }
}

template <int Bytes, bool Indexed>
void BlitRows(SDL_Surface* target, int dstX, int dstY, int width, int height, const PixelBlock& source, int srcX,
              int srcY, const uint32_t* lut, int scale)
{
    const SDL_PixelFormat* f = target->format;
    const int pitch = target->pitch;
    const size_t rowBytes = static_cast<size_t>(width) * scale * Bytes;
    uint8_t* pixels = static_cast<uint8_t*>(target->pixels);
    const ptrdiff_t firstByte = Indexed ? srcX : static_cast<ptrdiff_t>(srcX) * 3;
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = source.rows + source.stride * static_cast<ptrdiff_t>(srcY + row) + firstByte;
        uint8_t* out = pixels + static_cast<ptrdiff_t>(pitch) * (dstY + row * scale) + static_cast<ptrdiff_t>(dstX) * Bytes;
        if (scale == 1) {
            for (int col = 0; col < width; ++col)
                Store<Bytes>(out + col * Bytes, SourcePixel<Indexed>(in, col, lut, f));
            continue;
        }
        // One screen row is converted; the other rows of the block copy it.
        uint8_t* at = out;
        for (int col = 0; col < width; ++col) {
            uint32_t value = SourcePixel<Indexed>(in, col, lut, f);
            for (int k = 0; k < scale; ++k, at += Bytes) Store<Bytes>(at, value);
        }
        for (int k = 1; k < scale; ++k) std::memcpy(out + static_cast<ptrdiff_t>(pitch) * k, out, rowBytes);
    }
}

}  // namespace

uint32_t MapColor(const SDL_PixelFormat* f, uint8_t r, uint8_t g, uint8_t b)
{
    return (uint32_t(r >> f->Rloss) << f->Rshift) | (uint32_t(g >> f->Gloss) << f->Gshift) |
           (uint32_t(b >> f->Bloss) << f->Bshift) | f->Amask;
}

bool SupportedTarget(const SDL_PixelFormat* f)
{
    return !SDL_ISPIXELFORMAT_INDEXED(f->format) && f->BytesPerPixel >= 2 && f->BytesPerPixel <= 4;
}

void BlitScaled(SDL_Surface* target, int dstX, int dstY, int width, int height, const PixelBlock& source, int srcX,
                int srcY, const uint32_t* lut, int scale)
{
    auto blit = [&](auto rows) { rows(target, dstX, dstY, width, height, source, srcX, srcY, lut, scale); };
    bool indexed = source.bitsPerPixel == 8;
    switch (target->format->BytesPerPixel) {
        case 2: indexed ? blit(BlitRows<2, true>) : blit(BlitRows<2, false>); break;
        case 3: indexed ? blit(BlitRows<3, true>) : blit(BlitRows<3, false>); break;
        default: indexed ? blit(BlitRows<4, true>) : blit(BlitRows<4, false>); break;
    }
}
