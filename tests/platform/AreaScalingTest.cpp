// Scaling at a fractional factor: the fit size, the area weights, the copy
// through them, and the pointer mapped back consistently with the picture.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/sdl/Scaling.h"
#include "platform/sdl/SdlBlit.h"

namespace {

// The client size most cases scale; its 4:3 shape fixes every fit size below.
constexpr PixelSize kStage{800, 600};

// Fit keeps 4:3 within the window: 1920 x 1080 is height-bound, so 1080 x 4 / 3 = 1440 wide, and
// 1600 x 700 gives 700 x 4 / 3 = 933.3, truncated to 933.
TEST(AreaScaling, FitIsTheLargestSizeOfTheStagesShapeAndNeverSmallerThanTheStage)
{
    struct Case {
        // Client is the picture being scaled and shown is the expected result, with the window as
        // the space offered.
        PixelSize window, client, shown;
    } cases[] = {
        {{1920, 1080}, kStage, {1440, 1080}}, {{1366, 768}, kStage, {1024, 768}},
        {{1280, 1024}, kStage, {1280, 960}},  {{1680, 1050}, kStage, {1400, 1050}},
        {{1500, 1000}, kStage, {1333, 1000}}, {{2560, 1440}, kStage, {1920, 1440}},
        {{800, 600}, kStage, {800, 600}},     {{640, 480}, {640, 480}, {640, 480}},
        {{700, 500}, kStage, {800, 600}},     // too small: shown 1:1 and clipped
        {{1600, 700}, kStage, {933, 700}},
    };
    for (const Case& c : cases) {
        PixelSize got = ShownSize(c.window, c.client, kScaleFit);
        EXPECT_EQ(got.width, c.shown.width) << c.window.width << " x " << c.window.height;
        EXPECT_EQ(got.height, c.shown.height) << c.window.width << " x " << c.window.height;
    }
    // The 1440-wide fit sits centred in 1920: (1920 - 1440) / 2 = 240 to the left, with none
    // above.
    ClientPlacement at = PlaceClient(PixelSize{1920, 1080}, kStage, kScaleFit);
    EXPECT_EQ(at.left, 240);
    EXPECT_EQ(at.top, 0);
    EXPECT_EQ(at.visibleWidth, 800);
    EXPECT_EQ(at.visibleHeight, 600);
    // A 1.8 x fit has no whole factor, so WholeScale reports 0, while a requested 2 that fits in
    // 2560 x 1440 reports 2.
    EXPECT_EQ(at.WholeScale(), 0);
    EXPECT_EQ(PlaceClient(PixelSize{2560, 1440}, kStage, 2).WholeScale(), 2);
}

// A scale of 3 at 3840 x 2160 needs 2400 x 1800, which fits, so a requested 4 (3200 x 2400) drops
// to 3. Auto picks the largest whole factor: 1 at 1920 x 1080, since 1600 x 1200 is too tall.
TEST(AreaScaling, AScaleThatDoesNotFitBecomesTheLargestThatDoesAndSaysSo)
{
    struct Case {
        int requested;
        PixelSize area;
        int scale;
        // Whether ResolveScale must explain itself, which happens only when it lowered a requested
        // number.
        bool noted;
    } cases[] = {
        {kScaleFit, {1920, 1080}, kScaleFit, false}, {kScaleAuto, {1920, 1080}, 1, false},
        {kScaleAuto, {2560, 1440}, 2, false},        {4, {1024, 768}, 1, true},
        {4, {1920, 1080}, 1, true},                  {2, {1920, 1080}, 1, true},
        {2, {2560, 1440}, 2, false},                 {4, {3840, 2160}, 3, true},
        {1, {640, 480}, 1, false},
    };
    for (const Case& c : cases) {
        std::string note;
        EXPECT_EQ(ResolveScale(c.requested, c.area, kStage, &note), c.scale) << c.requested;
        // The note is written exactly when the scale was reduced, and it must name the scale
        // chosen.
        EXPECT_EQ(!note.empty(), c.noted) << note;
        if (c.noted) {
            EXPECT_NE(note.find("scale " + std::to_string(c.scale)), std::string::npos) << note;
        }
    }
}

// The weights of every screen pixel add up to one whole, and every client
// pixel gets exactly its share of the screen, seams included.
TEST(AreaScaling, EveryClientPixelGetsTheSameShareOfTheScreen)
{
    // Each pair is client pixels to screen pixels along one axis; 7 to 13 is a small uneven ratio
    // that tests rounding at every seam.
    for (PixelSize axis : {PixelSize{800, 1440}, PixelSize{600, 1080}, PixelSize{800, 1024}, PixelSize{600, 768},
                           PixelSize{600, 1000}, PixelSize{7, 13}}) {
        // For each screen pixel j, first is the client pixel it starts in and weight is that
        // pixel's part out of 256; the rest goes to the next client pixel.
        AxisSpans spans = MakeAxisSpans(axis.width, axis.height);
        std::vector<double> share(axis.width);
        for (int j = 0; j < axis.height; ++j) {
            share[spans.first[j]] += spans.weight[j] / 256.0;
            // A weight of 256 means the screen pixel lies wholly inside one client pixel, so
            // nothing goes to first + 1, which may be past the end.
            if (spans.weight[j] < 256) share[spans.first[j] + 1] += (256 - spans.weight[j]) / 256.0;
        }
        // Each client pixel should receive screen/client of the screen, for example 1440 / 800 =
        // 1.8, allowing 1/256 for the weights' rounding.
        double factor = double(axis.height) / axis.width;
        for (int i = 0; i < axis.width; ++i)
            ASSERT_NEAR(share[i], factor, 1.0 / 256) << axis.width << " -> " << axis.height << ", pixel " << i;
        // The spans must start at the first screen pixel and end at the last, leaving no gap or
        // overrun at either side.
        EXPECT_EQ(spans.Begin(0), 0);
        EXPECT_EQ(spans.End(axis.width), axis.height);
    }
}

// A black 32-bit RGB888 surface, freed with its owner, against which copies are read back.
struct Target {
    explicit Target(PixelSize size) : surface(SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 0,
                                                                             SDL_PIXELFORMAT_RGB888))
    {
        SDL_FillRect(surface, nullptr, 0);
    }
    ~Target() { SDL_FreeSurface(surface); }
    uint32_t At(int x, int y) const
    {
        // The pitch is in bytes, so it is divided by 4 for 32-bit pixels; the mask drops the
        // unused top byte.
        return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] & 0xFFFFFF;
    }
    SDL_Surface* surface;
};

