#pragma once
// The packer's pictures and the file formats the game reads: 8-bit BMP, the
// packed file, the cast-parameter and sprite-parameter files.
#include <cstdint>
#include <string>
#include <vector>

#include "PackerInputs.h"

constexpr uint8_t kTransparentIndex = 255;

// Rows top-down, one palette index per pixel.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct Box {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Bounding box of the pixels the engine treats as opaque under `mode`
// (1 matte, 2 transparent mask); the whole picture for mode 0 or when no
// pixel is opaque.
Box OpaqueBounds(const IndexedPicture& picture, int mode);
Box MirrorBox(const Box& box, int width, int height, bool mirrorX, bool mirrorY);

std::vector<uint8_t> EncodeBmp(const IndexedPicture& picture, const std::vector<Rgb>& palette);
// A short silent 8-bit mono 11025 Hz wave.
std::vector<uint8_t> MakeStandInWave();

struct PackItem {
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> EncodePackedFile(const std::vector<PackItem>& items);

struct CastRecord {
    std::string name;
    int mode = 0;
    Box full;
    Box crop;
};
std::vector<uint8_t> EncodeCastFile(const std::vector<CastRecord>& records);
std::vector<uint8_t> EncodeParmFile(const std::vector<LayoutRecord>& records);

std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
