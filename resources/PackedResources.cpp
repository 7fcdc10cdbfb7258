/*
 * Opens the packed resource embedded under the given name, checks that its directory and every
 * stream it names stay inside it, and serves entries as inflating streams. Entries are looked up
 * by name and marked used, so the destructor can warn about the ones never opened. All entries
 * share one inflate window, so only one may be open at a time, and TPackedEntryGuard closes it on
 * every exit. Bitmap entries are read as BMP files into a DIB. They can be mirrored and, when the
 * cast-parameter table is loaded, cropped to the cast's record, with the bytes before and after
 * the crop added to two global counters.
 */
#include "resources/PackedResources.h"

#include <climits>
#include <cstring>

#include "platform/Resources.h"
#include "resources/RecordTable.h"
#include "resources/SaveCasts.h"
#include "base/Diagnostics.h"
#include "base/StringHelpers.h"

// Set by the constructor once loading succeeds, and cleared only by the destructor of that same
// object.
TPackedResources* ThePackedResources = nullptr;
int32_t OriginalBitmapMemory = 0;
int32_t NewBitmapMemory = 0;

namespace {

constexpr int32_t kBitmapHeadersSize = 54;  // file header and info header
constexpr int32_t kNameFieldSize = 24;

// The counters are 32-bit and only ever grow; they wrap rather than overflow.
void AddToCounter(int32_t& counter, int64_t amount)
{
    // Adding in unsigned arithmetic wraps modulo 2^32 instead of overflowing a signed int; for
    // example 2147483647 plus 1 stores -2147483648.
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(amount));
}

// Fields of the BMP file header and BITMAPINFOHEADER that LoadBitmap needs; height is signed, and
// only a positive height (rows stored bottom-up) is accepted.
struct BmpHeaders {
    uint32_t pixelOffset;
    int32_t width;
    int32_t height;
    int32_t bitCount;
    uint32_t compression;
};

// Reads little-endian fields at their BMP offsets: pixel data offset at 10, width 18, height 22,
// 16-bit bit count 28 and compression 30. So bytes must hold at least 34 bytes; LoadBitmap passes
// the 54 it read.
BmpHeaders ParseBmpHeaders(const uint8_t* bytes)
{
    BmpHeaders h;
    h.pixelOffset = ReadU32(bytes + 10);
    h.width = static_cast<int32_t>(ReadU32(bytes + 18));
    h.height = static_cast<int32_t>(ReadU32(bytes + 22));
    h.bitCount = bytes[28] | bytes[29] << 8;
    h.compression = ReadU32(bytes + 30);
    return h;
}

}  // namespace

// Clearing Stream makes a second call, including the one from the destructor, do nothing.
void TPackedEntryGuard::Close()
{
    if (Stream) Owner->CloseEntry(Stream);
    Stream = nullptr;
}

// LoadResources either returns true or ends in a fatal error, so a constructed object is
// registered in ThePackedResources unless loading was fatal.
TPackedResources::TPackedResources(const char* resourceName)
{
    BoundedCopy(ResourceName, resourceName, kResourceNameLength);
    if (LoadResources()) ThePackedResources = this;
}

// Each directory entry never opened through OpenEntry is logged by its name, bounded to 24 bytes
// and NUL-terminated.
TPackedResources::~TPackedResources()
{
    for (int32_t i = 0; i < Count; ++i) {
        if (UsedFlags[i] == 0) {
            char name[kNameFieldSize + 1];
            BoundedCopy(name, reinterpret_cast<const char*>(Directory + i * kPackedEntrySize), kNameFieldSize);
            DebugLog("Warning: did not use resource %s\n", name);
        }
    }
    if (UsedFlags) TrackedFree(UsedFlags);
    if (InflateBuffer) TrackedFree(InflateBuffer);
    if (RowBuffer) TrackedFree(RowBuffer);
    delete CastParmTable;
    // Cleared only if the global still points here, so a later instance that registered itself
    // stays registered.
    if (ThePackedResources == this) ThePackedResources = nullptr;
}

