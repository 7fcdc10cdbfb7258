// Bitmap entries into images: the packer's fixtures read back whole, mirrored
// and cropped, the palette, 24-bit pictures and damaged entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ResourceTestSupport.h"
#include "resources/PackedResources.h"
#include "resources/SaveCasts.h"
#include "tests/support/Fatal.h"
#include "tests/support/CaseNames.h"

namespace {

// What went into the fixture: each cast the loader makes, with its crop.
struct FixtureCast {
    const char* entry;
    const char* cast;
    const char* bmp;
    bool mirrorX;
    bool mirrorY;
    // The crop is given in the coordinates of the mirrored picture. Mirroring maps column x to
    // width - 1 - x, so Reg's columns 12..84 of 96 become 11..83, giving RegRX the crop {11, 19,
    // 84, 104}. Flip's rows 1..2 of 5 become rows 2..3, giving FlipRY {1, 2, 6, 4}.
    TRect crop;
    // Width and height are those of the whole picture, before any crop. The tests expect the cast
    // record's FullImage to be {0, 0, width, height}.
    int width;
    int height;
};

// Twelve casts, as many as the twelve loads the embedded-fixtures walk counts. A crop equal to {0,
// 0, width, height} means the cast is stored uncropped. Palette and Whole are like that, while
// Ring and Standin are cropped with no mirrored variants.
const FixtureCast kFixtureCasts[] = {
    {"Palette.bmp", "Palette.bmp", "Palette.bmp", false, false, {0, 0, 4, 2}, 4, 2},
    {"%Reg.bmp", "Reg.bmp", "Reg.bmp", false, false, {12, 19, 85, 104}, 96, 144},
    {"%Reg.bmp", "RegRX.bmp", "Reg.bmp", true, false, {11, 19, 84, 104}, 96, 144},
    {"Whole.bmp", "Whole.bmp", "Whole.bmp", false, false, {0, 0, 20, 10}, 20, 10},
    {"$Flip.bmp", "Flip.bmp", "Flip.bmp", false, false, {1, 1, 6, 3}, 7, 5},
    {"$Flip.bmp", "FlipRY.bmp", "Flip.bmp", false, true, {1, 2, 6, 4}, 7, 5},
    {"%$Both.bmp", "Both.bmp", "Both.bmp", false, false, {2, 1, 8, 4}, 9, 6},
    {"%$Both.bmp", "BothRX.bmp", "Both.bmp", true, false, {1, 1, 7, 4}, 9, 6},
    {"%$Both.bmp", "BothRY.bmp", "Both.bmp", false, true, {2, 2, 8, 5}, 9, 6},
    {"%$Both.bmp", "BothRXY.bmp", "Both.bmp", true, true, {1, 2, 7, 5}, 9, 6},
    {"Ring.bmp", "Ring.bmp", "Ring.bmp", false, false, {2, 2, 14, 14}, 16, 16},
    {"Standin.bmp", "Standin.bmp", "Standin.bmp", false, false, {4, 4, 44, 44}, 48, 48},
};

// The picture as the BMP file holds it, mirrored and cut as asked.
std::vector<std::vector<uint8_t>> Expected(const DecodedBmp& bmp, bool mirrorX, bool mirrorY, const TRect& crop)
{
    // The rows are copied so the decoded picture stays untouched. bytes is 1 for 8-bit and 3 for
    // 24-bit pictures, so every step below moves whole pixels.
    std::vector<std::vector<uint8_t>> rows = bmp.rows;
    const int bytes = bmp.bitsPerPixel / 8;
    if (mirrorX) {
        for (auto& row : rows) {
            // Pixels a and b are swapped, moving inward from both ends. For width 96, pixel 0
            // swaps with 95 and 47 with 48. With an odd width the middle pixel stays where it is.
            for (int a = 0, b = bmp.width - 1; a < b; ++a, --b) {
                std::swap_ranges(row.begin() + a * bytes, row.begin() + (a + 1) * bytes, row.begin() + b * bytes);
            }
        }
    }
    // Rows are turned over before the crop is cut, so crop.Top and crop.Bottom are taken in
    // flipped coordinates, as the table gives them.
    if (mirrorY) std::reverse(rows.begin(), rows.end());
    std::vector<std::vector<uint8_t>> out;
    // Right and Bottom are exclusive. Columns are scaled by bytes, so the 24-bit crop {1, 1, 4, 3}
    // keeps bytes 3..11 of rows 1 and 2.
    for (int y = crop.Top; y < crop.Bottom; ++y) {
        out.emplace_back(rows[y].begin() + crop.Left * bytes, rows[y].begin() + crop.Right * bytes);
    }
    return out;
}

// Collects every row of the loaded image through RowOf, in the same order as Expected, so the two
// compare row for row.
std::vector<std::vector<uint8_t>> Rows(const DibBitmap& image)
{
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < image.Height; ++y) rows.push_back(RowOf(image, y));
    return rows;
}

