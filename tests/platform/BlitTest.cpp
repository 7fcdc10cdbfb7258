// The enlarged copy into an SDL surface: every source pixel becomes exactly
// one scale x scale block in the target's format, and nothing else changes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/sdl/SdlBlit.h"

namespace {

constexpr int kW = 7, kH = 5;  // odd sizes, so rows and columns cannot be confused

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Source pixel (x, y) of either kind has this colour.
Rgb SourceColour(int x, int y) { return Rgb{uint8_t(30 * x), uint8_t(40 * y), uint8_t(x * 7 + y)}; }

Rgb ReadPixel(SDL_Surface* s, int x, int y)
{
    const uint8_t* at = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    uint32_t value = 0;
    for (int i = 0; i < s->format->BytesPerPixel; ++i) value |= uint32_t(at[i]) << (8 * i);
    Rgb c{};
    SDL_GetRGB(value, s->format, &c.r, &c.g, &c.b);
    return c;
}

// The colour as the target format can hold it.
Rgb Stored(SDL_Surface* s, Rgb c)
{
    Rgb back{};
    SDL_GetRGB(SDL_MapRGB(s->format, c.r, c.g, c.b), s->format, &back.r, &back.g, &back.b);
    return back;
}

class Sources {
public:
    Sources() : indexed_(kW * kH), bgr_(kW * kH * 3)
    {
        // The 8-bit picture uses a palette entry per pixel; the 24-bit one is
        // stored bottom-up, as device-independent bitmaps are.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                int index = y * kW + x;
                Rgb c = SourceColour(x, y);
                palette_[index] = PaletteColor{c.r, c.g, c.b};
                indexed_[index] = uint8_t(index);
                uint8_t* bgr = &bgr_[((kH - 1 - y) * kW + x) * 3];
                bgr[0] = c.b;
                bgr[1] = c.g;
                bgr[2] = c.r;
            }
    }
    PixelBlock Indexed() const { return PixelBlock{indexed_.data(), kW, kW, kH, 8}; }
    PixelBlock Bgr() const { return PixelBlock{&bgr_[(kH - 1) * kW * 3], -ptrdiff_t(kW * 3), kW, kH, 24}; }
    void Lut(const SDL_PixelFormat* f, uint32_t* lut) const
    {
        for (int i = 0; i < 256; ++i) lut[i] = MapColor(f, palette_[i].r, palette_[i].g, palette_[i].b);
    }

private:
    std::vector<uint8_t> indexed_, bgr_;
    PaletteColor palette_[256] = {};
};

TEST(Blit, EachPixelBecomesOneWholeBlockInEveryFormat)
{
    Sources sources;
    // A part of the source (from (2, 1), 4 x 3) lands at (5, 3) of the target.
    const int srcX = 2, srcY = 1, w = 4, h = 3, dstX = 5, dstY = 3;
    for (uint32_t format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR24, SDL_PIXELFORMAT_RGB565}) {
        for (int bits : {8, 24}) {
            for (int scale = 1; scale <= 4; ++scale) {
                SCOPED_TRACE(testing::Message() << SDL_GetPixelFormatName(format) << ", " << bits << "-bit source, scale "
                                                << scale);
                const int tw = dstX + w * scale + 3, th = dstY + h * scale + 2;
                SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, tw, th, 0, format);
                ASSERT_NE(target, nullptr) << SDL_GetError();
                ASSERT_TRUE(SupportedTarget(target->format));
                SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0x12, 0x34, 0x56));
                uint32_t lut[256];
                sources.Lut(target->format, lut);
                BlitScaled(target, dstX, dstY, w, h, bits == 8 ? sources.Indexed() : sources.Bgr(), srcX, srcY, lut,
                           scale);

                const Rgb untouched = Stored(target, Rgb{0x12, 0x34, 0x56});
                int wrong = 0;
                for (int y = 0; y < th; ++y)
                    for (int x = 0; x < tw; ++x) {
                        bool inside = x >= dstX && x < dstX + w * scale && y >= dstY && y < dstY + h * scale;
                        Rgb want = inside ? Stored(target, SourceColour(srcX + (x - dstX) / scale,
                                                                        srcY + (y - dstY) / scale))
                                          : untouched;
                        if (!(ReadPixel(target, x, y) == want) && ++wrong <= 3)
                            ADD_FAILURE() << "pixel (" << x << ", " << y << ")" << (inside ? " inside" : " outside");
                    }
                EXPECT_EQ(wrong, 0);
                SDL_FreeSurface(target);
            }
        }
    }
}

}  // namespace
