// Reading one packed entry through the inflating window.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "ResourceTestSupport.h"
#include "resources/PackedResources.h"
#include "tests/support/CaseNames.h"

namespace {

// Compresses at zlib's default level into a buffer sized by compressBound, the largest output zlib
// can produce for this input, then trims it to the length compress2 writes back into size.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data)
{
    uLongf size = compressBound(data.size());
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, data.data(), data.size(), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

// Bytes that do not repeat much, so the deflated form is not tiny.
std::vector<uint8_t> Sample(size_t n)
{
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    // The state starts at 12345 on every call, so equal n always yields equal bytes; each byte
    // takes bits 16 to 23 of the state after one multiply-add step that wraps at 32 bits.
    for (auto& b : v) {
        x = x * 1103515245 + 12345;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

class PackedStreamTest : public ResourceTest {
protected:
    // One byte larger than the 4096 handed to each stream; AnEmptyReadInflatesNothing checks all
    // 4097 bytes for its fill pattern.
    uint8_t window[4097];
};

TEST_F(PackedStreamTest, HeadersPaletteAndRowsDeliverTheFileExactly)
{
    InstallFixtureResources();
    TPackedResources packed("PackedFile");
    const std::vector<uint8_t> file = ReadFixtureFile("bmp/Reg.bmp");
    TPackedStream* s = packed.OpenEntry("%Reg.bmp");
    // Ten bytes of slack beyond the file's length; the vector is trimmed to the bytes actually
    // read before it is compared.
    std::vector<uint8_t> got(file.size() + 10);
    int32_t at = 0;
    // The entry is read first as 54 bytes, the size of a BMP file header plus info header, then as
    // 1024 bytes, 256 four-byte palette entries; each of these reads must be filled completely.
    for (int32_t piece : {54, 1024}) {
        ASSERT_EQ(s->Read(got.data() + at, piece), piece);
        at += piece;
    }
    // The rest is read 96 bytes at a time until the count reaches the file's length; the last read
    // may return fewer bytes.
    const int32_t stride = 96;
    while (at < static_cast<int32_t>(file.size())) at += s->Read(got.data() + at, stride);
    got.resize(static_cast<size_t>(at));
    EXPECT_EQ(got, file);
    // Once the whole entry has been delivered, a further read returns 0.
    EXPECT_EQ(s->Read(got.data(), 1), 0);
    packed.CloseEntry(s);
}

class ReadPieces : public PackedStreamTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ReadPieces, AnyPieceSizeCrossesWindowsIntact)
{
    const std::vector<uint8_t> data = Sample(10000);
    const std::vector<uint8_t> packed = Deflate(data);
    // The stream gets the deflated bytes and their length, the window buffer with 4096 of its
    // bytes, and the entry's unpacked length of 10000.
    TPackedStream s(packed.data(), static_cast<uint32_t>(packed.size()), window, 4096, 10000);
    std::vector<uint8_t> got(data.size());
    size_t at = 0;
    int32_t n;
    // Each request is the parameter clipped to what is left, so with 7 the final request is 10000
    // % 7 = 4 bytes; the loop leaves on a zero or negative return or once the buffer is full.
    while ((n = s.Read(got.data() + at, std::min<int32_t>(GetParam(), static_cast<int32_t>(got.size() - at)))) > 0) {
        at += static_cast<size_t>(n);
        if (at == got.size()) break;
    }
    EXPECT_EQ(at, data.size());
    EXPECT_EQ(got, data);
}

// The sizes bracket the 4096-byte window (one below, equal, one above) and also cover tiny pieces
// and the whole entry in one read.
INSTANTIATE_TEST_SUITE_P(Sizes, ReadPieces, ::testing::Values(1, 7, 4095, 4096, 4097, 10000), ByPrintedName());

TEST_F(PackedStreamTest, AReadPastTheEndReturnsWhatWasLeftThenNothing)
{
    const std::vector<uint8_t> data = Sample(452);
    const std::vector<uint8_t> packed = Deflate(data);
    TPackedStream s(packed.data(), static_cast<uint32_t>(packed.size()), window, 4096, 452);
    std::vector<uint8_t> got(10000);
    // A request larger than what remains returns only the 452 bytes left, and every later read
    // returns 0.
    EXPECT_EQ(s.Read(got.data(), 10000), 452);
    EXPECT_EQ(0, std::memcmp(got.data(), data.data(), 452));
    EXPECT_EQ(s.Read(got.data(), 10000), 0);
    EXPECT_EQ(s.Read(got.data(), 1), 0);
}

TEST_F(PackedStreamTest, AnEmptyReadInflatesNothing)
{
    const std::vector<uint8_t> packed = Deflate(Sample(100));
    // The window is filled with a marker before the stream exists; after reads of 0 and -3 bytes
    // every one of its 4097 bytes must still hold 0xA5, so neither read wrote to the window.
    std::memset(window, 0xA5, sizeof window);
    TPackedStream s(packed.data(), static_cast<uint32_t>(packed.size()), window, 4096, 100);
    uint8_t byte = 0;
    EXPECT_EQ(s.Read(&byte, 0), 0);
    EXPECT_EQ(s.Read(&byte, -3), 0);
    for (uint8_t b : window) ASSERT_EQ(b, 0xA5);
}

struct SeekCase {
    int32_t offset;
    uint16_t origin;
    int32_t expected;
};

std::ostream& operator<<(std::ostream& os, const SeekCase& c)
{
    return os << c.offset << " from " << (c.origin == 0 ? "start" : c.origin == 1 ? "here" : "end");
}

class Seeking : public PackedStreamTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(Seeking, ReportsClampedPositionsWithoutMovingTheData)
{
    const std::vector<uint8_t> data = Sample(452);
    const std::vector<uint8_t> packed = Deflate(data);
    TPackedStream s(packed.data(), static_cast<uint32_t>(packed.size()), window, 4096, 452);
    // Every case starts from position 10, which the "here" cases add to: 5 from here reports 15,
    // and -20 from here clamps to 0.
    s.Seek(10, 0);
    EXPECT_EQ(s.Seek(GetParam().offset, GetParam().origin), GetParam().expected);
    uint8_t first = 0;
    ASSERT_EQ(s.Read(&first, 1), 1);
    EXPECT_EQ(first, data[0]) << "Seek never moves the decompression";
}

// Origins 0, 1 and 2 mean start, here and end, as operator<< prints them; results are clamped to
// 0..452, so 552 from the start and INT32_MAX from here both report 452, and -2 from the end
// reports 450.
INSTANTIATE_TEST_SUITE_P(Cases, Seeking,
                         ::testing::Values(SeekCase{0, 2, 452}, SeekCase{-5, 0, 0}, SeekCase{552, 0, 452},
                                           SeekCase{5, 1, 15}, SeekCase{-20, 1, 0}, SeekCase{-2, 2, 450},
                                           SeekCase{INT32_MAX, 1, 452}),
                         ByPrintedName());

TEST_F(PackedStreamTest, SizeComesFromSeekingAndWritesStoreNothing)
{
    const std::vector<uint8_t> packed = Deflate(Sample(452));
    TPackedStream s(packed.data(), static_cast<uint32_t>(packed.size()), window, 4096, 452);
    // Size reports the entry length passed to the constructor; Write stores nothing and returns 0,
    // and SetSize leaves Size at 452.
    EXPECT_EQ(s.Size(), 452);
    EXPECT_EQ(s.Write("abc", 3), 0);
    s.SetSize(10);
    EXPECT_EQ(s.Size(), 452);
}

TEST_F(PackedStreamTest, DamagedStreamsDeliverFewerBytesAndStop)
{
    const std::vector<uint8_t> data = Sample(20000);
    const std::vector<uint8_t> packed = Deflate(data);
    // Cut short: the inflater runs out of input.
    {
        // Only the first half of the deflated bytes is handed over, so inflation stops early;
        // whatever did come out must equal the start of the data.
        TPackedStream s(packed.data(), static_cast<uint32_t>(packed.size() / 2), window, 4096, 20000);
        std::vector<uint8_t> got(20000);
        const int32_t n = s.Read(got.data(), 20000);
        EXPECT_LT(n, 20000);
        EXPECT_EQ(0, std::memcmp(got.data(), data.data(), static_cast<size_t>(n)));
        EXPECT_EQ(s.Read(got.data(), 20000), 0);
    }
    // A broken header: nothing at all.
    {
        std::vector<uint8_t> broken = packed;
        // Overwriting the first byte of the zlib header makes inflation fail at once, so no byte
        // is delivered.
        broken[0] = 0x00;
        TPackedStream s(broken.data(), static_cast<uint32_t>(broken.size()), window, 4096, 20000);
        std::vector<uint8_t> got(20000);
        EXPECT_EQ(s.Read(got.data(), 20000), 0);
    }
    // Garbage in the middle: the read stops short and later reads do not hang.
    {
        std::vector<uint8_t> broken = packed;
        // 64 bytes starting one third of the way in are XORed with 0x5A.
        for (size_t i = broken.size() / 3; i < broken.size() / 3 + 64; ++i) broken[i] ^= 0x5A;
        TPackedStream s(broken.data(), static_cast<uint32_t>(broken.size()), window, 4096, 20000);
        std::vector<uint8_t> got(20000);
        int32_t total = 0;
        for (int i = 0; i < 10; ++i) total += s.Read(got.data(), 20000);
        // Ten reads of up to 20000 bytes each must together stay below the entry's length plus one
        // window, so the stream stops delivering bytes instead of returning more on every call.
        EXPECT_LT(total, 20000 + 4096);
    }
}

}  // namespace
