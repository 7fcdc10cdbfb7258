#include "platform/sdl/SdlBlit.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

namespace {

// The screen columns of one area-weighted copy: which source columns each
// takes and how much of the first.
struct Columns {
    std::vector<int32_t> first, second;
    std::vector<uint16_t> weight;
};

// One client row filtered across: per screen column, red, green and blue
// times AxisSpans::kWeightOne.
struct FilteredRow {
    int row = -1;
    std::vector<uint16_t> rgb;
};

template <bool Indexed>
inline void ReadRgb(const uint8_t* in, int col, const PaletteColor* palette, uint16_t& r, uint16_t& g, uint16_t& b)
{
    if constexpr (Indexed) {
        const PaletteColor& c = palette[in[col]];
        r = c.r, g = c.g, b = c.b;
    } else {
        const uint8_t* bgr = in + static_cast<ptrdiff_t>(col) * 3;
        r = bgr[2], g = bgr[1], b = bgr[0];
    }
}

template <bool Indexed>
void FilterRow(const PixelBlock& source, int sourceRow, const Columns& cols, const PaletteColor* palette,
               uint16_t* out)
{
    const uint8_t* in = source.rows + source.stride * static_cast<ptrdiff_t>(sourceRow);
    const size_t n = cols.first.size();
    for (size_t k = 0; k < n; ++k, out += 3) {
        uint16_t r0, g0, b0;
        ReadRgb<Indexed>(in, cols.first[k], palette, r0, g0, b0);
        const uint16_t w = cols.weight[k];
        if (w == AxisSpans::kWeightOne) {
            out[0] = uint16_t(r0 << 8), out[1] = uint16_t(g0 << 8), out[2] = uint16_t(b0 << 8);
            continue;
        }
        uint16_t r1, g1, b1;
        ReadRgb<Indexed>(in, cols.second[k], palette, r1, g1, b1);
        const uint16_t v = uint16_t(AxisSpans::kWeightOne - w);
        out[0] = uint16_t(r0 * w + r1 * v), out[1] = uint16_t(g0 * w + g1 * v), out[2] = uint16_t(b0 * w + b1 * v);
    }
}

template <int Bytes, bool Indexed>
void AreaRows(SDL_Surface* target, const SDL_Rect& screen, const AxisSpans& ys, const Columns& cols,
              const PixelBlock& source, int offsetY, const PaletteColor* palette, int top)
{
    const SDL_PixelFormat* f = target->format;
    const int n = screen.w;
    const int lastRow = source.height - 1;
    // The two client rows a screen row may need; rows only go down, so the
    // one used longest ago is the one to fill next.
    static thread_local FilteredRow slots[2];
    int recent = 0;
    for (FilteredRow& slot : slots) {
        slot.row = -1;
        slot.rgb.resize(static_cast<size_t>(n) * 3);
    }
    auto filtered = [&](int clientRow) -> const uint16_t* {
        for (int k = 0; k < 2; ++k)
            if (slots[k].row == clientRow) {
                recent = k;
                return slots[k].rgb.data();
            }
        recent = 1 - recent;
        slots[recent].row = clientRow;
        int sourceRow = std::clamp(clientRow + offsetY, 0, lastRow);
        FilterRow<Indexed>(source, sourceRow, cols, palette, slots[recent].rgb.data());
        return slots[recent].rgb.data();
    };

    uint8_t* pixels = static_cast<uint8_t*>(target->pixels);
    const size_t rowBytes = static_cast<size_t>(n) * Bytes;
    int previousPure = -1;  // the client row the screen row above showed unblended
    for (int i = screen.y - top; i < screen.y - top + screen.h; ++i) {
        uint8_t* out = pixels + static_cast<ptrdiff_t>(target->pitch) * (top + i) + static_cast<ptrdiff_t>(screen.x) * Bytes;
        const int a = ys.first[i];
        const uint32_t wy = ys.weight[i];
        if (wy == AxisSpans::kWeightOne) {
            if (a == previousPure) {
                std::memcpy(out, out - target->pitch, rowBytes);
                continue;
            }
            const uint16_t* rgb = filtered(a);
            for (int k = 0; k < n; ++k, rgb += 3)
                Store<Bytes>(out + k * Bytes, MapColor(f, uint8_t((rgb[0] + 128) >> 8), uint8_t((rgb[1] + 128) >> 8),
                                                       uint8_t((rgb[2] + 128) >> 8)));
            previousPure = a;
            continue;
        }
        previousPure = -1;
        const uint16_t* upper = filtered(a);
        const uint16_t* lower = filtered(a + 1);
        const uint32_t wv = AxisSpans::kWeightOne - wy;
        for (int k = 0; k < n; ++k, upper += 3, lower += 3) {
            auto mix = [&](int c) { return uint8_t((upper[c] * wy + lower[c] * wv + 32768) >> 16); };
            Store<Bytes>(out + k * Bytes, MapColor(f, mix(0), mix(1), mix(2)));
        }
    }
}

}  // namespace

SDL_Rect BlitAreaWeighted(SDL_Surface* target, int left, int top, const AxisSpans& xs, const AxisSpans& ys,
                          int fromX, int fromY, int toX, int toY, int limitX, int limitY, const PixelBlock& source,
                          int offsetX, int offsetY, const PaletteColor* palette)
{
    SDL_Rect screen{0, 0, 0, 0};
    fromX = std::max(fromX, 0), fromY = std::max(fromY, 0);
    toX = std::min(toX, xs.client), toY = std::min(toY, ys.client);
    if (fromX >= toX || fromY >= toY || source.width <= 0 || source.height <= 0) return screen;
    const int j0 = xs.Begin(fromX), j1 = std::min({xs.End(toX), limitX, xs.shown});
    const int i0 = ys.Begin(fromY), i1 = std::min({ys.End(toY), limitY, ys.shown});
    if (j0 >= j1 || i0 >= i1) return screen;

    static thread_local Columns cols;
    const int n = j1 - j0;
    cols.first.resize(n);
    cols.second.resize(n);
    cols.weight.resize(n);
    const int lastColumn = source.width - 1;
    for (int k = 0; k < n; ++k) {
        const int a = xs.first[j0 + k];
        cols.first[k] = std::clamp(a + offsetX, 0, lastColumn);
        cols.second[k] = std::clamp(a + 1 + offsetX, 0, lastColumn);
        cols.weight[k] = xs.weight[j0 + k];
    }
    screen = SDL_Rect{left + j0, top + i0, n, i1 - i0};
    auto rows = [&](auto fill) { fill(target, screen, ys, cols, source, offsetY, palette, top); };
    const bool indexed = source.bitsPerPixel == 8;
    switch (target->format->BytesPerPixel) {
        case 2: indexed ? rows(AreaRows<2, true>) : rows(AreaRows<2, false>); break;
        case 3: indexed ? rows(AreaRows<3, true>) : rows(AreaRows<3, false>); break;
        default: indexed ? rows(AreaRows<4, true>) : rows(AreaRows<4, false>); break;
    }
    return screen;
}
