#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "tests/casts/CastFixture.h"

namespace {

// A red disc of radius 15 at (20, 20) on white, with a white ring inside it
// (radius 6 to 9) around a red centre: the ring touches no border.
uint32_t RingPicture(int x, int y, int bits)
{
    const int d2 = (x - 20) * (x - 20) + (y - 20) * (y - 20);
    const bool white = d2 > 15 * 15 || (d2 >= 6 * 6 && d2 < 9 * 9);
    if (bits == 8)
        return white ? kWhite : kRed;
    return white ? 0xFFFFFF : 0xFF0000;
}

class MaskByDepth : public CastTest, public ::testing::WithParamInterface<int> {};

TEST_P(MaskByDepth, MatteKeepsAnEnclosedRingOpaqueAndTheTransparentMaskDoesNot)
{
    const int bits = GetParam();
    const uint32_t red = bits == 8 ? kRed : 0xFF0000;
    auto ring = [bits](int x, int y) { return RingPicture(x, y, bits); };
    TGraphicCast* matte = PaintedCast("Matte", 40, 40, bits, ring, kMaskMatte);
    TGraphicCast* keyed = PaintedCast("Keyed", 40, 40, bits, ring, kMaskTransparent);

    const TRect disc{5, 5, 36, 36};
    EXPECT_EQ(matte->Bounds, disc);
    EXPECT_EQ(keyed->Bounds, disc);

    // A ring pixel, the centre, and a corner of the background.
    EXPECT_EQ(Pixel(matte->Mask, 27, 20), Black(bits));
    EXPECT_EQ(Pixel(matte->Image, 27, 20), White(bits));
    EXPECT_EQ(Pixel(keyed->Mask, 27, 20), White(bits));
    EXPECT_EQ(Pixel(keyed->Image, 27, 20), Black(bits));
    for (TGraphicCast* c : {matte, keyed}) {
        EXPECT_EQ(Pixel(c->Mask, 20, 20), Black(bits));
        EXPECT_EQ(Pixel(c->Image, 20, 20), red);
        EXPECT_EQ(Pixel(c->Mask, 0, 0), White(bits));
        EXPECT_EQ(Pixel(c->Image, 0, 0), Black(bits));
        EXPECT_EQ(Pixel(c->Mask, 39, 39), White(bits));
    }
}

TEST_P(MaskByDepth, AllWhiteAndNoWhitePicturesKeepTheFullRectangle)
{
    const int bits = GetParam();
    const uint32_t white = White(bits);
    const uint32_t red = bits == 8 ? kRed : 0xFF0000;
    for (MaskMode mode : {kMaskMatte, kMaskTransparent}) {
        TGraphicCast* blank = PaintedCast("Blank", 7, 5, bits, [&](int, int) { return white; }, mode);
        TGraphicCast* solid = PaintedCast("Solid", 7, 5, bits, [&](int, int) { return red; }, mode);
        EXPECT_EQ(blank->Bounds, (TRect{0, 0, 7, 5}));
        EXPECT_EQ(solid->Bounds, (TRect{0, 0, 7, 5}));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                EXPECT_EQ(Pixel(blank->Mask, x, y), White(bits));
                EXPECT_EQ(Pixel(blank->Image, x, y), Black(bits));
                EXPECT_EQ(Pixel(solid->Mask, x, y), Black(bits));
                EXPECT_EQ(Pixel(solid->Image, x, y), red);
            }
    }
}

TEST_P(MaskByDepth, SwitchingModesWorksOnThePictureAsItStands)
{
    const int bits = GetParam();
    TGraphicCast* cast = PaintedCast("Ring", 40, 40, bits, [bits](int x, int y) { return RingPicture(x, y, bits); });
    EXPECT_EQ(cast->Mode, kMaskNone);
    EXPECT_EQ(cast->Mask.Handle, nullptr);

    cast->SetMaskMode(kMaskMatte);
    void* maskStore = cast->Mask.Handle;
    ASSERT_NE(maskStore, nullptr);

    // To mode 2: the background is black by now, so only the ring is
    // transparent and the whole picture counts as opaque for the bounds.
    cast->SetMaskMode(kMaskTransparent);
    EXPECT_EQ(cast->Mask.Handle, maskStore);
    EXPECT_EQ(cast->Bounds, (TRect{0, 0, 40, 40}));
    EXPECT_EQ(Pixel(cast->Mask, 0, 0), Black(bits));
    EXPECT_EQ(Pixel(cast->Mask, 27, 20), White(bits));
    EXPECT_EQ(Pixel(cast->Image, 27, 20), Black(bits));

    // The same mode again changes nothing, even when the picture did.
    SetPixel(cast->Image, 0, 0, White(bits));
    cast->SetMaskMode(kMaskTransparent);
    EXPECT_EQ(Pixel(cast->Mask, 0, 0), Black(bits));

    // Back to mode 0: the mask stays but the bounds are the whole picture,
    // whose former transparent pixels now show black.
    SetPixel(cast->Image, 0, 0, Black(bits));
    cast->SetMaskMode(kMaskNone);
    EXPECT_EQ(cast->Mask.Handle, maskStore);
    EXPECT_EQ(cast->Bounds, (TRect{0, 0, 40, 40}));
    EXPECT_EQ(Pixel(cast->Image, 27, 20), Black(bits));
}

