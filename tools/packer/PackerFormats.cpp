/*
 * Turns the packer's pictures, sounds and records into the byte layouts the game reads, and reads
 * or writes whole files. Each encoder fills a fresh byte vector through the little-endian helpers
 * PutU16, PutU32, PutBox, PutName and PutZeros, so the order of the calls in a function is the
 * file's field order. OpaqueBounds and MirrorBox give the crop boxes that go into cast records.
 * The output of EncodeBmp is the bytes of one packed item. Deflating and file access throw
 * PackerError on failure.
 */
#include "PackerFormats.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Low byte first, so the value is stored little-endian; bits above 16 are dropped.
void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Little-endian in four bytes: 0x12345678 is written as 78 56 34 12.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

void PutBox(std::vector<uint8_t>& out, const Box& b)
{
    // Sixteen bytes in the order left, top, right, bottom; negative values keep their
    // two's-complement bits.
    for (int32_t v : {b.left, b.top, b.right, b.bottom}) PutU32(out, static_cast<uint32_t>(v));
}

// A name field: the text, then NULs up to `size` bytes.
void PutName(std::vector<uint8_t>& out, const std::string& name, size_t size)
{
    // Text longer than `size` is cut to `size` bytes with no terminating NUL, so callers check
    // name lengths first.
    for (size_t i = 0; i < size; ++i) out.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}

void PutZeros(std::vector<uint8_t>& out, size_t count) { out.insert(out.end(), count, 0); }

}  // namespace

// The box is half-open: right and bottom are one past the last opaque column and row.
Box OpaqueBounds(const IndexedPicture& picture, int mode)
{
    const Box whole{0, 0, picture.width, picture.height};
    if (mode == 0) return whole;
    // Matte and transparent mask give the same box: white that the matte keeps
    // is enclosed by other colours, so it lies inside their box anyway.
    Box b{picture.width, picture.height, 0, 0};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.At(x, y) == kTransparentIndex) continue;
            b.left = std::min(b.left, x);
            b.top = std::min(b.top, y);
            b.right = std::max(b.right, x + 1);
            b.bottom = std::max(b.bottom, y + 1);
        }
    }
    // right stays 0 only when no pixel was opaque, including for an empty picture; then the whole
    // picture is returned.
    return b.right == 0 ? whole : b;
}

// Reflects a half-open box inside a width x height picture. For width 100, left 10 and right 30
// with mirrorX become left 70 and right 90.
Box MirrorBox(const Box& box, int width, int height, bool mirrorX, bool mirrorY)
{
    Box m = box;
    if (mirrorX) {
        m.left = width - box.right;
        m.right = width - box.left;
    }
    if (mirrorY) {
        m.top = height - box.bottom;
        m.bottom = height - box.top;
    }
    return m;
}

// The header announces 256 colours and places pixels after a 1024-byte table, so `palette` must
// hold exactly 256 entries, as ReadPalette ensures.
std::vector<uint8_t> EncodeBmp(const IndexedPicture& picture, const std::vector<Rgb>& palette)
{
    // BMP rows are padded to a multiple of four bytes: width 10 gives stride 12 with two padding
    // bytes.
    const uint32_t stride = (static_cast<uint32_t>(picture.width) + 3) & ~3u;
    const uint32_t imageSize = stride * static_cast<uint32_t>(picture.height);
    // 14-byte file header, 40-byte info header, 256 four-byte palette entries.
    const uint32_t pixelOffset = 14 + 40 + 1024;
    std::vector<uint8_t> out;
    out.reserve(pixelOffset + imageSize);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, pixelOffset + imageSize);
    PutU32(out, 0);
    PutU32(out, pixelOffset);
    PutU32(out, 40);
    PutU32(out, static_cast<uint32_t>(picture.width));
    PutU32(out, static_cast<uint32_t>(picture.height));  // positive: bottom-up rows
    PutU16(out, 1);
    PutU16(out, 8);
    PutU32(out, 0);  // uncompressed
    PutU32(out, imageSize);
    PutU32(out, 2835);  // 72 dpi
    PutU32(out, 2835);
    PutU32(out, 256);
    PutU32(out, 0);
    for (const Rgb& c : palette) {
        // BMP stores each colour as blue, green, red and one reserved byte.
        out.insert(out.end(), {c[2], c[1], c[0], 0});
    }
    // The picture is top-down while the header asks for bottom-up rows, so rows are emitted from
    // the last one up.
    for (int y = picture.height - 1; y >= 0; --y) {
        const uint8_t* row = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
        out.insert(out.end(), row, row + picture.width);
        PutZeros(out, stride - static_cast<uint32_t>(picture.width));
    }
    return out;
}