bool TPackedResources::LoadResources()
{
    EmbeddedResource resource;
    // The header must hold kPackedHeaderSize bytes before the entry count at offset 16 can be
    // read.
    if (!FindEmbeddedResource("ZUBPACKFILE", ResourceName, &resource) || resource.size < kPackedHeaderSize) {
        FatalError("Error Loading Packed Resources");
    }
    const uint32_t count = ReadU32(resource.data + 16);
    // Every directory entry and every stream it names must lie inside the
    // resource, so no later read can leave it.
    bool sound = uint64_t{kPackedHeaderSize} + uint64_t{count} * kPackedEntrySize <= resource.size;
    // Each entry's stream starts at its Offset field (byte 32) and runs PackedSize bytes (byte
    // 24). The sum is taken in 64 bits so a huge offset cannot wrap past the check. For example,
    // Offset 1000 with PackedSize 500 needs a resource of at least 1500 bytes.
    for (uint32_t i = 0; sound && i < count; ++i) {
        const uint8_t* entry = resource.data + kPackedHeaderSize + i * kPackedEntrySize;
        sound = uint64_t{ReadU32(entry + 32)} + ReadU32(entry + 24) <= resource.size;
    }
    if (!sound) FatalError("Error Loading Packed Resources");

    // The directory and the packed streams are read where FindEmbeddedResource placed the
    // resource.
    ResourceHandle = resource.data;
    Base = resource.data;
    ResourceSize = resource.size;
    Count = static_cast<int32_t>(count);
    Directory = Base + kPackedHeaderSize;
    RowBuffer = static_cast<uint8_t*>(TrackedAlloc(RowBufferSize, "LoadResources"));
    InflateBuffer = static_cast<uint8_t*>(TrackedAlloc(InflateBufferSize + 1, "LoadResources"));
    // One byte more than needed, so an empty directory still gets a block.
    UsedFlags = static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(Count) + 1, "LoadResources"));
    // All three buffers start zeroed; in particular every UsedFlags byte starts at 0, meaning not
    // yet opened.
    std::memset(RowBuffer, 0, RowBufferSize);
    std::memset(InflateBuffer, 0, InflateBufferSize + 1);
    std::memset(UsedFlags, 0, static_cast<size_t>(Count) + 1);
    return true;
}

PackedEntry TPackedResources::Entry(int32_t index) const
{
    PackedEntry entry;
    // memcpy instead of a pointer cast because Directory may be unaligned; index is not
    // range-checked here.
    std::memcpy(&entry, Directory + index * kPackedEntrySize, sizeof entry);
    return entry;
}

// A linear scan returning the first match, so of entries with duplicate names only the first can
// ever be opened.
int32_t TPackedResources::FindEntry(const char* name)
{
    for (int32_t i = 0; i < Count; ++i) {
        if (SameFieldName(reinterpret_cast<const char*>(Directory + i * kPackedEntrySize), kNameFieldSize, name)) {
            return i;
        }
    }
    FatalError("Could not find resource ", name);
}

TPackedStream* TPackedResources::OpenEntry(const char* name)
{
    const int32_t index = FindEntry(name);
    // Set before the stream is created, so an entry counts as used even if the caller never reads
    // from it.
    UsedFlags[index] = 1;
    const PackedEntry entry = Entry(index);
    // TPackedStream keeps sizes as int32_t, so an UnpackedSize above INT32_MAX is clamped; the
    // size only bounds Seek.
    const int32_t size = entry.UnpackedSize > INT32_MAX ? INT32_MAX : static_cast<int32_t>(entry.UnpackedSize);
    // Every stream gets the same InflateBuffer as its window, so a second open stream would
    // overwrite the first one's inflated bytes. The caller owns the result and must hand it to
    // CloseEntry.
    return new TPackedStream(Base + entry.Offset, entry.PackedSize, InflateBuffer, InflateBufferSize, size);
}

void TPackedResources::CloseEntry(TPackedStream* stream)
{
    // End releases the inflater first; the destructor's own End call then does nothing.
    stream->End();
    delete stream;
}

bool TPackedResources::FindFirstByExtension(const char* extension, char* outName)
{
    // Resets the cursor that FindNextByExtension continues from; two searches interleaved on one
    // object move the same cursor.
    SearchCursor = 0;
    return FindByExtension(extension, outName);
}

bool TPackedResources::FindNextByExtension(const char* extension, char* outName)
{
    return FindByExtension(extension, outName);
}