// One white stage pixel on black, copied with its neighbours at `factor`
// from (x, y): the light it gives (in white screen pixels) and the screen
// pixels it spreads over across and down.
struct Spot {
    // Light is counted in whole white screen pixels, so a pixel half covered adds 0.5.
    double light = 0;
    int across = 0, down = 0;
};

Spot ScaleOneWhitePixel(PixelSize shown, int x, int y)
{
    // Index 0 stays black because the palette is zero-initialised, and index 1 is the only white
    // pixel.
    std::vector<uint8_t> stage(kStage.width * kStage.height, 0);
    stage[y * kStage.width + x] = 1;
    PaletteColor palette[256] = {};
    palette[1] = PaletteColor{255, 255, 255};
    // The second field is the row length in bytes: the width for this 8-bit source, and three
    // times it for the 24-bit source in the colour test.
    PixelBlock block{stage.data(), kStage.width, kStage.width, kStage.height, 8};
    AxisSpans xs = MakeAxisSpans(kStage.width, shown.width), ys = MakeAxisSpans(kStage.height, shown.height);
    Target target(shown);
    // The copy of the pixel alone covers every screen pixel it touches.
    SDL_Rect written = BlitAreaWeighted(target.surface, 0, 0, xs, ys, x, y, x + 1, y + 1, shown.width, shown.height,
                                        block, 0, 0, palette);
    Spot spot;
    // The bounds start inverted so that the first lit pixel sets all four.
    int minX = shown.width, maxX = -1, minY = shown.height, maxY = -1;
    for (int sy = written.y; sy < written.y + written.h; ++sy)
        for (int sx = written.x; sx < written.x + written.w; ++sx) {
            uint32_t v = target.At(sx, sy);
            if (!v) continue;
            // Averages the three channels as a fraction of 255, so partly covered edge pixels add
            // their share.
            spot.light += ((v >> 16) + ((v >> 8) & 0xFF) + (v & 0xFF)) / (3 * 255.0);
            minX = std::min(minX, sx), maxX = std::max(maxX, sx);
            minY = std::min(minY, sy), maxY = std::max(maxY, sy);
        }
    spot.across = maxX - minX + 1;
    spot.down = maxY - minY + 1;
    return spot;
}