class LoadBitmapTest : public ResourceTest {
protected:
    // The base setup runs first, and the packer's fixture resources are installed on top of it,
    // replacing whatever it left.
    void SetUp() override
    {
        ResourceTest::SetUp();
        InstallFixtureResources();
    }
};

// The cast table read on its own. There is one record per row of kFixtureCasts, found by cast
// name. The uncropped Whole.bmp has SavedMode 0 and the cropped Reg.bmp has SavedMode 2.
TEST_F(LoadBitmapTest, TheCastFileHoldsOneRecordPerCastInLoaderOrder)
{
    TSaveCasts casts;
    ASSERT_TRUE(casts.LoadFromResource("Casts"));
    ASSERT_EQ(casts.RecordCount(), static_cast<int32_t>(std::size(kFixtureCasts)));
    for (const FixtureCast& c : kFixtureCasts) {
        const CastParmEntry* r = casts.FindCast(c.cast);
        ASSERT_NE(r, nullptr) << c.cast;
        EXPECT_EQ(r->FullImage, (TRect{0, 0, c.width, c.height})) << c.cast;
        EXPECT_EQ(r->Crop, c.crop) << c.cast;
    }
    EXPECT_EQ(casts.FindCast("Whole.bmp")->SavedMode, 0);
    EXPECT_EQ(casts.FindCast("Reg.bmp")->SavedMode, 2);
}

TEST_F(LoadBitmapTest, EveryFixtureCastReadsBackMirroredAndCropped)
{
    TPackedResources packed("PackedFile");
    ASSERT_TRUE(packed.LoadCastParms());
    for (const FixtureCast& c : kFixtureCasts) {
        SCOPED_TRACE(c.cast);
        OwnedDib image;
        // No palette slot is passed, so only the pixels and the crop fields are checked here.
        ASSERT_NE(packed.LoadBitmap(&image.dib, c.cast, c.entry, nullptr, c.mirrorX, c.mirrorY), nullptr);
        const DecodedBmp bmp = DecodeBmp(ReadFixtureFile(std::string("bmp/") + c.bmp));
        EXPECT_EQ(image.dib.BitsPerPixel, 8);
        EXPECT_EQ(Rows(image.dib), Expected(bmp, c.mirrorX, c.mirrorY, c.crop));
        const TRect full{0, 0, c.width, c.height};
        // FullImage and Crop are filled only for a cropped cast. For Whole.bmp, whose crop is the
        // full 20 x 10 picture, both stay the default TRect.
        const bool cropped = c.crop != full;
        EXPECT_EQ(image.dib.FullImage, cropped ? full : TRect{});
        EXPECT_EQ(image.dib.Crop, cropped ? c.crop : TRect{});
    }
}

TEST_F(LoadBitmapTest, MirroredCropKeepsThePixelsOfTheReversedRows)
{
    TPackedResources packed("PackedFile");
    packed.LoadCastParms();
    OwnedDib image;
    packed.LoadBitmap(&image.dib, "RegRX.bmp", "%Reg.bmp", nullptr, true, false);
    ASSERT_EQ(image.dib.Width, 73);
    ASSERT_EQ(image.dib.Height, 85);
    const uint8_t black = 0;
    const uint8_t yellow = 252;
    // The single yellow pixel at (84, 103) of the picture lands at (11, 103)
    // mirrored, the first column of the last kept row.
    EXPECT_EQ(ScanLine(image.dib, 84)[0], yellow);
    EXPECT_EQ(ScanLine(image.dib, 84)[1], black);
    // The yellow block (14..33, 21..50) mirrors to columns 62..81, 51..70 after the crop.
    EXPECT_EQ(ScanLine(image.dib, 2)[51], yellow);
    EXPECT_EQ(ScanLine(image.dib, 2)[70], yellow);
    EXPECT_EQ(ScanLine(image.dib, 2)[71], black);
    EXPECT_EQ(ScanLine(image.dib, 2)[50], black);
}

