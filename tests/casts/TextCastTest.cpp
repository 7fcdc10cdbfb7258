/*
 * Checks TTextCast, a registered cast whose picture is text drawn from the font table. The tests
 * cover glyph placement and colour at 8 and 24 bits, composing text through its mask, the pen
 * advance between draws, and fatal errors. GlyphBox measures the ink as the box and count of mask
 * pixels that are not white. A draw follows SetFontIndex, SetTextColor and ClearText. DrawText
 * returns false when a line will not fit and leaves the picture empty.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "casts/TextCast.h"
#include "graphics/Fonts.h"
#include "tests/casts/CastFixture.h"
#include "tests/support/CaseNames.h"

namespace {

struct Box {
    // Left and top start high and right and bottom at -1, so the first ink pixel sets all four. A
    // box with no ink keeps count at 0.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
};

// Where the mask is not white: the drawn glyphs.
Box GlyphBox(const DibBitmap& mask, uint32_t white)
{
    Box box;
    for (int y = 0; y < mask.Height; ++y)
        for (int x = 0; x < mask.Width; ++x)
            if (CastTest::Pixel(mask, x, y) != white) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x + 1);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y + 1);
                ++box.count;
            }
    return box;
}

struct ColourCase {
    int32_t color;
    // For example, light grey lands on kGrey (238, 238, 238) at 8 bits but is 0xF0F0F0 at 24 bits.
    uint32_t pixel8;   // the nearest entry of the test table
    uint32_t pixel24;  // 0x00RRGGBB
};

std::ostream& operator<<(std::ostream& os, const ColourCase& c)
{
    return os << "colour " << c.color << " as " << std::hex << c.pixel24 << std::dec;
}

class TextByColour : public CastTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(TextByColour, ADigitIsDrawnCentredAtTheTopWithItsMaskWhiteElsewhere)
{
    for (int depth : {8, 24}) {
        // The depth is set before constructing the cast, so each pass builds a bitmap of that
        // depth.
        stage->Depth = depth;
        TTextCast cast(stage, "Score", 50, 23, kMaskTransparent);
        cast.SetFontIndex(0);
        cast.SetTextColor(GetParam().color);
        cast.ClearText();
        ASSERT_TRUE(cast.DrawText("7"));
        // One line moves the pen 20 rows down.
        EXPECT_EQ(cast.PenY, 20);

        const uint32_t ink = depth == 8 ? GetParam().pixel8 : GetParam().pixel24;
        Box glyph = GlyphBox(cast.Mask, White(depth));
        ASSERT_GT(glyph.count, 10);
        EXPECT_GE(glyph.top, 0);
        EXPECT_LE(glyph.bottom, 20);
        // The glyph is centred within 2 pixels of 50 / 2 = 25.
        EXPECT_NEAR((glyph.left + glyph.right) / 2.0, 25, 2.0);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 50; ++x) {
                const uint32_t m = Pixel(cast.Mask, x, y);
                const uint32_t i = Pixel(cast.Image, x, y);
                // Outside the glyph the mask is white and the image black. Inside, both hold the
                // ink colour.
                if (m == White(depth)) {
                    ASSERT_EQ(i, Black(depth)) << x << "," << y;
                } else {
                    ASSERT_EQ(m, ink) << x << "," << y;
                    ASSERT_EQ(i, ink) << x << "," << y;
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, TextByColour,
                         ::testing::Values(ColourCase{kTextBlack, kBlack, 0x000000},
                                           ColourCase{kTextYellow, kYellow, 0xFFFF00},
                                           ColourCase{kTextLightGrey, kGrey, 0xF0F0F0}),
                         ByPrintedName());

TEST_F(CastTest, TextComposesOntoTheStageThroughItsMask)
{
    TTextCast cast(stage, "Pad", 60, 50, kMaskTransparent);
    cast.SetFontIndex(0);
    cast.SetTextColor(kTextYellow);
    cast.ClearText();
    ASSERT_TRUE(cast.DrawText("25"));
    DibBitmap surface;
    InitDibBitmap(surface);
    CreateDib(surface, 60, 50, 8);
    for (int y = 0; y < 50; ++y)
        std::fill_n(ScanLine(surface, y), 60, kRed);
    const TRect all{0, 0, 60, 50};
    // The AND then OR blend works as follows. Under white mask, red 1 & 255 = 1 and 1 | 0 stays
    // red. Under the glyph, 1 & 3 = 1 and 1 | 3 = 3, which is yellow.
    BlitDib(surface, all, cast.Mask, all, SRCAND);
    BlitDib(surface, all, cast.Image, all, SRCPAINT);
    int yellow = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            const uint32_t p = Pixel(surface, x, y);
            ASSERT_EQ(p, Pixel(cast.Mask, x, y) == kWhite ? kRed : kYellow) << x << "," << y;
            yellow += p == kYellow;
        }
    EXPECT_GT(yellow, 10);
}

TEST_F(CastTest, ASecondDrawWithoutClearLandsOneTextHeightLower)
{
    TTextCast cast(stage, "Facts", 50, 50, kMaskTransparent);
    cast.ClearText();
    ASSERT_TRUE(cast.DrawText("1"));
    Box first = GlyphBox(cast.Mask, kWhite);
    // Without ClearText the second draw erases the first, which is why the counts are equal, and
    // lands 20 rows lower.
    ASSERT_TRUE(cast.DrawText("1"));
    Box second = GlyphBox(cast.Mask, kWhite);
    EXPECT_EQ(cast.PenY, 40);
    EXPECT_EQ(second.count, first.count);  // only the second text shows
    EXPECT_EQ(second.top, first.top + 20);
    EXPECT_EQ(second.left, first.left);

    // The third would need rows 40 to 60 of a 50-row picture.
    EXPECT_FALSE(cast.DrawText("1"));
    EXPECT_EQ(GlyphBox(cast.Mask, kWhite).count, 0);
    EXPECT_EQ(cast.PenY, 40);

    cast.ClearText();
    EXPECT_EQ(cast.PenY, 0);
    ASSERT_TRUE(cast.DrawText("1"));
    EXPECT_EQ(GlyphBox(cast.Mask, kWhite).top, first.top);
}

TEST_F(CastTest, TextThatDoesNotFitLeavesThePictureEmpty)
{
    // The pen advance is 20 rows, yet a 20-row picture fits no line, while the 23-row casts above
    // do.
    TTextCast cast(stage, "Small", 50, 20, kMaskTransparent);  // exactly one line high
    cast.ClearText();
    EXPECT_FALSE(cast.DrawText("9"));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x) {
            ASSERT_EQ(Pixel(cast.Mask, x, y), kWhite);
            ASSERT_EQ(Pixel(cast.Image, x, y), kBlack);
        }
    // After the failed draw the picture is empty and the pen has not moved.
    EXPECT_EQ(cast.PenY, 0);
}

TEST_F(CastTest, BadFontIndexOrColourIsFatal)
{
    TTextCast cast(stage, "Bad", 50, 23, kMaskTransparent);
    // FontTable.Count is one past the last valid index.
    cast.SetFontIndex(FontTable.Count);
    EXPECT_FATAL(cast.DrawText("1"), "Font Index out of range");
    cast.SetFontIndex(2);
    // 0xFF0000 is not one of the text colours that the drawing code accepts.
    cast.SetTextColor(0xFF0000);
    EXPECT_FATAL(cast.DrawText("1"), "Unknown color for MyTextOut");
}

TEST_F(CastTest, ATextCastRegistersAndIsCentredOnItsPicture)
{
    const int32_t before = stage->CastMgr->Count;
    auto* cast = new TTextCast(stage, "Round Text", 51, 23, kMaskTransparent);
    // Construction registers the cast, and Find reaches it by name in any letter case.
    EXPECT_EQ(stage->CastMgr->Count, before + 1);
    EXPECT_EQ(stage->CastMgr->Find("round text"), cast);
    EXPECT_TRUE(cast->TextFlag);
    EXPECT_EQ(cast->Mode, kMaskTransparent);
    EXPECT_EQ(cast->Bounds, (TRect{0, 0, 51, 23}));
    EXPECT_EQ(cast->FullRect, cast->Bounds);
    // The registration point is the integer centre: 51 / 2 = 25 and 23 / 2 = 11.
    EXPECT_EQ(cast->RegistrationX, 25);
    EXPECT_EQ(cast->RegistrationY, 11);
    // The fixture's stage has depth 8, so the picture is 8 bits.
    EXPECT_EQ(cast->Image.BitsPerPixel, 8);
    EXPECT_EQ(cast->FontIndex, 0);
    EXPECT_EQ(cast->TextColor, kTextBlack);
    EXPECT_EQ(cast->Alignment, kAlignCentre);
}

}  // namespace