bool TPackedResources::FindByExtension(const char* extension, char* outName)
{
    // Either way the pattern starts with a dot: the extension is copied as given when it already
    // has one, else after an added dot, into a zeroed six-byte buffer.
    char wanted[6] = {};
    if (extension[0] == '.') {
        BoundedCopy(wanted, extension, 4);
    } else {
        wanted[0] = '.';
        BoundedCopy(wanted + 1, extension, 3);
    }
    while (SearchCursor < Count) {
        char name[kNameFieldSize + 1];
        BoundedCopy(name, reinterpret_cast<const char*>(Directory + SearchCursor * kPackedEntrySize), kNameFieldSize);
        // The cursor passes each entry before it is tested, so after a match the next call starts
        // with the following entry.
        ++SearchCursor;
        // Only the text from the last dot is compared, so "a.b.bmp" matches through ".bmp".
        const char* dot = std::strrchr(name, '.');
        if (dot && SameName(dot, wanted)) {
            std::strcpy(outName, name);
            return true;
        }
    }
    // On failure outName is empty and the cursor stays at Count until FindFirstByExtension resets
    // it.
    outName[0] = '\0';
    return false;
}

bool TPackedResources::LoadCastParms()
{
    // Loads at most once; a failed load deletes the table, so CastParms() stays null and bitmaps
    // load uncropped.
    if (CastParmTable) return true;
    CastParmTable = new TSaveCasts();
    if (!CastParmTable->LoadFromResource("Casts")) {
        delete CastParmTable;
        CastParmTable = nullptr;
        return false;
    }
    return true;
}

BitmapHandle TPackedResources::LoadBitmap(DibBitmap* image, const char* castName, const char* entryName,
                                          PaletteHandle* paletteSlot, bool mirrorX, bool mirrorY)
{
    // The guard closes the entry on every path, including fatal errors that unwind as exceptions.
    TPackedEntryGuard entry(this, OpenEntry(entryName));
    TPackedStream* stream = entry.Get();
    const CastParmEntry* record = nullptr;
    // With a table loaded every cast must have a record; without one the whole picture is loaded.
    if (CastParmTable) {
        record = CastParmTable->FindCast(castName);
        if (!record) FatalError("No Cast Parm entry found for ", castName);
    }
    // A stream shorter than 54 bytes skips all reading, leaving only the handle check below, which
    // is fatal unless image already held a handle.
    if (stream->Read(RowBuffer, kBitmapHeadersSize) == kBitmapHeadersSize) {
        const BmpHeaders h = ParseBmpHeaders(RowBuffer);
        // Only uncompressed bottom-up 8- and 24-bit pictures whose rows fit the
        // row buffer can be read; anything else is a damaged entry.
        const bool readable = h.width > 0 && h.height > 0 && (h.bitCount == 8 || h.bitCount == 24) &&
                              h.compression == 0 && ((int64_t{h.width} * h.bitCount / 8 + 3) & ~3) <= RowBufferSize;
        // Row size check worked: width 100 at 24 bits is 300 bytes, padded by (300+3)&~3 to 300.
        // The widest 24-bit row that fits 8192 bytes is 2730 pixels (8190 bytes padded to 8192).
        if (!readable) FatalError("Error reading bitmap image for ", castName);
        uint32_t consumed = kBitmapHeadersSize;
        // An 8-bit palette is read only when a slot is given; GetPalette's return is counted as
        // bytes consumed, so the skip below does not read them again.
        if (h.bitCount == 8 && paletteSlot) consumed += static_cast<uint32_t>(GetPalette(stream, paletteSlot));
        // Bytes between what was read and the pixel data are discarded into RowBuffer after the
        // copied headers. For example, an 8-bit picture with no palette slot and pixelOffset 1078
        // skips 1024 bytes; a skip above 8138 is fatal.
        if (h.pixelOffset > consumed) {
            const uint32_t skip = h.pixelOffset - consumed;
            if (skip > static_cast<uint32_t>(RowBufferSize - kBitmapHeadersSize) ||
                stream->Read(RowBuffer + kBitmapHeadersSize, static_cast<int32_t>(skip)) != static_cast<int32_t>(skip)) {
                FatalError("Error reading bitmap image for ", castName);
            }
        }
        if (record) {
            ReadPixelsCropped(image, stream, castName, h.width, h.height, h.bitCount, record->FullImage, record->Crop,
                              mirrorX, mirrorY);
        } else {
            ReadPixelsWhole(image, stream, castName, h.width, h.height, h.bitCount, mirrorX, mirrorY);
        }
    }
    entry.Close();
    if (!image->Handle) FatalError("Unable to crate a bitmap image for ", castName);
    return image->Handle;
}