// Each cropped load adds the full picture size to OriginalBitmapMemory and the cropped size to
// NewBitmapMemory. 76 is Reg's 73-pixel cropped width rounded up to a multiple of four. Whole.bmp,
// whose 20-pixel rows need no rounding, adds 20 * 10 to both counters.
TEST_F(LoadBitmapTest, CropsFeedTheMemoryCountersAndAWholeRecordStillCounts)
{
    TPackedResources packed("PackedFile");
    packed.LoadCastParms();
    OwnedDib reg;
    packed.LoadBitmap(&reg.dib, "Reg.bmp", "%Reg.bmp", nullptr, false, false);
    EXPECT_EQ(OriginalBitmapMemory, 96 * 144);
    EXPECT_EQ(NewBitmapMemory, 76 * 85);
    OwnedDib whole;
    packed.LoadBitmap(&whole.dib, "Whole.bmp", "Whole.bmp", nullptr, false, false);
    EXPECT_EQ(OriginalBitmapMemory, 96 * 144 + 20 * 10);
    EXPECT_EQ(NewBitmapMemory, 76 * 85 + 20 * 10);
}

TEST_F(LoadBitmapTest, WithoutTheCastFileEveryBitmapLoadsWhole)
{
    // An empty Casts resource is still found, but it yields no table. LoadCastParms then fails and
    // CastParms stays null.
    SetTestResource("ZUBCASTFILE", "Casts", {});
    TPackedResources packed("PackedFile");
    EXPECT_FALSE(packed.LoadCastParms());
    EXPECT_EQ(packed.CastParms(), nullptr);
    OwnedDib image;
    // Without a table, the RX name and the mirror flag still give the whole 96 x 144 picture.
    // There is no crop, and the memory counters are left untouched.
    packed.LoadBitmap(&image.dib, "RegRX.bmp", "%Reg.bmp", nullptr, true, false);
    EXPECT_EQ(image.dib.Width, 96);
    EXPECT_EQ(image.dib.Height, 144);
    EXPECT_EQ(image.dib.Crop, TRect{});
    EXPECT_EQ(OriginalBitmapMemory, 0);
}

// Reg.bmp carries only the '%' prefix, so RegRY has no record. A missing record is fatal, and the
// message names the cast.
TEST_F(LoadBitmapTest, ACastWithoutARecordIsFatalWhenTheTableExists)
{
    TPackedResources packed("PackedFile");
    packed.LoadCastParms();
    OwnedDib image;
    EXPECT_FATAL(packed.LoadBitmap(&image.dib, "RegRY.bmp", "%Reg.bmp", nullptr, false, true),
                 "No Cast Parm entry found for RegRY.bmp");
}

TEST_F(LoadBitmapTest, ThePaletteSlotTakesTheColourTable)
{
    TPackedResources packed("PackedFile");
    packed.LoadCastParms();
    PaletteHandle palette = nullptr;
    OwnedDib image;
    // Passing a slot asks for the colour table. Entry 252 is the yellow used by the mirrored-crop
    // test. The same table also fills SharedBitmapHeader and sets MaskWhite.
    packed.LoadBitmap(&image.dib, "Palette.bmp", "Palette.bmp", &palette, false, false);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ((std::vector<int>{palette->Entries[252].r, palette->Entries[252].g, palette->Entries[252].b}),
              (std::vector<int>{255, 255, 0}));
    EXPECT_EQ(SharedBitmapHeader->Colors[253].Red, 240);
    EXPECT_EQ(SharedBitmapHeader->Colors[255].Blue, 255);
    EXPECT_EQ(MaskWhite, 255);
    // The pixels still come out right after the colour table was consumed.
    EXPECT_EQ(RowOf(image.dib, 0), (std::vector<uint8_t>{0, 252, 253, 254}));
    DeletePalette(palette);
}

