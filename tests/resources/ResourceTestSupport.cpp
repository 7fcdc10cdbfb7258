/*
 * Builds inputs and reads back results for the resource tests: grey and inverted 256-entry
 * palettes, indexed pictures filled row by row from a callback, 24-bit BMP bytes, and packed files
 * made by EncodePackedFile and installed as the ZUBPACKFILE resource PackedFile. DecodeBmp and
 * RowOf turn stored bitmaps back into top-down rows without padding, ready for comparison.
 * ResourceTest clears the test resources and resets the mask globals before each test, and clears
 * them again afterwards, so no test sees another's resources.
 */
#include "ResourceTestSupport.h"

#include <cstring>

#include "resources/PackedResources.h"
#include "resources/SaveParms.h"

std::vector<Rgb> GreyPalette()
{
    std::vector<Rgb> p;
    for (int i = 0; i < 256; ++i) p.push_back(Rgb{uint8_t(i), uint8_t(i), uint8_t(i)});
    return p;
}

std::vector<Rgb> InvertedPalette()
{
    std::vector<Rgb> p;
    for (int i = 0; i < 256; ++i) p.push_back(Rgb{uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i)});
    return p;
}

IndexedPicture MakePicture(int width, int height, const std::function<uint8_t(int x, int y)>& pixel)
{
    IndexedPicture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) p.pixels.push_back(pixel(x, y));
    }
    return p;
}

std::vector<uint8_t> MakeBmp24(int width, int height, const std::function<Rgb(int x, int y)>& pixel)
{
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets a stride of
    // 16.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> file(54 + static_cast<size_t>(stride) * height, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    file[0] = 'B';
    file[1] = 'M';
    // The fields follow the BMP header layout: file size at 2, pixel data offset 54 at 10, the
    // info header's size 40 at 14, then width, height, one plane and 24 bits per pixel.
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < height; ++y) {
        // A positive height means rows are stored bottom-up, so picture row y goes to file row
        // height − 1 − y.
        uint8_t* row = &file[54 + static_cast<size_t>(height - 1 - y) * stride];
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            std::memcpy(row + x * 3, c.data(), 3);
        }
    }
    return file;
}

std::vector<uint8_t> PackedFileOf(const std::vector<PackItem>& items) { return EncodePackedFile(items); }

void InstallPackedFile(const std::vector<PackItem>& items)
{
    SetTestResource("ZUBPACKFILE", "PackedFile", PackedFileOf(items));
}

DecodedBmp DecodeBmp(const std::vector<uint8_t>& file)
{
    DecodedBmp b;
    int32_t w = 0;
    int32_t h = 0;
    uint32_t offset = 0;
    std::memcpy(&offset, &file[10], 4);
    std::memcpy(&w, &file[18], 4);
    std::memcpy(&h, &file[22], 4);
    b.width = w;
    b.height = h;
    b.bitsPerPixel = file[28];
    // Only whole bytes of each row are kept: an 8-bit picture 5 wide keeps 5 bytes of each 8-byte
    // stride.
    const int bytes = w * b.bitsPerPixel / 8;
    const int stride = (bytes + 3) & ~3;
    for (int y = 0; y < h; ++y) {
        // Rows are taken from the bottom of the pixel data upward so the result reads top-down;
        // this requires a positive height in the header.
        const uint8_t* row = &file[offset + static_cast<size_t>(h - 1 - y) * stride];
        b.rows.emplace_back(row, row + bytes);
    }
    return b;
}

std::vector<uint8_t> RowOf(const DibBitmap& bitmap, int row)
{
    const uint8_t* p = ScanLine(bitmap, row);
    // The length is Width × BitsPerPixel / 8, which excludes any padding at the end of the row.
    return std::vector<uint8_t>(p, p + bitmap.Width * bitmap.BitsPerPixel / 8);
}

void ResourceTest::SetUp()
{
    ClearTestResources();
    CreateSharedBitmapHeader(8);
    MaskWhite = 255;
    MaskBlack = 0;
    OriginalBitmapMemory = 0;
    NewBitmapMemory = 0;
}

void ResourceTest::TearDown()
{
    // Resetting after the test as well keeps a test that changes MaskWhite or MaskBlack from
    // affecting whatever runs next.
    ClearTestResources();
    MaskWhite = 255;
    MaskBlack = 0;
}