std::vector<uint8_t> MakeStandInWave()
{
    // 11025 / 20 is 551 one-byte samples.
    const uint32_t samples = 11025 / 20;  // 50 ms of silence
    // Made with its first bytes: GCC 12 at -O3 wrongly sees an overflow in an
    // insert into the empty vector.
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after its own field: the 36 bytes of "WAVE", the fmt chunk
    // and the data chunk header, plus the samples.
    PutU32(out, 36 + samples);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    // PCM format, then one channel; byte rate and sample rate are equal because each sample is one
    // byte.
    PutU16(out, 1);
    PutU16(out, 1);
    PutU32(out, 11025);
    PutU32(out, 11025);
    PutU16(out, 1);
    PutU16(out, 8);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, samples);
    // 128 is the midpoint of unsigned 8-bit PCM, so every sample is silence.
    out.insert(out.end(), samples, 128);
    return out;
}

// Deflates each item, then writes a 24-byte header and one 40-byte directory entry per item, then
// the streams back to back in item order.
std::vector<uint8_t> EncodePackedFile(const std::vector<PackItem>& items)
{
    const uint32_t count = static_cast<uint32_t>(items.size());
    // The header is 16 + 4 + 4 bytes and each entry is 24 + 4 + 4 + 4 + 4; three items put the
    // first stream at 24 + 120 = 144.
    const uint32_t dataOffset = 24 + 40 * count;
    std::vector<std::vector<uint8_t>> streams;
    for (const PackItem& item : items) {
        uLongf size = compressBound(item.bytes.size());
        std::vector<uint8_t> packed(size);
        // The default level gives the zlib header 0x78 0x9C.
        if (compress2(packed.data(), &size, item.bytes.data(), item.bytes.size(), Z_DEFAULT_COMPRESSION) != Z_OK) {
            throw PackerError("cannot deflate " + item.name);
        }
        packed.resize(size);
        streams.push_back(std::move(packed));
    }
    std::vector<uint8_t> out;
    PutName(out, "ZUB Rules!", 16);
    PutU32(out, count);
    PutU32(out, dataOffset);
    // Offsets are absolute from the start of the file; each entry's offset is the previous one
    // plus the previous stream's deflated size.
    uint32_t offset = dataOffset;
    for (size_t i = 0; i < items.size(); ++i) {
        PutName(out, items[i].name, 24);
        PutU32(out, static_cast<uint32_t>(streams[i].size()));
        PutU32(out, static_cast<uint32_t>(items[i].bytes.size()));
        PutU32(out, offset);
        PutU32(out, 0);
        offset += static_cast<uint32_t>(streams[i].size());
    }
    for (const auto& s : streams) out.insert(out.end(), s.begin(), s.end());
    return out;
}

std::vector<uint8_t> EncodeCastFile(const std::vector<CastRecord>& records)
{
    std::vector<uint8_t> out;
    PutName(out, "The Kwelta Cannon Rules!", 32);
    PutU32(out, static_cast<uint32_t>(records.size()));
    // 40 is the header's own length (32 + 4 + 4), where the first record starts.
    PutU32(out, 40);
    for (const CastRecord& r : records) {
        PutName(out, r.name, 24);
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(r.mode));
        PutZeros(out, 2);
        PutBox(out, r.full);
        PutBox(out, r.crop);
        PutZeros(out, 56);
    }
    return out;
}

std::vector<uint8_t> EncodeParmFile(const std::vector<LayoutRecord>& records)
{
    std::vector<uint8_t> out;
    PutName(out, "QX us, you strange little monkey!", 40);
    PutU32(out, static_cast<uint32_t>(records.size()));
    // 48 is again the header's length (40 + 4 + 4).
    PutU32(out, 48);
    for (const LayoutRecord& r : records) {
        PutName(out, r.sprite, 28);
        PutU32(out, static_cast<uint32_t>(r.x));
        PutU32(out, static_cast<uint32_t>(r.y));
        out.push_back(static_cast<uint8_t>(r.visible));
        out.push_back(static_cast<uint8_t>(r.mask));
        PutZeros(out, 2 + 48);
    }
    return out;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PackerError("cannot read " + path);
    // Reads in binary mode to end of file; an empty file gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The stream state is tested after the write, so both a failed open and a failed write throw.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw PackerError("cannot write " + path);
}