// Damaged or unusual entries, built in memory.
class BitmapEntryTest : public ResourceTest {
protected:
    // One 10 x 4 8-bit picture of distinct bytes under "Pic.bmp".
    static std::vector<uint8_t> Picture(const std::vector<Rgb>& palette = GreyPalette())
    {
        // Pixel (x, y) holds 10 * y + x + 1, so all 40 bytes are distinct. Row 3 starts at 31, for
        // example.
        return EncodeBmp(MakePicture(10, 4, [](int x, int y) { return uint8_t(10 * y + x + 1); }), palette);
    }

    // Installs a packed file holding only Pic.bmp. When no records are given, the Casts resource
    // is left as it was.
    void Install(const std::vector<uint8_t>& bmp, const std::vector<CastRecord>& records = {})
    {
        InstallPackedFile({{"Pic.bmp", bmp}});
        if (!records.empty()) SetTestResource("ZUBCASTFILE", "Casts", EncodeCastFile(records));
    }

    // Each call makes a fresh reader and loads Pic.bmp under its own name as the cast. The result
    // of LoadCastParms is ignored, so the damage is met whether or not a table exists.
    void ExpectFatal(const char* message, bool mirrorX = false, PaletteHandle* slot = nullptr)
    {
        TPackedResources packed("PackedFile");
        packed.LoadCastParms();
        OwnedDib image;
        EXPECT_FATAL(packed.LoadBitmap(&image.dib, "Pic.bmp", "Pic.bmp", slot, mirrorX, false), message);
    }
};

TEST_F(BitmapEntryTest, AnInvertedColourTableSwapsTheMaskValues)
{
    // This test never loads a cast table, so the picture loads whole.
    Install(Picture(InvertedPalette()));
    TPackedResources packed("PackedFile");
    PaletteHandle palette = nullptr;
    OwnedDib image;
    packed.LoadBitmap(&image.dib, "Pic.bmp", "Pic.bmp", &palette, false, false);
    // With the colour table inverted, the mask values swap: white becomes 0 and black becomes 255.
    EXPECT_EQ(MaskWhite, 0);
    EXPECT_EQ(MaskBlack, 255);
    DeletePalette(palette);
}

TEST_F(BitmapEntryTest, TwentyFourBitPicturesMirrorWholePixelsAndLeaveThePaletteAlone)
{
    // Each pixel's three bytes are (x, y, 100 + x), so a row shows its source columns directly.
    auto colour = [](int x, int y) { return Rgb{uint8_t(x), uint8_t(y), uint8_t(100 + x)}; };
    InstallPackedFile({{"%Deep.bmp", MakeBmp24(5, 3, colour)}});
    SetTestResource("ZUBCASTFILE", "Casts",
                    EncodeCastFile({{"Deep.bmp", 2, {0, 0, 5, 3}, {0, 0, 5, 3}},
                                    {"DeepRX.bmp", 2, {0, 0, 5, 3}, {1, 1, 4, 3}}}));
    TPackedResources packed("PackedFile");
    packed.LoadCastParms();
    PaletteHandle palette = nullptr;
    OwnedDib plain;
    packed.LoadBitmap(&plain.dib, "Deep.bmp", "%Deep.bmp", &palette, false, false);
    // A 24-bit picture has no colour table, so the slot stays null after both loads.
    EXPECT_EQ(palette, nullptr);
    EXPECT_EQ(plain.dib.BitsPerPixel, 24);
    EXPECT_EQ(RowOf(plain.dib, 2), (std::vector<uint8_t>{0, 2, 100, 1, 2, 101, 2, 2, 102, 3, 2, 103, 4, 2, 104}));
    OwnedDib mirrored;
    packed.LoadBitmap(&mirrored.dib, "DeepRX.bmp", "%Deep.bmp", &palette, true, false);
    EXPECT_EQ(palette, nullptr);
    // DeepRX's crop {1, 1, 4, 3} leaves 3 columns and 2 rows.
    ASSERT_EQ(mirrored.dib.Width, 3);
    ASSERT_EQ(mirrored.dib.Height, 2);
    // Mirrored columns 1..3 are source columns 3..1.
    EXPECT_EQ(RowOf(mirrored.dib, 0), (std::vector<uint8_t>{3, 1, 103, 2, 1, 102, 1, 1, 101}));
    // The second kept row is picture row 2 (crop top 1 + 1).
    EXPECT_EQ(RowOf(mirrored.dib, 1), (std::vector<uint8_t>{3, 2, 103, 2, 2, 102, 1, 2, 101}));
}

