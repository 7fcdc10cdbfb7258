#pragma once
// The packed resource file: every bitmap and wave of the game, each deflated
// as its own zlib stream, behind a directory of 40-byte entries. Entries are
// read through TPackedStream, which inflates through a small shared window.
#include <zlib.h>

#include <cstddef>
#include <cstdint>

#include "graphics/DibBitmap.h"
#include "platform/Stream.h"

class TSaveCasts;

// Layout of the resource (little-endian).
constexpr uint32_t kPackedHeaderSize = 24;
constexpr uint32_t kPackedEntrySize = 40;
constexpr int32_t kPackedNameLength = 23;  // plus the terminating NUL, in 24 bytes

struct PackedEntry {
    char Name[24];
    uint32_t PackedSize;
    uint32_t UnpackedSize;
    uint32_t Offset;  // from the start of the resource
    uint32_t Reserved;
};
static_assert(sizeof(PackedEntry) == kPackedEntrySize);

// One entry read as a forward-only stream, inflated on the fly into the
// window its creator lends it.
class TPackedStream : public TStream {
public:
    TPackedStream(const uint8_t* input, uint32_t inputLength, uint8_t* window, int32_t windowSize,
                  int32_t unpackedSize);
    ~TPackedStream() override;

    void SetSize(int32_t newSize) override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int32_t Seek(int32_t offset, uint16_t origin) override;

    // Ends the decompression state (releases zlib's memory).
    void End();

private:
    uint8_t* Window;
    int32_t WindowSize;
    int32_t Consumed;
    z_stream Inflater;
    int32_t StreamSize;
    int32_t Position;
    bool Ended = false;
};

// Closes an open entry when the scope ends, also when a fatal error unwinds
// (tests and fuzzing turn fatal errors into exceptions).
class TPackedEntryGuard {
public:
    TPackedEntryGuard(class TPackedResources* owner, TPackedStream* stream) : Owner(owner), Stream(stream) {}
    ~TPackedEntryGuard() { Close(); }
    TPackedEntryGuard(const TPackedEntryGuard&) = delete;
    TPackedEntryGuard& operator=(const TPackedEntryGuard&) = delete;
    TPackedStream* Get() const { return Stream; }
    void Close();

private:
    class TPackedResources* Owner;
    TPackedStream* Stream;
};

// Byte counters fed by cropped bitmap loads, reported by the cast-parameter table.
extern int32_t OriginalBitmapMemory;
extern int32_t NewBitmapMemory;

class TPackedResources {
public:
    static constexpr int32_t kInflateBufferSize = 4096;
    static constexpr int32_t kRowBufferSize = 8192;
    static constexpr int32_t kResourceNameLength = 128;

    explicit TPackedResources(const char* resourceName);
    ~TPackedResources();
    TPackedResources(const TPackedResources&) = delete;
    TPackedResources& operator=(const TPackedResources&) = delete;

    // Maps the "ZUBPACKFILE" resource and allocates the buffers; fatal
    // "Error Loading Packed Resources" when it is missing or malformed.
    bool LoadResources();
    // Index of the first entry of that name (ASCII case ignored); fatal
    // "Could not find resource " + name when there is none.
    int32_t FindEntry(const char* name);
    // Marks the entry used and opens it; close it before opening the next.
    TPackedStream* OpenEntry(const char* name);
    void CloseEntry(TPackedStream* stream);
    // Walk the directory for names ending in the extension ("bmp" or ".BMP").
    // `outName` holds at least kPackedNameLength + 2 bytes (24 + NUL).
    bool FindFirstByExtension(const char* extension, char* outName);
    bool FindNextByExtension(const char* extension, char* outName);
    // Loads the "Casts" cast-parameter table once; false leaves none.
    bool LoadCastParms();
    // Loads a bitmap entry into `image` (the cast's image bitmap), mirrored as
    // asked and cropped by the cast's record. `paletteSlot` is the stage's
    // palette slot while the stage has no palette, else null.
    BitmapHandle LoadBitmap(DibBitmap* image, const char* castName, const char* entryName, PaletteHandle* paletteSlot,
                            bool mirrorX, bool mirrorY);

    int32_t EntryCount() const { return Count; }
    // A copy of directory entry `index` (0 <= index < EntryCount()).
    PackedEntry Entry(int32_t index) const;
    bool EntryUsed(int32_t index) const { return UsedFlags[index] != 0; }
    TSaveCasts* CastParms() const { return CastParmTable; }

private:
    bool FindByExtension(const char* extension, char* outName);
    void ReadPixelsWhole(DibBitmap* image, TPackedStream* stream, const char* castName, int32_t width,
                         int32_t height, int32_t bitCount, bool mirrorX, bool mirrorY);
    void ReadPixelsCropped(DibBitmap* image, TPackedStream* stream, const char* castName, int32_t width,
                           int32_t height, int32_t bitCount, const TRect& full, const TRect& crop, bool mirrorX,
                           bool mirrorY);

    const uint8_t* ResourceHandle = nullptr;
    const uint8_t* Base = nullptr;
    size_t ResourceSize = 0;
    const uint8_t* Directory = nullptr;  // read byte-wise: the resource need not be aligned
    uint8_t* UsedFlags = nullptr;
    int32_t Count = 0;
    int32_t InflateBufferSize = kInflateBufferSize;
    uint8_t* InflateBuffer = nullptr;
    int32_t RowBufferSize = kRowBufferSize;
    uint8_t* RowBuffer = nullptr;
    char ResourceName[kResourceNameLength + 1] = {};
    int32_t SearchCursor = 0;
    TSaveCasts* CastParmTable = nullptr;
};

extern TPackedResources* ThePackedResources;
