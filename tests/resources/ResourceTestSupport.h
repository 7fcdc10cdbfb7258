#pragma once
// Shared pieces of the resource tests: in-memory BMP and packed files made
// with the packer's own writers, and a fixture that resets the globals the
// readers change.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MemoryResources.h"
#include "PackerFormats.h"
#include "graphics/DibBitmap.h"

// Grey ramp: index i is (i, i, i), so 0 is black and 255 white.
std::vector<Rgb> GreyPalette();
// The same upside down: index 0 white, 255 black.
std::vector<Rgb> InvertedPalette();

IndexedPicture MakePicture(int width, int height, const std::function<uint8_t(int x, int y)>& pixel);
// A 24-bit BMP; `pixel` gives blue, green, red of each pixel (top-down).
std::vector<uint8_t> MakeBmp24(int width, int height, const std::function<Rgb(int x, int y)>& pixel);

std::vector<uint8_t> PackedFileOf(const std::vector<PackItem>& items);
void InstallPackedFile(const std::vector<PackItem>& items);

// A BMP read back from bytes: rows top-down, without the padding.
struct DecodedBmp {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<std::vector<uint8_t>> rows;
};
DecodedBmp DecodeBmp(const std::vector<uint8_t>& file);

// The pixel bytes of one row (from the top) of a loaded bitmap.
std::vector<uint8_t> RowOf(const DibBitmap& bitmap, int row);

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A bitmap that frees its pixels when the test ends.
struct OwnedDib {
    DibBitmap dib;
    OwnedDib() { InitDibBitmap(dib); }
    ~OwnedDib() { DeleteDib(dib); }
    OwnedDib(const OwnedDib&) = delete;
    OwnedDib& operator=(const OwnedDib&) = delete;
};