INSTANTIATE_TEST_SUITE_P(Depths, MaskByDepth, ::testing::Values(8, 24),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "Bit"; });

// The white pixels reachable from the border through white, found by a
// plain flood fill: what the matte passes must arrive at.
std::vector<bool> FloodFromBorder(const std::vector<uint8_t>& white, int w, int h)
{
    std::vector<bool> reached(white.size(), false);
    std::deque<int> todo;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && white[y * w + x]) {
                reached[y * w + x] = true;
                todo.push_back(y * w + x);
            }
    while (!todo.empty()) {
        int p = todo.front();
        todo.pop_front();
        int x = p % w, y = p / w;
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h)
                continue;
            int q = n[1] * w + n[0];
            if (white[q] && !reached[q]) {
                reached[q] = true;
                todo.push_back(q);
            }
        }
    }
    return reached;
}

TEST_F(CastTest, MatteFindsExactlyTheWhiteConnectedToTheBorder)
{
    std::mt19937 random(7);
    // Winding corridors need many passes in all four directions.
    const int w = 61, h = 47;
    for (int round = 0; round < 12; ++round) {
        std::vector<uint8_t> white(w * h);
        for (auto& p : white)
            p = random() % 100 < 58;
        TGraphicCast* cast = PaintedCast("Random", w, h, 8, [&](int x, int y) { return white[y * w + x] ? kWhite : kRed; },
                                         kMaskMatte);
        std::vector<bool> expected = FloodFromBorder(white, w, h);
        int mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mismatches += (Pixel(cast->Mask, x, y) == kWhite) != expected[y * w + x];
        EXPECT_EQ(mismatches, 0) << "round " << round;
    }
}

TEST_F(CastTest, MatteWindsThroughNestedRingsIntoTheMiddle)
{
    // Concentric square rings, white and red in turn, each red ring opened
    // once, on the top and the bottom side in turn: the centre is reached
    // only by going half way round every white ring.
    const int n = 33, c = 16;
    std::vector<uint8_t> white(n * n, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int d = std::max(std::abs(x - c), std::abs(y - c));
            const int k = c - d;  // ring number from the border
            const bool gap = k % 2 == 1 && x == c && y == (k % 4 == 1 ? c - d : c + d);
            white[y * n + x] = k % 2 == 0 || gap;
        }
    TGraphicCast* cast = PaintedCast("Rings", n, n, 8, [&](int x, int y) { return white[y * n + x] ? kWhite : kRed; },
                                     kMaskMatte);
    std::vector<bool> expected = FloodFromBorder(white, n, n);
    ASSERT_TRUE(expected[c * n + c]);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            ASSERT_EQ(Pixel(cast->Mask, x, y) == kWhite, expected[y * n + x]) << x << "," << y;
}

TEST_F(CastTest, TwentyFourBitWhiteNeedsAllThreeComponentsFull)
{
    const uint32_t colours[] = {0xFFFFFF, 0xFFFFFE, 0xFEFFFF, 0x000000};
    TGraphicCast* cast = PaintedCast("Greys", 4, 1, 24, [&](int x, int) { return colours[x]; }, kMaskTransparent);
    EXPECT_EQ(Pixel(cast->Mask, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(cast->Mask, 1, 0), 0u);
    EXPECT_EQ(Pixel(cast->Mask, 2, 0), 0u);
    EXPECT_EQ(Pixel(cast->Image, 1, 0), 0xFFFFFEu);
    EXPECT_EQ(cast->Bounds, (TRect{1, 0, 4, 1}));
}

// Swaps in an inverted colour table's mask values for the test's lifetime.
struct InvertedMasks {
    InvertedMasks() { MaskWhite = 0; MaskBlack = 255; }
    ~InvertedMasks() { MaskWhite = 255; MaskBlack = 0; }
};

TEST_F(CastTest, AnInvertedTableSwapsWhiteAndBlack)
{
    InvertedMasks inverted;
    TGraphicCast* cast = PaintedCast("Inverted", 5, 3, 8, [](int x, int) { return x == 2 ? 7u : 0u; }, kMaskTransparent);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(Pixel(cast->Mask, x, 1), x == 2 ? 255u : 0u);
        EXPECT_EQ(Pixel(cast->Image, x, 1), x == 2 ? 7u : 255u);
    }
    EXPECT_EQ(cast->Bounds, (TRect{2, 0, 3, 3}));
}

