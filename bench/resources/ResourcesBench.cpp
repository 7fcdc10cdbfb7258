// Prints how long it takes to open and inflate every entry of the game's
// packed file through TPackedStream's 4096-byte window, against one-shot zlib
// inflation of the same bytes, and to load every bitmap cast as start-up does.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/DibBitmap.h"
#include "platform/Resources.h"
#include "resources/PackedResources.h"

namespace {

using Clock = std::chrono::steady_clock;

// Time is measured on the steady clock, so a change to the system time during a pass cannot
// distort it.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Opens each entry by name and drains it with 4096-byte reads until Read returns zero or less,
// then closes it. The inflated bytes are thrown away, so only opening and inflating are timed.
double StreamPass(TPackedResources& packed)
{
    // The buffer is static, so every pass reuses one scratch area and no pass allocates it.
    static uint8_t buffer[4096];
    const auto start = Clock::now();
    for (int32_t i = 0; i < packed.EntryCount(); ++i) {
        // The copy is 24 bytes into a zeroed 25-byte array, so the last byte stays zero and the
        // name is terminated even when all 24 bytes are used.
        char name[25] = {};
        std::memcpy(name, packed.Entry(i).Name, 24);
        TPackedStream* s = packed.OpenEntry(name);
        while (s->Read(buffer, sizeof buffer) > 0) {
        }
        packed.CloseEntry(s);
    }
    return Seconds(start);
}

double ZlibPass(const uint8_t* base, TPackedResources& packed, std::vector<uint8_t>& out)
{
    const auto start = Clock::now();
    for (int32_t i = 0; i < packed.EntryCount(); ++i) {
        // Each entry's stream is found at its offset from the embedded resource's start, so the
        // pass reads the same bytes that TPackedStream inflates.
        const PackedEntry e = packed.Entry(i);
        uLongf size = e.UnpackedSize;
        // The buffer only grows, so after the first pass no allocation falls inside the timed
        // loop.
        if (out.size() < size) out.resize(size);
        uncompress(out.data(), &size, base + e.Offset, e.PackedSize);
    }
    return Seconds(start);
}

double LoadAllBitmaps(TPackedResources& packed)
{
    // Loads are handed the palette slot until one fills it, and after that they get null. The
    // palette is deleted only after the timing stops.
    PaletteHandle palette = nullptr;
    const auto start = Clock::now();
    char entry[32];
    for (bool found = packed.FindFirstByExtension("bmp", entry); found;
         found = packed.FindNextByExtension("bmp", entry)) {
        const char* plain = entry;
        while (*plain == '%' || *plain == '$') ++plain;
        // Only a leading '%' asks for a second, left-right mirrored load here, so an entry
        // starting with '$' loads once.
        const bool mirrored = entry[0] == '%';
        for (int variant = 0; variant < (mirrored ? 2 : 1); ++variant) {
            std::string cast = plain;
            // The mirrored load's name gets "RX" before the extension; for example, "frog.bmp"
            // becomes "frogRX.bmp".
            if (variant) cast.insert(cast.find('.'), "RX");
            DibBitmap image;
            InitDibBitmap(image);
            packed.LoadBitmap(&image, cast.c_str(), entry, palette ? nullptr : &palette, variant == 1, false);
            DeleteDib(image);
        }
    }
    const double t = Seconds(start);
    DeletePalette(palette);
    return t;
}

}  // namespace

int main()
{
    CreateSharedBitmapHeader(8);
    TPackedResources packed("PackedFile");
    packed.LoadCastParms();
    EmbeddedResource resource;
    // Entry offsets are relative to resource.data, which ZlibPass reads directly.
    FindEmbeddedResource("ZUBPACKFILE", "PackedFile", &resource);
    uint64_t packedBytes = 0;
    uint64_t unpackedBytes = 0;
    // The totals are 64-bit so that the sum over many entries cannot overflow.
    for (int32_t i = 0; i < packed.EntryCount(); ++i) {
        packedBytes += packed.Entry(i).PackedSize;
        unpackedBytes += packed.Entry(i).UnpackedSize;
    }
    std::printf("packed file: %d entries, %zu bytes; streams %llu bytes inflate to %llu bytes\n", packed.EntryCount(),
                resource.size, static_cast<unsigned long long>(packedBytes),
                static_cast<unsigned long long>(unpackedBytes));

    constexpr int kPasses = 20;
    std::vector<uint8_t> scratch;
    // Starting at 1e9 seconds puts each minimum far above any real pass, so the first pass always
    // sets it.
    double stream = 1e9;
    double plain = 1e9;
    double bitmaps = 1e9;
    // Each figure keeps the lowest time over 20 passes, to shed scheduler noise, and the three
    // measurements alternate within each pass.
    for (int pass = 0; pass < kPasses; ++pass) {
        stream = std::min(stream, StreamPass(packed));
        plain = std::min(plain, ZlibPass(resource.data, packed, scratch));
        bitmaps = std::min(bitmaps, LoadAllBitmaps(packed));
    }
    // A megabyte here is 10^6 inflated bytes, and both rates share that total. The overhead line
    // therefore compares times directly: a stream time of 0.012 s against a plain time of 0.010 s
    // prints 20%.
    const double mb = static_cast<double>(unpackedBytes) / 1e6;
    std::printf("open + inflate every entry, 4096-byte window: %7.2f ms (%6.1f MB/s)\n", stream * 1e3, mb / stream);
    std::printf("plain zlib uncompress of the same bytes:      %7.2f ms (%6.1f MB/s)\n", plain * 1e3, mb / plain);
    std::printf("window overhead: %.0f%%\n", (stream / plain - 1) * 100);
    std::printf("load every bitmap cast (mirrors, crops):      %7.2f ms (best of %d)\n", bitmaps * 1e3, kPasses);
    // The counters are divided by kPasses, the number of bitmap-loading passes, to report a single
    // start-up.
    std::printf("bitmap memory of one start-up: original %d bytes, kept after cropping %d bytes\n",
                OriginalBitmapMemory / kPasses, NewBitmapMemory / kPasses);
    return 0;
}