// A stage pixel covers fx x fy screen pixels, for example 1.8 x 1.8 = 3.24 at 1440 x 1080, within
// 5% wherever its seams fall.
TEST(AreaScaling, OneStagePixelGivesTheSameLightWhereverItStandsAndStaysSharp)
{
    // 1.8 x on 1920 x 1080 and 1.28 x on 1366 x 768.
    for (PixelSize shown : {PixelSize{1440, 1080}, PixelSize{1024, 768}}) {
        const double fx = double(shown.width) / kStage.width, fy = double(shown.height) / kStage.height;
        // Takes the first few columns, where seams differ from one pixel to the next, then the
        // middle and the last one.
        for (int x : {0, 1, 2, 3, 4, 5, 17, 400, 401, 799})
            for (int y : {0, 1, 2, 3, 4, 9, 300, 599}) {
                Spot spot = ScaleOneWhitePixel(shown, x, y);
                SCOPED_TRACE(testing::Message() << shown.width << " x " << shown.height << ", pixel (" << x << ", " << y
                                                << ")");
                EXPECT_NEAR(spot.light, fx * fy, 0.05 * fx * fy);
                // An edge falling partway through a screen pixel can touch one more: 1.8 x may
                // spread over ceil(1.8) + 1 = 3 pixels.
                EXPECT_LE(spot.across, int(std::ceil(fx)) + 1);
                EXPECT_LE(spot.down, int(std::ceil(fy)) + 1);
            }
    }
}

// Copying the stage area by area, in any order, gives the screen one copy
// of the whole stage gives: the seams at an area's edges read the stage
// pixels beyond it.
TEST(AreaScaling, CopiesOfUpdateAreasPieceTogetherTheWholePicture)
{
    // Scrambles the indices so neighbouring pixels differ and any seam read from the wrong stage
    // pixel changes the result.
    std::vector<uint8_t> stage(kStage.width * kStage.height);
    for (size_t i = 0; i < stage.size(); ++i) stage[i] = uint8_t((i * 2654435761u) >> 24);
    PaletteColor palette[256];
    // Gives every index a distinct colour; i * 7 wraps in uint8_t.
    for (int i = 0; i < 256; ++i) palette[i] = PaletteColor{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    PixelBlock block{stage.data(), kStage.width, kStage.width, kStage.height, 8};
    const PixelSize window{1366, 768};
    // Uses the 1366 x 768 fit, which the fit cases show as 1024 x 768, a 1.28 x factor.
    ClientPlacement at = PlaceClient(window, kStage, kScaleFit);
    AxisSpans xs = MakeAxisSpans(kStage.width, at.shown.width), ys = MakeAxisSpans(kStage.height, at.shown.height);
    Target whole(window), pieces(window);
    // The reference: the whole stage copied in one call.
    BlitAreaWeighted(whole.surface, at.left, at.top, xs, ys, 0, 0, 800, 600, window.width, window.height, block, 0, 0,
                     palette);
    // Areas of odd sizes, overlapping, none on a whole screen pixel.
    for (int y = 0; y < 600; y += 37)
        for (int x = 0; x < 800; x += 53)
            BlitAreaWeighted(pieces.surface, at.left, at.top, xs, ys, x, y, x + 61, y + 41, window.width, window.height,
                             block, 0, 0, palette);
    // Counts every mismatch but reports only the first three, so a broken seam does not flood the
    // output.
    int wrong = 0;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x)
            if (whole.At(x, y) != pieces.At(x, y) && ++wrong <= 3) ADD_FAILURE() << "(" << x << ", " << y << ")";
    EXPECT_EQ(wrong, 0);
    // Nothing outside the shown stage.
    EXPECT_EQ(whole.At(at.left - 1, 300), 0u);
    // The column just past the shown stage stays black, so the copy does not spill beyond it.
    EXPECT_EQ(whole.At(at.left + at.shown.width, 300), 0u);
    // At least one of the shown stage's edge columns is lit, so the copy reached the edges.
    EXPECT_NE(whole.At(at.left, 300) | whole.At(at.left + at.shown.width - 1, 300), 0u);
}

