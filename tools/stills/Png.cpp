/*
 * Writes 0xRRGGBB pixels as an 8-bit RGB PNG, using zlib for both the deflate stream and the chunk
 * CRCs. WritePng checks the size, lays out each row behind a filter byte, and compresses all rows
 * at level 9 into one IDAT chunk. It then writes the signature, IHDR, IDAT and IEND to the file in
 * a single write. PutChunk and PutU32 store lengths and numbers big-endian, as PNG requires.
 */
#include "Png.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Big-endian: 640 (0x280) is stored as 00 00 02 80.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// The CRC covers the type and the data but not the length, so it starts just after the length
// bytes.
void PutChunk(std::vector<uint8_t>& out, const char type[5], const std::vector<uint8_t>& data)
{
    PutU32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
    PutU32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels,
              std::string& error)
{
    // The pixel count must equal width * height. Each pixel's top byte is dropped.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) {
        error = "picture size does not match its pixels";
        return false;
    }
    // Every row starts with filter type 0 (none).
    std::vector<uint8_t> raw;
    // Each row takes 1 + 3 * width bytes, so 640 wide gives 1921.
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
        }
    }
    // compressBound gives the worst-case size. compress2 lowers packedSize to the real length,
    // which the resize then keeps.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        error = "zlib could not compress the pixels";
        return false;
    }
    packed.resize(packedSize);

    std::vector<uint8_t> header;
    PutU32(header, static_cast<uint32_t>(width));
    PutU32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> file(kSignature, kSignature + 8);
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", packed);
    PutChunk(file, "IEND", {});

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose is checked too, since buffered bytes can still fail to reach the file when it closes.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = "could not write the whole file";
        return false;
    }
    return true;
}