TEST_F(BitmapEntryTest, MirrorYWithoutCropTurnsTheRowsOver)
{
    Install(Picture());
    TPackedResources packed("PackedFile");
    OwnedDib image;
    // There is no table here, so the RY flag alone turns the 10 x 4 picture over. Its last row,
    // which starts at 31, comes first.
    packed.LoadBitmap(&image.dib, "PicRY.bmp", "Pic.bmp", nullptr, false, true);
    EXPECT_EQ(RowOf(image.dib, 0)[0], 31);
    EXPECT_EQ(RowOf(image.dib, 3)[0], 1);
}

TEST_F(BitmapEntryTest, ShortPixelDataIsAReadError)
{
    std::vector<uint8_t> bmp = Picture();
    // Cutting five bytes from the end leaves the pixel data short. The plain load, the mirrored
    // load and the cropped load must each report it.
    bmp.resize(bmp.size() - 5);
    Install(bmp);
    ExpectFatal("Error reading bitmap image for Pic.bmp");
    ExpectFatal("Error reading bitmap image for Pic.bmp", true);
    Install(bmp, {{"Pic.bmp", 2, {0, 0, 10, 4}, {1, 1, 9, 3}}});
    ExpectFatal("Error reading bitmap image for Pic.bmp");
}

TEST_F(BitmapEntryTest, AHeaderShorterThanFiftyFourBytesMakesNoImage)
{
    std::vector<uint8_t> bmp = Picture();
    // 53 bytes is one less than the 14-byte file header plus the 40-byte info header of a BMP.
    bmp.resize(53);
    Install(bmp);
    ExpectFatal("Unable to crate a bitmap image for Pic.bmp");
}

TEST_F(BitmapEntryTest, AShortColourTableIsAPaletteError)
{
    std::vector<uint8_t> bmp = Picture();
    // The file ends 500 bytes after the 54 header bytes, inside the colour table. After the fatal
    // error the palette slot must still be null.
    bmp.resize(54 + 500);
    Install(bmp);
    PaletteHandle palette = nullptr;
    ExpectFatal("Error reading palette", false, &palette);
    EXPECT_EQ(palette, nullptr);
}

// The first `bytes` bytes of value are copied over the picture at offset `at`.
struct HeaderDamage {
    const char* what;
    size_t at;
    uint32_t value;
    int bytes;
};

// Printing a case shows only its label.
std::ostream& operator<<(std::ostream& os, const HeaderDamage& c) { return os << c.what; }

class UnreadableHeader : public BitmapEntryTest, public ::testing::WithParamInterface<HeaderDamage> {};

TEST_P(UnreadableHeader, IsAReadError)
{
    std::vector<uint8_t> bmp = Picture();
    std::memcpy(&bmp[GetParam().at], &GetParam().value, static_cast<size_t>(GetParam().bytes));
    Install(bmp);
    ExpectFatal("Error reading bitmap image for Pic.bmp");
}

// These are offsets of the BMP headers: 10 is the pixel-data offset, 18 the width, 22 the height,
// 28 the bit count and 30 the compression. 0xFFFFFFF6 is -10 and 0xFFFFFFFC is -4 as signed 32-bit
// values. 8193 is one more than the 8192-pixel row the widest-row test loads.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableHeader,
    ::testing::Values(HeaderDamage{"4 bits per pixel", 28, 4, 2}, HeaderDamage{"32 bits per pixel", 28, 32, 2},
                      HeaderDamage{"zero width", 18, 0, 4}, HeaderDamage{"negative width", 18, 0xFFFFFFF6, 4},
                      HeaderDamage{"top-down rows", 22, 0xFFFFFFFC, 4}, HeaderDamage{"run-length coded", 30, 1, 4},
                      HeaderDamage{"row wider than the row buffer", 18, 8193, 4},
                      HeaderDamage{"pixels far behind the headers", 10, 54 + 8139 + 1, 4},
                      HeaderDamage{"pixel offset wraps", 10, 0xFFFFFFFF, 4}),
    ByPrintedName());