// Every target format shows the same colours, as far as it can hold them,
// from either kind of source.
TEST(AreaScaling, EveryTargetFormatAndSourceKindGivesTheSameColours)
{
    // These sizes give uneven factors on both axes: 16 / 9 = 1.78 and 12 / 7 = 1.71.
    constexpr PixelSize client{9, 7}, shown{16, 12};  // 1.78 x and 1.71 x
    std::vector<uint8_t> indexed(client.width * client.height), bgr(client.width * client.height * 3);
    PaletteColor palette[256] = {};
    // Pixel i uses palette colour i, and the 24-bit source stores that same colour in B, G, R
    // order, so both sources hold one picture.
    for (int i = 0; i < client.width * client.height; ++i) {
        palette[i] = PaletteColor{uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 91)};
        indexed[i] = uint8_t(i);
        bgr[i * 3] = palette[i].b, bgr[i * 3 + 1] = palette[i].g, bgr[i * 3 + 2] = palette[i].r;
    }
    const PixelBlock sources[] = {{indexed.data(), client.width, client.width, client.height, 8},
                                  {bgr.data(), client.width * 3, client.width, client.height, 24}};
    AxisSpans xs = MakeAxisSpans(client.width, shown.width), ys = MakeAxisSpans(client.height, shown.height);
    // The reference colours come from the 8-bit source copied into RGB888, which holds every
    // channel in full.
    Target reference(shown);
    BlitAreaWeighted(reference.surface, 0, 0, xs, ys, 0, 0, client.width, client.height, shown.width, shown.height,
                     sources[0], 0, 0, palette);
    for (uint32_t format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888,
                            SDL_PIXELFORMAT_BGR24, SDL_PIXELFORMAT_RGB565})
        for (const PixelBlock& source : sources) {
            SCOPED_TRACE(testing::Message() << SDL_GetPixelFormatName(format) << ", " << source.bitsPerPixel << "-bit");
            SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, shown.width, shown.height, 0, format);
            ASSERT_NE(target, nullptr) << SDL_GetError();
            BlitAreaWeighted(target, 0, 0, xs, ys, 0, 0, client.width, client.height, shown.width, shown.height, source,
                             0, 0, palette);
            // A 2-byte format keeps only 5 or 6 bits per channel, so up to 8 off is allowed there;
            // the others must match exactly.
            const int slack = SDL_BYTESPERPIXEL(format) == 2 ? 8 : 0;
            for (int y = 0; y < shown.height; ++y)
                for (int x = 0; x < shown.width; ++x) {
                    const uint8_t* at = static_cast<const uint8_t*>(target->pixels) + y * target->pitch +
                                        x * target->format->BytesPerPixel;
                    uint32_t value = 0;
                    // Copies exactly BytesPerPixel bytes, so 2- and 3-byte pixels read without
                    // overrunning or misaligning.
                    std::memcpy(&value, at, target->format->BytesPerPixel);
                    uint8_t r, g, b, a;
                    SDL_GetRGBA(value, target->format, &r, &g, &b, &a);
                    const uint32_t want = reference.At(x, y);
                    EXPECT_NEAR(r, int(want >> 16), slack) << x << ", " << y;
                    EXPECT_NEAR(g, int((want >> 8) & 0xFF), slack) << x << ", " << y;
                    EXPECT_NEAR(b, int(want & 0xFF), slack) << x << ", " << y;
                    // Formats with an alpha channel must still come out fully opaque.
                    EXPECT_EQ(a, 255) << "opaque";
                }
            SDL_FreeSurface(target);
        }
}

// A screen pixel maps to the stage pixel that covers its centre: the one of
// the two it shows that has at least half its area.
TEST(AreaScaling, ThePointerLandsOnTheStagePixelThatCoversTheScreenPixelsCentre)
{
    for (PixelSize window : {PixelSize{1920, 1080}, PixelSize{1366, 768}, PixelSize{1500, 1000}}) {
        ClientPlacement at = PlaceClient(window, kStage, kScaleFit);
        AxisSpans xs = MakeAxisSpans(kStage.width, at.shown.width);
        for (int j = 0; j < at.shown.width; ++j) {
            // ClientX maps a screen column back to a stage column.
            int got = at.ClientX(at.left + j);
            // Takes the weight that the chosen stage pixel has in this screen column: its own
            // weight if it is the first, the remainder if it is the second, and -1 if it is
            // neither.
            int weight = got == xs.first[j] ? xs.weight[j] : got == xs.first[j] + 1 ? 256 - xs.weight[j] : -1;
            // The weight must be at least about half of 256, with one step allowed for rounding,
            // so the pointer lands on the pixel covering the centre.
            ASSERT_GE(weight, 127) << window.width << ": screen column " << j << " -> " << got;
        }
        // Columns just outside the shown stage map one past either edge, to -1 and 800.
        EXPECT_EQ(at.ClientX(at.left - 1), -1);
        EXPECT_EQ(at.ClientX(at.left + at.shown.width), 800);
        EXPECT_EQ(at.ClientY(at.top + at.shown.height - 1), 599);
        // Across the stage the mapping steps one stage pixel at a time, so
        // every stage pixel can be pointed at.
        int previous = at.ClientX(at.left);
        EXPECT_EQ(previous, 0);
        // Columns must step by at most one stage pixel, so no stage column is skipped.
        for (int j = 1; j < at.shown.width; ++j) {
            int got = at.ClientX(at.left + j);
            ASSERT_TRUE(got == previous || got == previous + 1) << window.width << ": screen column " << j;
            previous = got;
        }
        // The last column reaches 799, so every stage column can be pointed at.
        EXPECT_EQ(previous, 799);
    }
}

}  // namespace