void TPackedResources::ReadPixelsWhole(DibBitmap* image, TPackedStream* stream, const char* castName, int32_t width,
                                       int32_t height, int32_t bitCount, bool mirrorX, bool mirrorY)
{
    // The mirrored path reads one row at a time into RowBuffer, relying on LoadBitmap having
    // bounded the padded row size to RowBufferSize.
    CreateDib(*image, width, height, bitCount);
    const int32_t stride = DibStride(width, bitCount);
    if (!mirrorX && !mirrorY) {
        // Without mirroring all rows are read straight into Bits in file order, in a single read.
        if (stream->Read(image->Bits, stride * height) != stride * height) {
            FatalError("Error reading bitmap image for ", castName);
        }
        return;
    }
    for (int32_t i = 0; i < height; ++i) {
        if (stream->Read(RowBuffer, stride) != stride) FatalError("Error reading bitmap image for ", castName);
        // Only the pixel bytes, width times bytes per pixel, are passed for reversal, so the row
        // padding is left in place.
        if (mirrorX) ReverseRowPixels(bitCount / 8, RowBuffer, width * bitCount / 8);
        // mirrorY fills Bits from the last row backward, turning the picture upside down.
        const int32_t row = mirrorY ? height - 1 - i : i;
        std::memcpy(image->Bits + static_cast<size_t>(row) * stride, RowBuffer, static_cast<size_t>(stride));
    }
}

void TPackedResources::ReadPixelsCropped(DibBitmap* image, TPackedStream* stream, const char* castName,
                                         int32_t width, int32_t height, int32_t bitCount, const TRect& full,
                                         const TRect& crop, bool mirrorX, bool mirrorY)
{
    const int32_t stride = DibStride(width, bitCount);
    // Counted before the crop is checked, so even a fatal crop has added to OriginalBitmapMemory;
    // both sums are logged when the cast table is destroyed.
    AddToCounter(OriginalBitmapMemory, int64_t{stride} * height);
    // A crop that leaves the picture would copy bytes from outside its rows.
    const bool inside = crop.Left >= 0 && crop.Top >= 0 && crop.Right <= width && crop.Bottom <= height &&
                        crop.Left < crop.Right && crop.Top < crop.Bottom;
    if (!inside) FatalError("Error reading bitmap image for ", castName);
    const int32_t newWidth = crop.Right - crop.Left;
    const int32_t newHeight = crop.Bottom - crop.Top;
    const int32_t newStride = DibStride(newWidth, bitCount);
    AddToCounter(NewBitmapMemory, int64_t{newStride} * newHeight);
    // A crop covering the whole picture is read as a whole bitmap, so image->FullImage and
    // image->Crop stay unset, yet both counters have grown.
    if (newWidth == width && newHeight == height) {
        ReadPixelsWhole(image, stream, castName, width, height, bitCount, mirrorX, mirrorY);
        return;
    }
    CreateDib(*image, newWidth, newHeight, bitCount);
    image->FullImage = full;
    image->Crop = crop;
    const int32_t bytesPerPixel = bitCount / 8;
    // Only the pixel bytes are copied: a full new stride from the crop's left
    // edge could run past the source row; the padding stays zero.
    const size_t rowBytes = static_cast<size_t>(newWidth) * bytesPerPixel;
    int32_t kept = 0;
    for (int32_t i = 0; i < height; ++i) {
        if (stream->Read(RowBuffer, stride) != stride) FatalError("Error reading bitmap image for ", castName);
        // File rows arrive bottom-up, so row i is height-1-i from the top, and with mirrorY it is
        // i from the top. The crop is therefore in top-down coordinates of the mirrored picture.
        // For example, with height 10, crop Top 2 and Bottom 5 and no mirror, rows i=5,6,7 (from
        // the top 4,3,2) go to new rows 0,1,2.
        const int32_t fromTop = mirrorY ? i : height - 1 - i;
        if (fromTop < crop.Top || fromTop >= crop.Bottom) continue;
        // Reversing before the copy makes crop.Left count in the mirrored picture; rows outside
        // the crop are never reversed.
        if (mirrorX) ReverseRowPixels(bytesPerPixel, RowBuffer, width * bytesPerPixel);
        // With mirrorY the kept rows arrive top row first, so they fill the new bitmap from row
        // newHeight-1 down to 0.
        const int32_t row = mirrorY ? newHeight - 1 - kept : kept;
        std::memcpy(image->Bits + static_cast<size_t>(row) * newStride, RowBuffer + crop.Left * bytesPerPixel,
                    rowBytes);
        ++kept;
    }
}
