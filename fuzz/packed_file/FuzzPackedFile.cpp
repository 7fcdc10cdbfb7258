// Fuzzes the packed-file reader: directory checks, lookups, the extension
// walk, the inflating stream and bitmap loading with palette, mirroring and
// load-time crops. Input: u32 length L, then L bytes of cast-parameter file
// (none when L is 0), then the packed file.
#include <cstring>
#include <string>

#include "../common/FuzzResources.h"
#include "graphics/DibBitmap.h"
#include "resources/PackedResources.h"

namespace {

// Work per input stays small however many entries the directory claims.
constexpr int kMaxEntries = 32;

void LoadOneBitmap(TPackedResources& packed, const char* entry, PaletteHandle* palette)
{
    const char* plain = entry;
    while (*plain == '%' || *plain == '$') ++plain;
    for (int variant = 0; variant < 4; ++variant) {
        const bool mirrorX = variant & 1;
        const bool mirrorY = variant & 2;
        std::string cast = plain;
        if (variant) {
            const size_t dot = cast.find('.');
            cast.insert(dot == std::string::npos ? cast.size() : dot, mirrorX && mirrorY ? "RXY" : mirrorX ? "RX" : "RY");
        }
        DibBitmap image;
        InitDibBitmap(image);
        try {
            packed.LoadBitmap(&image, cast.c_str(), entry, *palette ? nullptr : palette, mirrorX, mirrorY);
        } catch (const FuzzFatal&) {
        }
        DeleteDib(image);
    }
}

void ReadWholeEntry(TPackedResources& packed, const char* entry)
{
    TPackedStream* stream = packed.OpenEntry(entry);
    TPackedEntryGuard guard(&packed, stream);
    uint8_t buffer[3000];
    stream->Seek(0, 2);
    while (stream->Read(buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareFuzzing();
    CreateSharedBitmapHeader(8);
    MaskWhite = 255;
    MaskBlack = 0;
    ClearFuzzResources();
    if (size < 4) return 0;
    uint32_t castLength = 0;
    std::memcpy(&castLength, data, 4);
    castLength = static_cast<uint32_t>(castLength % (size - 3));
    // The reader needs its input 4-byte aligned like a linked resource; copy
    // the two parts to aligned blocks of their own.
    const size_t packedSize = size - 4 - castLength;
    uint8_t* packedCopy = new uint8_t[packedSize + 1];
    std::memcpy(packedCopy, data + 4 + castLength, packedSize);
    uint8_t* castCopy = new uint8_t[castLength + 1];
    std::memcpy(castCopy, data + 4, castLength);
    SetFuzzResource("ZUBPACKFILE", packedCopy, packedSize);
    if (castLength > 0) SetFuzzResource("ZUBCASTFILE", castCopy, castLength);

    PaletteHandle palette = nullptr;
    try {
        TPackedResources packed("PackedFile");
        packed.LoadCastParms();
        char entry[32];
        int seen = 0;
        for (bool found = packed.FindFirstByExtension("bmp", entry); found && seen < kMaxEntries;
             found = packed.FindNextByExtension("bmp", entry), ++seen) {
            LoadOneBitmap(packed, entry, &palette);
        }
        seen = 0;
        for (bool found = packed.FindFirstByExtension(".WAV", entry); found && seen < kMaxEntries;
             found = packed.FindNextByExtension(".WAV", entry), ++seen) {
            ReadWholeEntry(packed, entry);
        }
        try {
            packed.FindEntry("not there.bmp");
        } catch (const FuzzFatal&) {
        }
    } catch (const FuzzFatal&) {
    }
    DeletePalette(palette);
    delete[] packedCopy;
    delete[] castCopy;
    return 0;
}