TEST_F(CastTest, UnsupportedDepthsAreFatal)
{
    TGraphicCast* cast = PaintedCast("Odd", 4, 4, 8, [](int, int) { return kRed; });
    CopyDib(cast->Mask, cast->Image);
    cast->Image.BitsPerPixel = cast->Mask.BitsPerPixel = 16;
    EXPECT_FATAL(cast->SetMaskMode(kMaskTransparent), "Unknown color depth for cast Odd");
    cast->Mode = kMaskNone;
    EXPECT_FATAL(cast->SetMaskMode(5), "Unimplemented color depth for Cast");
}

TEST_F(CastTest, RegistrationPointIsTheUncroppedCentre)
{
    TGraphicCast* cropped = PaintedCast("Cropped", 73, 85, 8, [](int, int) { return kRed; });
    cropped->Image.FullImage = TRect{0, 0, 96, 144};
    cropped->Image.Crop = TRect{12, 19, 85, 104};
    cropped->SetRegistrationPoint(73 / 2, 85 / 2);
    EXPECT_EQ(cropped->RegistrationX, 36);
    EXPECT_EQ(cropped->RegistrationY, 53);

    TGraphicCast* whole = PaintedCast("Whole", 73, 85, 8, [](int, int) { return kRed; });
    EXPECT_EQ(whole->RegistrationX, 36);
    EXPECT_EQ(whole->RegistrationY, 42);
}

TEST_F(CastTest, CastsCollideOnlyWhereBothAreOpaque)
{
    // Left half opaque; right half opaque.
    auto leftHalf = [](int x, int) { return x < 5 ? kRed : kWhite; };
    auto rightHalf = [](int x, int) { return x >= 5 ? kRed : kWhite; };
    TGraphicCast* a = PaintedCast("A", 10, 4, 8, leftHalf, kMaskTransparent);
    TGraphicCast* b = PaintedCast("B", 10, 4, 8, rightHalf, kMaskTransparent);
    TGraphicCast* plain = PaintedCast("Plain", 10, 4, 8, leftHalf);
    TGraphicCast* clear = PaintedCast("Clear", 10, 4, 8, [](int, int) { return kWhite; }, kMaskTransparent);
    const TRect all{0, 0, 10, 4};
    const TRect leftPart{0, 0, 5, 4};
    const TRect rightPart{5, 0, 10, 4};
    struct Case {
        TGraphicCast* a;
        TRect ra;
        TGraphicCast* b;
        TRect rb;
        bool expected;
    } cases[] = {
        {plain, all, plain, all, true},          // no masks: the overlap is enough
        {a, all, b, all, false},                 // opaque halves side by side
        {a, leftPart, b, rightPart, true},       // a's left half over b's right half
        {clear, all, plain, all, false},         // all transparent against unmasked
        {plain, all, clear, all, false},
        {a, rightPart, plain, all, false},       // only a's mask is read
        {plain, rightPart, a, leftPart, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CastsCollide(c.a, c.ra, c.b, c.rb), c.expected) << c.a->Name << " / " << c.b->Name;
}

TEST(CastNames, PrefixesAreDroppedAndMirroredVariantsTagged)
{
    struct Case {
        const char* entry;
        bool x, y;
        const char* name;
    } cases[] = {
        {"%Alligator Bite 4b.bmp", false, false, "Alligator Bite 4b.bmp"},
        {"%Alligator Bite 4b.bmp", true, false, "Alligator Bite 4bRX.bmp"},
        {"$Drop.bmp", false, true, "DropRY.bmp"},
        {"%$Frog.bmp", true, true, "FrogRXY.bmp"},
        {"$%Frog.bmp", false, false, "Frog.bmp"},
        {"199ZUB.bmp", false, false, "199ZUB.bmp"},
        {"%%An Extremely Long Name.bmp", false, false, "An Extremely Long Name.b"},  // cut to 24
        {"%A Twenty Char Name.bmp", true, false, "A Twenty Char NameRX.bmp"},    // exactly 24
        {"%$A Twenty Char Name.bmp", true, true, "A Twenty Char NamRXY.bmp"},    // tag and extension kept
    };
    for (const Case& c : cases) {
        char name[kMaxCastName + 1];
        std::memset(name, 'z', sizeof name);
        CastNameFromEntry(name, c.entry, c.x, c.y);
        EXPECT_STREQ(name, c.name) << c.entry;
    }
}

}  // namespace
