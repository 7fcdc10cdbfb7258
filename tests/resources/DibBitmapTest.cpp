// Bitmap operations on raw rows: composition bytes, row order, clipping and
// the palette reader.
#include <gtest/gtest.h>

#include <cstring>

#include "ResourceTestSupport.h"
#include "platform/Stream.h"
#include "tests/support/Fatal.h"
#include "tests/support/CaseNames.h"

namespace {

// A read-only stream over a byte vector.
class ByteStream : public TStream {
public:
    // A stream over a fixed byte vector. Read gives back at most what is left, so at the end it
    // returns 0. Write stores nothing, and Seek ignores its arguments and returns the current
    // position.
    explicit ByteStream(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)) {}
    void SetSize(int32_t) override {}
    int32_t Read(void* buffer, int32_t count) override
    {
        // A short stream gives a short read. The 1023-byte case below depends on this to make
        // GetPalette fail.
        const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(Bytes.size()) - At);
        std::memcpy(buffer, Bytes.data() + At, static_cast<size_t>(n));
        At += n;
        return n;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int32_t Seek(int32_t, uint16_t) override { return At; }

private:
    std::vector<uint8_t> Bytes;
    int32_t At = 0;
};

// Each entry becomes four bytes: blue, green, red, then a zero. A 256-colour palette gives 1024
// bytes.
std::vector<uint8_t> ColourTable(const std::vector<Rgb>& palette)
{
    std::vector<uint8_t> table;
    for (const Rgb& c : palette) table.insert(table.end(), {c[2], c[1], c[0], 0});
    return table;
}

class DibBitmapTest : public ResourceTest {};

struct RowRuleCase {
    bool inverted;
    uint8_t target;
    uint8_t source;
    uint8_t afterAnd;
    uint8_t afterOr;
};

std::ostream& operator<<(std::ostream& os, const RowRuleCase& c)
{
    // The case prints its target and source in hex, so a failing case can be told apart by name.
    return os << (c.inverted ? "inverted " : "standard ") << std::hex << int(c.target) << " with " << int(c.source)
              << std::dec;
}

class RowRules : public ResourceTest, public ::testing::WithParamInterface<RowRuleCase> {};

TEST_P(RowRules, AndAndOrFollowTheTable)
{
    const RowRuleCase c = GetParam();
    // Swapping the mask values switches AndRow and OrRow to the inverted table.
    if (c.inverted) {
        MaskWhite = 0;
        MaskBlack = 255;
    }
    uint8_t t = c.target;
    AndRow(&t, &c.source, 1);
    EXPECT_EQ(t, c.afterAnd);
    t = c.target;
    OrRow(&t, &c.source, 1);
    EXPECT_EQ(t, c.afterOr);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, RowRules,
    ::testing::Values(
        // Standard table: plain bit arithmetic.
        RowRuleCase{false, 0x57, 0xFF, 0x57, 0xFF}, RowRuleCase{false, 0x57, 0x00, 0x00, 0x57},
        RowRuleCase{false, 0x00, 0x57, 0x00, 0x57}, RowRuleCase{false, 0x0F, 0x3C, 0x0C, 0x3F},
        // Inverted table: white (0) keeps the target under AND, black (255)
        // keeps it under OR; any other source byte replaces it.
        RowRuleCase{true, 0x57, 0x00, 0x57, 0x00}, RowRuleCase{true, 0x57, 0xFF, 0xFF, 0x57},
        RowRuleCase{true, 0x57, 0x33, 0x33, 0x33}),
    ByPrintedName());

TEST_F(DibBitmapTest, MaskedCompositionKeepsBackgroundWhereTheMaskIsWhite)
{
    // Stage row, mask (white transparent, black opaque) and image (black where transparent).
    uint8_t stage[4] = {10, 20, 30, 40};
    const uint8_t mask[4] = {255, 0, 0, 255};
    const uint8_t image[4] = {0, 77, 88, 0};
    // AND with the mask keeps 10 and 40 under the white 255 and clears the black middle. OR with
    // the image then leaves those two alone (their image bytes are 0) and writes 77 and 88.
    AndRow(stage, mask, 4);
    OrRow(stage, image, 4);
    EXPECT_EQ(std::vector<uint8_t>(stage, stage + 4), (std::vector<uint8_t>{10, 77, 88, 40}));
}

TEST_F(DibBitmapTest, ReverseRowPixels)
{
    uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    // The first argument is bytes per pixel. Whole pixels swap places, but the bytes inside each
    // pixel keep their order.
    ReverseRowPixels(3, rgb, 6);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));
    uint8_t odd[5] = {1, 2, 3, 4, 5};
    ReverseRowPixels(1, odd, 5);
    EXPECT_EQ(std::vector<uint8_t>(odd, odd + 5), (std::vector<uint8_t>{5, 4, 3, 2, 1}));
    // Trailing bytes that make no whole pixel stay where they are.
    uint8_t ragged[7] = {1, 2, 3, 4, 5, 6, 9};
    ReverseRowPixels(3, ragged, 7);
    EXPECT_EQ(std::vector<uint8_t>(ragged, ragged + 7), (std::vector<uint8_t>{4, 5, 6, 1, 2, 3, 9}));
}