TEST_F(BitmapEntryTest, AHeightNoBitmapCanHoldFailsTheBitmapCreation)
{
    std::vector<uint8_t> bmp = Picture();
    // This height passes the header checks, so it is bitmap creation that fails, with its own
    // message.
    const uint32_t huge = 0x7FFFFFFF;
    std::memcpy(&bmp[22], &huge, 4);
    Install(bmp);
    ExpectFatal("Unable to create bitmap");
}

TEST_F(BitmapEntryTest, TheWidestRowTheBufferHoldsStillLoads)
{
    const IndexedPicture wide = MakePicture(8192, 1, [](int x, int) { return uint8_t(x); });
    // The crop drops column 0 of the one 8192-pixel row.
    Install(EncodeBmp(wide, GreyPalette()), {{"Pic.bmp", 2, {0, 0, 8192, 1}, {1, 0, 8192, 1}}});
    TPackedResources packed("PackedFile");
    packed.LoadCastParms();
    OwnedDib image;
    packed.LoadBitmap(&image.dib, "Pic.bmp", "Pic.bmp", nullptr, false, false);
    // 8191 is 8192 - 1. Kept index 0 is source column 1, and index 8190 is source column 8191,
    // whose byte is 8191 mod 256.
    ASSERT_EQ(image.dib.Width, 8191);
    EXPECT_EQ(ScanLine(image.dib, 0)[0], 1);
    EXPECT_EQ(ScanLine(image.dib, 0)[8190], uint8_t(8191));
}

struct CropCase {
    const char* what;
    TRect crop;
};

std::ostream& operator<<(std::ostream& os, const CropCase& c) { return os << c.what; }

class CropOutsideThePicture : public BitmapEntryTest, public ::testing::WithParamInterface<CropCase> {};

TEST_P(CropOutsideThePicture, IsAReadError)
{
    // The picture stays a valid 10 x 4. Only the record's crop is bad, so the error comes from
    // reading the image.
    Install(Picture(), {{"Pic.bmp", 2, {0, 0, 10, 4}, {GetParam().crop.Left, GetParam().crop.Top,
                                                        GetParam().crop.Right, GetParam().crop.Bottom}}});
    ExpectFatal("Error reading bitmap image for Pic.bmp");
}

INSTANTIATE_TEST_SUITE_P(Cases, CropOutsideThePicture,
                         ::testing::Values(CropCase{"too wide", {0, 0, 11, 4}}, CropCase{"too tall", {0, 0, 10, 5}},
                                           CropCase{"negative left", {-1, 0, 5, 4}},
                                           CropCase{"empty", {3, 0, 3, 4}}, CropCase{"inverted", {5, 3, 2, 1}},
                                           CropCase{"width overflows", {1419869671, 0, -1444426615, 4}}),
                         ByPrintedName());

TEST_F(BitmapEntryTest, CorruptDeflateDataIsAReadError)
{
    // Noisy pixels keep the deflated pixel data long, so damage near its end
    // leaves the headers intact and cuts the pixels short.
    uint32_t seed = 99;
    // A linear congruential step, so the noise is the same on every run.
    const IndexedPicture noisy = MakePicture(200, 200, [&](int, int) {
        seed = seed * 1103515245 + 12345;
        return uint8_t(seed >> 16);
    });
    std::vector<uint8_t> file = PackedFileOf({{"Pic.bmp", EncodeBmp(noisy, GreyPalette())}});
    uint32_t offset = 0;
    uint32_t size = 0;
    // The directory starts after a 24-byte header, and each entry has a 24-byte name. The first
    // entry's packed size is at 24 + 24 and its data offset at 24 + 32.
    std::memcpy(&size, &file[24 + 24], 4);
    std::memcpy(&offset, &file[24 + 32], 4);
    // Sixteen bytes are flipped, starting three quarters of the way into the deflated data.
    for (size_t i = offset + size * 3 / 4; i < offset + size * 3 / 4 + 16; ++i) file[i] ^= 0xA7;
    // The damaged file is installed directly, in place of InstallPackedFile.
    SetTestResource("ZUBPACKFILE", "PackedFile", file);
    ExpectFatal("Error reading bitmap image for Pic.bmp");
}

}  // namespace
