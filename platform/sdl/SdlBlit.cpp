#include "platform/sdl/SdlBlit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Colours inside the copy are 0x00RRGGBB; two are mixed in two multiplies,
// red and blue side by side in one, green in the other.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t weightOfA)
{
    const uint32_t weightOfB = AxisSpans::kWeightOne - weightOfA;
    const uint32_t rb = (((a & 0xFF00FFu) * weightOfA + (b & 0xFF00FFu) * weightOfB + 0x800080u) >> 8) & 0xFF00FFu;
    const uint32_t g = (((a & 0x00FF00u) * weightOfA + (b & 0x00FF00u) * weightOfB + 0x008000u) >> 8) & 0x00FF00u;
    return rb | g;
}

// Rows `a` and `b` mixed into `out`, `weightOfA` of a to the rest of b, with
// `alpha` set: one weight for the whole row, so four pixels go at a time,
// each channel in a 16-bit lane.
void MixRows(const uint32_t* a, const uint32_t* b, uint32_t weightOfA, uint32_t alpha, uint32_t* out, int n)
{
    int k = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i wa = _mm_set1_epi16(static_cast<short>(weightOfA));
    const __m128i wb = _mm_set1_epi16(static_cast<short>(AxisSpans::kWeightOne - weightOfA));
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i set = _mm_set1_epi32(static_cast<int>(alpha));
    auto mix = [&](__m128i x, __m128i y) {
        // At most 255 * 256 + 128 together: no lane overflows.
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, wa), _mm_mullo_epi16(y, wb)), half), 8);
    };
    for (; k + 4 <= n; k += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
        const __m128i low = mix(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero));
        const __m128i high = mix(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_or_si128(_mm_packus_epi16(low, high), set));
    }
#endif
    for (; k < n; ++k) out[k] = Mix(a[k], b[k], weightOfA) | alpha;
}

// One client row filtered across, as 0x00RRGGBB per screen column.
struct FilteredRow {
    int row = -1;
    std::vector<uint32_t> rgb;
};

template <bool Indexed>
void FilterRow(const PixelBlock& source, int sourceRow, const Columns& cols, const uint32_t* rgbOf, uint32_t* out)
{
    const uint8_t* in = source.rows + source.stride * static_cast<ptrdiff_t>(sourceRow);
    auto pixel = [&](int col) -> uint32_t {
        if constexpr (Indexed) {
            return rgbOf[in[col]];
        } else {
            const uint8_t* bgr = in + static_cast<ptrdiff_t>(col) * 3;
            return uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
        }
    };
    // Source pixel by source pixel: its colour is read once for the screen
    // columns it fills alone, then mixed into the seam it shares, if any.
    const int n = static_cast<int>(cols.first.size());
    const int32_t* first = cols.first.data();
    const int32_t* second = cols.second.data();
    const uint16_t* weight = cols.weight.data();
    for (int k = 0; k < n;) {
        const int32_t at = first[k];
        const uint32_t colour = pixel(at);
        while (k < n && first[k] == at && weight[k] == AxisSpans::kWeightOne) out[k++] = colour;
        if (k < n && first[k] == at) {
            out[k] = Mix(colour, pixel(second[k]), weight[k]);
            ++k;
        }
    }
}

// 0x00RRGGBB to the target's pixel value. The common 32-bit format is that
// already, with its alpha bits set: `Same` says the target is one.
template <bool Same>
struct Packer {
    explicit Packer(const SDL_PixelFormat* f) : format(f), alpha(f->Amask) {}
    uint32_t operator()(uint32_t rgb) const
    {
        if constexpr (Same)
            return rgb | alpha;
        else
            return MapColor(format, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
    }
    const SDL_PixelFormat* format;
    uint32_t alpha;
};

bool SameAsRgb(const SDL_PixelFormat* f)
{
    return f->BytesPerPixel == 4 && f->Rshift == 16 && f->Gshift == 8 && f->Bshift == 0 && !f->Rloss && !f->Gloss &&
           !f->Bloss;
}

template <int Bytes, bool Indexed, bool Same = false>
void AreaRows(SDL_Surface* target, const SDL_Rect& screen, const AxisSpans& ys, const Columns& cols,
              const PixelBlock& source, int offsetY, const uint32_t* rgbOf, int top)
{
    const Packer<Same> pack(target->format);
    const int n = screen.w;
    const int lastRow = source.height - 1;
    // The two client rows a screen row may need; rows only go down, so the
    // one used longest ago is the one to fill next.
    static thread_local FilteredRow slots[2];
    int recent = 0;
    for (FilteredRow& slot : slots) {
        slot.row = -1;
        slot.rgb.resize(static_cast<size_t>(n));
    }
    auto filtered = [&](int clientRow) -> const uint32_t* {
        for (int k = 0; k < 2; ++k)
            if (slots[k].row == clientRow) {
                recent = k;
                return slots[k].rgb.data();
            }
        recent = 1 - recent;
        slots[recent].row = clientRow;
        int sourceRow = std::clamp(clientRow + offsetY, 0, lastRow);
        FilterRow<Indexed>(source, sourceRow, cols, rgbOf, slots[recent].rgb.data());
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
            const uint32_t* row = filtered(a);
            for (int k = 0; k < n; ++k) Store<Bytes>(out + k * Bytes, pack(row[k]));
            previousPure = a;
            continue;
        }
        previousPure = -1;
        const uint32_t* upper = filtered(a);
        const uint32_t* lower = filtered(a + 1);
        if constexpr (Same) {
            // The target's rows are 4-byte aligned: straight in.
            MixRows(upper, lower, wy, pack.alpha, reinterpret_cast<uint32_t*>(out), n);
        } else {
            for (int k = 0; k < n; ++k) Store<Bytes>(out + k * Bytes, pack(Mix(upper[k], lower[k], wy)));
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
    const bool indexed = source.bitsPerPixel == 8;
    uint32_t rgbOf[256];
    if (indexed)
        for (int i = 0; i < 256; ++i) rgbOf[i] = uint32_t(palette[i].r) << 16 | uint32_t(palette[i].g) << 8 | palette[i].b;
    auto rows = [&](auto fill) { fill(target, screen, ys, cols, source, offsetY, rgbOf, top); };
    switch (target->format->BytesPerPixel) {
        case 2: indexed ? rows(AreaRows<2, true>) : rows(AreaRows<2, false>); break;
        case 3: indexed ? rows(AreaRows<3, true>) : rows(AreaRows<3, false>); break;
        default:
            if (SameAsRgb(target->format))
                indexed ? rows(AreaRows<4, true, true>) : rows(AreaRows<4, false, true>);
            else
                indexed ? rows(AreaRows<4, true>) : rows(AreaRows<4, false>);
            break;
    }
    return screen;
}