TEST_F(DibBitmapTest, ScanLineCountsRowsFromTheTopOfBottomUpStorage)
{
    OwnedDib b;
    // A 3-pixel 8-bit row is 3 bytes, padded to a stride of 4. Rows are stored bottom-up, so top
    // row 0 lives at the last stored row, Bits + 3 * 4. Rows outside 0..3 are fatal.
    CreateDib(b.dib, 3, 4, 8);
    const int32_t stride = DibStride(b.dib);
    EXPECT_EQ(stride, 4);
    EXPECT_EQ(ScanLine(b.dib, 0), b.dib.Bits + 3 * stride);
    EXPECT_EQ(ScanLine(b.dib, 3), b.dib.Bits);
    EXPECT_FATAL(ScanLine(b.dib, -1), "Error getting Scan Line of bitmap");
    EXPECT_FATAL(ScanLine(b.dib, 4), "Error getting Scan Line of bitmap");
    uint8_t row[3] = {};
    EXPECT_FATAL(GetScanLine(b.dib, row, 4), "Error getting Scan Line of bitmap ");
    EXPECT_FATAL(SetScanLine(b.dib, row, -1), "Error getting Scan Line of bitmap ");
}

TEST_F(DibBitmapTest, GetAndSetScanLineCopyOnlyThePixelBytes)
{
    OwnedDib b;
    CreateFilledDib(b.dib, 3, 2, 24, false);
    const uint8_t in[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // A 24-bit row of 3 pixels holds 9 pixel bytes in a stride of 12. GetScanLine writes just
    // those 9, so out[9] keeps its 0xEE.
    SetScanLine(b.dib, in, 1);
    uint8_t out[10];
    std::memset(out, 0xEE, sizeof out);
    GetScanLine(b.dib, out, 1);
    EXPECT_EQ(0, std::memcmp(in, out, 9));
    EXPECT_EQ(out[9], 0xEE);
    EXPECT_EQ(0, std::memcmp(b.dib.Bits, in, 9)) << "row 1 of 2 is the first stored row";
}

TEST_F(DibBitmapTest, StrideRoundsEachRowToFourBytes)
{
    // The stride is the row's byte count rounded up to a multiple of 4. For example, 5 pixels at
    // 24 bits are 15 bytes, giving 16, and 5 pixels at 8 bits give 8.
    EXPECT_EQ(DibStride(1, 8), 4);
    EXPECT_EQ(DibStride(4, 8), 4);
    EXPECT_EQ(DibStride(5, 8), 8);
    EXPECT_EQ(DibStride(3, 24), 12);
    EXPECT_EQ(DibStride(5, 24), 16);
}

TEST_F(DibBitmapTest, ClipRectToDib)
{
    OwnedDib b;
    CreateDib(b.dib, 100, 50, 8);
    TRect r{-5, -5, 500, 500};
    ClipRectToDib(b.dib, r);
    EXPECT_EQ(r, (TRect{0, 0, 100, 50}));
}

TEST_F(DibBitmapTest, FillAndWhiteToBlackUseTheMaskValues)
{
    OwnedDib b;
    // "Filled" with true means MaskWhite (255). FillDibRect with false writes 0, clipped from x
    // -3..2, y 1..9 down to pixels 0 and 1 of row 1.
    CreateFilledDib(b.dib, 4, 2, 8, true);
    EXPECT_EQ(RowOf(b.dib, 0), (std::vector<uint8_t>{255, 255, 255, 255}));
    FillDibRect(b.dib, TRect{-3, 1, 2, 9}, false);
    EXPECT_EQ(RowOf(b.dib, 1), (std::vector<uint8_t>{0, 0, 255, 255}));
    WhiteToBlack(b.dib, TRect{0, 0, 3, 1});
    EXPECT_EQ(RowOf(b.dib, 0), (std::vector<uint8_t>{0, 0, 0, 255}));

    OwnedDib c;
    CreateFilledDib(c.dib, 2, 1, 24, true);
    uint8_t* px = ScanLine(c.dib, 0);
    // At 24 bits, a pixel counts as white only when all three bytes are 255. So this pixel stays
    // as it is while the first one turns black.
    px[3 + 2] = 254;  // second pixel (255, 255, 254) is not white
    WhiteToBlack(c.dib, TRect{0, 0, 2, 1});
    EXPECT_EQ(RowOf(c.dib, 0), (std::vector<uint8_t>{0, 0, 0, 255, 255, 254}));
}

TEST_F(DibBitmapTest, CopyDibCopiesPixelsButNotRectangles)
{
    OwnedDib a;
    CreateFilledDib(a.dib, 3, 3, 8, false);
    ScanLine(a.dib, 1)[2] = 42;
    a.dib.Crop = TRect{1, 1, 2, 2};
    OwnedDib b;
    // The copy gets its own pixel memory, and its Crop starts empty instead of copying the
    // source's.
    CopyDib(b.dib, a.dib);
    EXPECT_EQ(RowOf(b.dib, 1), (std::vector<uint8_t>{0, 0, 42}));
    EXPECT_EQ(b.dib.Crop, TRect{});
    EXPECT_NE(b.dib.Bits, a.dib.Bits);
}

TEST_F(DibBitmapTest, BlitDibOperations)
{
    OwnedDib target;
    CreateFilledDib(target.dib, 4, 2, 8, false);
    OwnedDib source;
    CreateFilledDib(source.dib, 2, 2, 8, false);
    ScanLine(source.dib, 0)[0] = 0x0F;
    ScanLine(source.dib, 0)[1] = 0xF0;
    const auto before = RowOf(target.dib, 0);
    // A zero-width source, or an operation that is not handled, leaves the target as it was.
    // SRCPAINT then ORs 0x0F,0xF0 over 0xF0,0 to give 0xFF,0xF0. SRCAND ANDs 0,0x0F with 0x0F,0xF0
    // to give 0,0.
    BlitDib(target.dib, TRect{1, 0, 1, 1}, source.dib, TRect{0, 0, 0, 1}, SRCCOPY);
    EXPECT_EQ(RowOf(target.dib, 0), before) << "empty source rectangle";
    BlitDib(target.dib, TRect{1, 0, 3, 1}, source.dib, TRect{0, 0, 2, 1}, 0x00660046 /* SRCINVERT */);
    EXPECT_EQ(RowOf(target.dib, 0), before) << "unknown raster operation";
    BlitDib(target.dib, TRect{1, 0, 3, 1}, source.dib, TRect{0, 0, 2, 1}, SRCCOPY);
    EXPECT_EQ(RowOf(target.dib, 0), (std::vector<uint8_t>{0, 0x0F, 0xF0, 0}));
    BlitDib(target.dib, TRect{2, 0, 4, 1}, source.dib, TRect{0, 0, 2, 1}, SRCPAINT);
    EXPECT_EQ(RowOf(target.dib, 0), (std::vector<uint8_t>{0, 0x0F, 0xFF, 0xF0}));
    BlitDib(target.dib, TRect{0, 0, 2, 1}, source.dib, TRect{0, 0, 2, 1}, SRCAND);
    EXPECT_EQ(RowOf(target.dib, 0), (std::vector<uint8_t>{0, 0x00, 0xFF, 0xF0}));
}

TEST_F(DibBitmapTest, BlitDibStaysInsideBothBitmaps)
{
    OwnedDib target;
    CreateFilledDib(target.dib, 4, 2, 8, false);
    OwnedDib source;
    CreateFilledDib(source.dib, 3, 3, 8, true);
    // Rectangles hanging over every edge copy only the overlap.
    BlitDib(target.dib, TRect{2, 1, 5, 4}, source.dib, TRect{0, 0, 3, 3}, SRCCOPY);
    EXPECT_EQ(RowOf(target.dib, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(RowOf(target.dib, 1), (std::vector<uint8_t>{0, 0, 255, 255}));
    BlitDib(target.dib, TRect{-1, -1, 2, 2}, source.dib, TRect{-1, 0, 2, 3}, SRCCOPY);
    EXPECT_EQ(RowOf(target.dib, 0), (std::vector<uint8_t>{255, 255, 0, 0}));
}

TEST_F(DibBitmapTest, AnyOpaqueAndBothOpaque)
{
    OwnedDib a;
    CreateFilledDib(a.dib, 4, 4, 8, true);
    OwnedDib b;
    CreateFilledDib(b.dib, 4, 4, 8, true);
    ScanLine(a.dib, 1)[1] = MaskBlack;
    ScanLine(b.dib, 2)[2] = MaskBlack;
    // AnyOpaque looks for a MaskBlack pixel inside the rectangle, and a zero-width rectangle has
    // none. BothOpaque needs a pixel that is black in both bitmaps at the same offset inside each
    // rectangle: a's (1,1) meets b's (2,2).
    EXPECT_TRUE(AnyOpaque(a.dib, TRect{0, 0, 4, 4}));
    EXPECT_FALSE(AnyOpaque(a.dib, TRect{2, 0, 4, 4}));
    EXPECT_FALSE(AnyOpaque(a.dib, TRect{1, 1, 1, 2})) << "narrower than a pixel";
    EXPECT_FALSE(BothOpaque(a.dib, TRect{0, 0, 4, 4}, b.dib, TRect{0, 0, 4, 4}));
    EXPECT_TRUE(BothOpaque(a.dib, TRect{1, 1, 2, 2}, b.dib, TRect{2, 2, 3, 3}));
    EXPECT_FALSE(BothOpaque(a.dib, TRect{1, 1, 1, 2}, b.dib, TRect{2, 2, 2, 3}));

    OwnedDib c;
    CreateFilledDib(c.dib, 2, 1, 24, true);
    // At 24 bits, a pixel counts as black only when all three bytes are 0.
    ScanLine(c.dib, 0)[3] = 0;  // blue 0 alone is not black
    EXPECT_FALSE(AnyOpaque(c.dib, TRect{0, 0, 2, 1}));
    std::memset(ScanLine(c.dib, 0) + 3, 0, 3);
    EXPECT_TRUE(AnyOpaque(c.dib, TRect{0, 0, 2, 1}));
}

TEST_F(DibBitmapTest, UnusableSizesAndDepthsAreFatal)
{
    OwnedDib b;
    // Zero width fails, and so does 16 bits, which is not one of the 8 and 24 used here. 60000 x
    // 60000 x 3 bytes is about 10.8e9, more than 32 bits can count.
    EXPECT_FATAL(CreateDib(b.dib, 0, 5, 8), "Unable to create bitmap");
    EXPECT_FATAL(CreateDib(b.dib, 5, 5, 16), "Unable to create bitmap");
    EXPECT_FATAL(CreateDib(b.dib, 60000, 60000, 24), "Unable to create bitmap");
}

TEST_F(DibBitmapTest, PixelBlockStartsAtTheTopRow)
{
    OwnedDib b;
    CreateFilledDib(b.dib, 2, 3, 8, false);
    ScanLine(b.dib, 0)[0] = 7;
    // The block sees the bitmap top-down. rows points at the top row, which is the last one
    // stored. The stride of -4 steps back through memory, so rows + 2 * stride lands on Bits.
    const PixelBlock block = DibPixelBlock(b.dib);
    EXPECT_EQ(block.rows[0], 7);
    EXPECT_EQ(block.stride, -4);
    EXPECT_EQ(block.rows + 2 * block.stride, b.dib.Bits);
    EXPECT_EQ(block.width, 2);
    EXPECT_EQ(block.height, 3);
}

TEST_F(DibBitmapTest, GetPaletteFillsTheSharedTableAndMakesThePalette)
{
    std::vector<Rgb> palette = GreyPalette();
    palette[7] = Rgb{10, 20, 30};
    ByteStream stream(ColourTable(palette));
    PaletteHandle slot = nullptr;
    // GetPalette reads 256 entries of 4 bytes and returns the 1024 bytes it took. It fills both
    // the new palette and SharedBitmapHeader's colour table, red first in one and blue first in
    // the other.
    EXPECT_EQ(GetPalette(&stream, &slot), 1024);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->Version, 0x300);
    EXPECT_EQ(slot->Count, 256);
    EXPECT_EQ(slot->Entries[7].r, 10);
    EXPECT_EQ(slot->Entries[7].b, 30);
    const RgbQuad q = SharedBitmapHeader->Colors[7];
    EXPECT_EQ((std::vector<int>{q.Blue, q.Green, q.Red}), (std::vector<int>{30, 20, 10}));
    // A grey table keeps the standard mask values, 255 for white and 0 for black.
    EXPECT_EQ(MaskWhite, 255);
    EXPECT_EQ(MaskBlack, 0);
    DeletePalette(slot);
}

TEST_F(DibBitmapTest, GetPaletteSwapsTheMaskValuesForAnInvertedTable)
{
    ByteStream stream(ColourTable(InvertedPalette()));
    PaletteHandle slot = nullptr;
    GetPalette(&stream, &slot);
    EXPECT_EQ(MaskWhite, 0);
    EXPECT_EQ(MaskBlack, 255);
    DeletePalette(slot);
}

TEST_F(DibBitmapTest, GetPaletteFailures)
{
    // 1023 bytes is one short of a whole table. The read fails, and slot stays null.
    ByteStream shortStream(std::vector<uint8_t>(1023, 0));
    PaletteHandle slot = nullptr;
    EXPECT_FATAL(GetPalette(&shortStream, &slot), "Error reading palette");
    EXPECT_EQ(slot, nullptr);
    ByteStream full(ColourTable(GreyPalette()));
    // A whole table with no slot to put the palette in is fatal too.
    EXPECT_FATAL(GetPalette(&full, nullptr), "Error creating palette.");
}

}  // namespace
