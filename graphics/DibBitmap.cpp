/*
 * Creates and draws into bottom-up 8- or 24-bit pixel stores held in calloc blocks, all described
 * by one shared header that CreateSharedBitmapHeader must make before CreateDib succeeds. Fills,
 * blits and the mask tests read the MaskWhite and MaskBlack byte values, which GetPalette swaps
 * when colour-table entry 0 is white. So loading the palette changes how AndRow, OrRow, fills and
 * the opacity tests treat later pixels. Row numbers in the public calls count from the top and are
 * turned into stored rows by RowAddress.
 */
#include "graphics/DibBitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/Stream.h"
#include "base/Diagnostics.h"

BitmapInfo* SharedBitmapHeader = nullptr;
// Start as white 255 and black 0; only GetPalette changes them, and it never swaps them back.
uint8_t MaskWhite = 255;
uint8_t MaskBlack = 0;

namespace {

// Fixed by the first CreateSharedBitmapHeader call, since later calls return early.
bool gHeaderHasColorTable = false;

// A pixel store larger than this is refused like a failed section: no picture
// of the game comes near it, and a corrupt header must not exhaust memory.
constexpr int64_t kMaxPixelBytes = int64_t{64} << 20;

// A bitmap with no pixel store has no valid rows, so every row-checked call refuses it.
bool RowInside(const DibBitmap& bitmap, int32_t row) { return row >= 0 && row < bitmap.Height && bitmap.Bits; }

uint8_t* RowAddress(const DibBitmap& bitmap, int32_t row)
{
    // Rows are stored bottom-up: with Height 10, row 0 sits at 9 * stride from Bits and row 9 at
    // Bits itself.
    return bitmap.Bits + static_cast<ptrdiff_t>(bitmap.Height - row - 1) * DibStride(bitmap);
}

// Gives 1 for 8 bits and 3 for 24.
int32_t BytesPerPixel(const DibBitmap& bitmap) { return bitmap.BitsPerPixel / 8; }

bool PixelIs(const uint8_t* pixel, int32_t bytesPerPixel, uint8_t value)
{
    for (int32_t k = 0; k < bytesPerPixel; ++k) {
        if (pixel[k] != value) return false;
    }
    return true;
}

}  // namespace

void CreateSharedBitmapHeader(int32_t depth)
{
    // Only the first call allocates, so a later call's depth is ignored.
    if (SharedBitmapHeader) return;
    // Room for the whole structure is reserved either way, so that code
    // holding a BitmapInfo pointer never reaches past the block.
    void* block = TrackedAlloc(sizeof(BitmapInfo), "TStage");
    std::memset(block, 0, sizeof(BitmapInfo));
    SharedBitmapHeader = static_cast<BitmapInfo*>(block);
    SharedBitmapHeader->Header.Size = sizeof(BitmapInfoHeader);
    // Only an 8-bit stage copies colours into the shared table in GetPalette.
    gHeaderHasColorTable = depth == 8;
}

bool SharedHeaderHasColorTable() { return SharedBitmapHeader && gHeaderHasColorTable; }

// Rows are padded to whole 4-byte words: width 5 at 24 bits gives 15 + 3 = 18, rounded down to 16;
// width 3 at 8 bits gives 3 + 3 = 6, rounded down to 4.
int32_t DibStride(int32_t width, int32_t bitsPerPixel) { return (width * bitsPerPixel / 8 + 3) & ~3; }

// Resets the fields without freeing any store the bitmap held.
void InitDibBitmap(DibBitmap& bitmap)
{
    bitmap.Width = 0;
    bitmap.Height = 0;
    bitmap.BitsPerPixel = 24;
    bitmap.FullImage = TRect{};
    bitmap.Crop = TRect{};
    bitmap.Handle = nullptr;
    bitmap.Bits = nullptr;
    bitmap.Header = nullptr;
}

// Every bitmap points at the same shared header, so the header describes whichever bitmap was set
// up last.
void SetupDibHeader(DibBitmap& bitmap)
{
    if (!bitmap.Header) return;
    BitmapInfoHeader& h = bitmap.Header->Header;
    h.Width = bitmap.Width;
    h.Height = bitmap.Height;
    h.Planes = 1;
    h.BitCount = static_cast<uint16_t>(bitmap.BitsPerPixel);
    h.Compression = 0;
    h.SizeImage = static_cast<uint32_t>(bitmap.Height * DibStride(bitmap));
}

BitmapHandle CreateDib(DibBitmap& bitmap, int32_t width, int32_t height, int32_t bitsPerPixel)
{
    InitDibBitmap(bitmap);
    bitmap.Width = width;
    bitmap.Height = height;
    bitmap.BitsPerPixel = bitsPerPixel;
    bitmap.Header = SharedBitmapHeader;
    // The width limit keeps width * bits in int32 range inside DibStride, and the byte cap refuses
    // oversized headers before allocation.
    const bool usable = SharedBitmapHeader && width > 0 && height > 0 && width <= 65535 &&
                        (bitsPerPixel == 8 || bitsPerPixel == 24) &&
                        int64_t{DibStride(width, bitsPerPixel)} * height <= kMaxPixelBytes;
    if (!usable) FatalError("Unable to create bitmap");
    SetupDibHeader(bitmap);
    // Like a fresh DIB section, the pixels start zeroed.
    void* store = std::calloc(static_cast<size_t>(DibStride(bitmap)) * static_cast<size_t>(height), 1);
    if (!store) FatalError("Unable to create bitmap");
    // Handle and Bits are the same calloc block, which DeleteDib releases through Handle.
    bitmap.Handle = store;
    bitmap.Bits = static_cast<uint8_t*>(store);
    return bitmap.Handle;
}

BitmapHandle CreateDibFromHeader(DibBitmap& bitmap, const BitmapInfoHeader& header)
{
    return CreateDib(bitmap, header.Width, header.Height, header.BitCount);
}

void CopyDib(DibBitmap& target, const DibBitmap& source)
{
    CreateDib(target, source.Width, source.Height, source.BitsPerPixel);
    // Copies whole padded rows, so source must have a store of its own size.
    std::memcpy(target.Bits, source.Bits, static_cast<size_t>(DibStride(source)) * source.Height);
}

BitmapHandle CreateFilledDib(DibBitmap& bitmap, int32_t width, int32_t height, int32_t bitsPerPixel, bool white)
{
    CreateDib(bitmap, width, height, bitsPerPixel);
    // The padding bytes at each row's end get the mask value too.
    std::memset(bitmap.Bits, white ? MaskWhite : MaskBlack, static_cast<size_t>(DibStride(bitmap)) * height);
    return bitmap.Handle;
}

// May leave Right below Left or Bottom below Top; callers treat that as empty.
void ClipRectToDib(const DibBitmap& bitmap, TRect& rect)
{
    rect.Left = std::max(rect.Left, 0);
    rect.Top = std::max(rect.Top, 0);
    rect.Right = std::min(rect.Right, bitmap.Width);
    rect.Bottom = std::min(rect.Bottom, bitmap.Height);
}

void FillDibRect(DibBitmap& bitmap, TRect rect, bool white)
{
    ClipRectToDib(bitmap, rect);
    // An empty row range needs no test, because the row loop then never runs.
    if (rect.Right <= rect.Left || !bitmap.Bits) return;
    const int32_t bytes = BytesPerPixel(bitmap);
    const uint8_t value = white ? MaskWhite : MaskBlack;
    for (int32_t row = rect.Top; row < rect.Bottom; ++row) {
        std::memset(RowAddress(bitmap, row) + rect.Left * bytes, value, static_cast<size_t>(rect.Width()) * bytes);
    }
}

void FillDib(DibBitmap& bitmap, bool white) { FillDibRect(bitmap, TRect{0, 0, bitmap.Width, bitmap.Height}, white); }

// 8-bit pixels compare against the current mask values, but 24-bit pixels always test for
// 255,255,255 and write zeros.
void WhiteToBlack(DibBitmap& bitmap, TRect rect)
{
    ClipRectToDib(bitmap, rect);
    if (rect.Right <= rect.Left || !bitmap.Bits) return;
    for (int32_t row = rect.Top; row < rect.Bottom; ++row) {
        uint8_t* p = RowAddress(bitmap, row);
        if (bitmap.BitsPerPixel == 8) {
            for (int32_t x = rect.Left; x < rect.Right; ++x) {
                if (p[x] == MaskWhite) p[x] = MaskBlack;
            }
        } else {
            for (int32_t x = rect.Left; x < rect.Right; ++x) {
                uint8_t* px = p + x * 3;
                if (PixelIs(px, 3, 255)) std::memset(px, 0, 3);
            }
        }
    }
}

// With black 0, a bitwise AND lets black win over white. With swapped masks black is 255, so each
// non-white source byte is copied instead, and white source bytes leave the target unchanged.
void AndRow(uint8_t* target, const uint8_t* source, int32_t count)
{
    if (MaskBlack == 0) {
        for (int32_t i = 0; i < count; ++i) target[i] &= source[i];
    } else {
        for (int32_t i = 0; i < count; ++i) {
            if (source[i] != MaskWhite) target[i] = source[i];
        }
    }
}

// With black 0, a bitwise OR lets white win. With swapped masks each non-black source byte is
// copied instead.
void OrRow(uint8_t* target, const uint8_t* source, int32_t count)
{
    if (MaskBlack == 0) {
        for (int32_t i = 0; i < count; ++i) target[i] |= source[i];
    } else {
        for (int32_t i = 0; i < count; ++i) {
            if (source[i] != MaskBlack) target[i] = source[i];
        }
    }
}

void BlitDib(DibBitmap& target, const TRect& targetRect, const DibBitmap& source, const TRect& sourceRect,
             uint32_t operation)
{
    if (operation != SRCCOPY && operation != SRCAND && operation != SRCPAINT) return;
    if (!target.Bits || !source.Bits) return;
    // Callers clip before they blit; the clip here only keeps a faulty caller
    // inside both pixel stores. Rows and columns outside either are skipped.
    int32_t srcLeft = sourceRect.Left;
    int32_t dstLeft = targetRect.Left;
    int32_t w = sourceRect.Right - sourceRect.Left;
    if (w < 1) return;
    // Columns left of either store are dropped from both sides: srcLeft -3 and dstLeft 2 give skip
    // 3, so copying starts at source column 0 and target column 5, three pixels narrower.
    const int32_t skip = std::max({0, -srcLeft, -dstLeft});
    srcLeft += skip;
    dstLeft += skip;
    w -= skip;
    // Then the width is trimmed to what remains in both rows.
    w = std::min({w, source.Width - srcLeft, target.Width - dstLeft});
    if (w < 1) return;
    const int32_t h = sourceRect.Bottom - sourceRect.Top;
    const int32_t srcBytes = BytesPerPixel(source);
    const int32_t dstBytes = BytesPerPixel(target);
    // The byte count follows the source depth; keep it inside the target row too.
    const int32_t count = std::min(w * srcBytes, (target.Width - dstLeft) * dstBytes);
    for (int32_t i = 0; i < h; ++i) {
        const int32_t srcRow = sourceRect.Top + i;
        const int32_t dstRow = targetRect.Top + i;
        // Rows are checked one pair at a time, so a rectangle partly above or below a store still
        // draws its overlapping rows at their own offsets.
        if (!RowInside(source, srcRow) || !RowInside(target, dstRow)) continue;
        uint8_t* t = RowAddress(target, dstRow) + dstLeft * dstBytes;
        const uint8_t* s = RowAddress(source, srcRow) + srcLeft * srcBytes;
        if (operation == SRCCOPY) {
            // memmove tolerates source and target being the same bitmap with overlapping rows.
            std::memmove(t, s, static_cast<size_t>(count));
        } else if (operation == SRCAND) {
            AndRow(t, s, count);
        } else {
            OrRow(t, s, count);
        }
    }
}

void ReverseRowPixels(int32_t bytesPerPixel, uint8_t* row, int32_t byteLength)
{
    // Any depth other than 1 byte is handled as 3 bytes per pixel.
    const int32_t size = bytesPerPixel == 1 ? 1 : 3;
    // Trailing bytes that do not fill a pixel stay put: 10 bytes at 3 per pixel reverse pixels 0
    // and 2 and leave the last byte.
    const int32_t n = byteLength / size;
    for (int32_t k = 0; k < n / 2; ++k) {
        uint8_t* a = row + k * size;
        uint8_t* b = row + (n - 1 - k) * size;
        for (int32_t j = 0; j < size; ++j) std::swap(a[j], b[j]);
    }
}

uint8_t* ScanLine(const DibBitmap& bitmap, int32_t row)
{
    if (!RowInside(bitmap, row)) FatalError("Error getting Scan Line of bitmap");
    return RowAddress(bitmap, row);
}

void GetScanLine(const DibBitmap& bitmap, uint8_t* destination, int32_t row)
{
    if (!RowInside(bitmap, row)) FatalError("Error getting Scan Line of bitmap ");
    // Copies Width * bytes per pixel, not the padded stride, so destination needs only that much
    // room.
    std::memcpy(destination, RowAddress(bitmap, row), static_cast<size_t>(bitmap.Width * BytesPerPixel(bitmap)));
}

void SetScanLine(DibBitmap& bitmap, const uint8_t* source, int32_t row)
{
    if (!RowInside(bitmap, row)) FatalError("Error getting Scan Line of bitmap ");
    std::memcpy(RowAddress(bitmap, row), source, static_cast<size_t>(bitmap.Width * BytesPerPixel(bitmap)));
}

bool AnyOpaque(const DibBitmap& mask, const TRect& rect)
{
    // A black byte means opaque under either mask assignment.
    const int32_t bytes = mask.BitsPerPixel == 8 ? 1 : 3;
    // Columns outside the mask are not read; rows go through ScanLine, which
    // refuses a row outside it.
    const int32_t left = std::max(rect.Left, 0);
    const int32_t right = std::min(rect.Right, mask.Width);
    // When clamping leaves left at or past right, the column loop simply never runs.
    if (rect.Right - rect.Left < 1) return false;
    for (int32_t i = 0; i < rect.Bottom - rect.Top; ++i) {
        const uint8_t* row = ScanLine(mask, rect.Top + i);
        for (int32_t x = left; x < right; ++x) {
            if (PixelIs(row + x * bytes, bytes, MaskBlack)) return true;
        }
    }
    return false;
}

bool BothOpaque(const DibBitmap& maskA, const TRect& rectA, const DibBitmap& maskB, const TRect& rectB)
{
    // The depth of A decides how many bytes make a pixel in both masks.
    const int32_t bytes = maskA.BitsPerPixel == 8 ? 1 : 3;
    const int32_t w = rectA.Right - rectA.Left;
    if (w < 1) return false;
    // Only the columns that lie inside both masks are compared.
    const int32_t pixelsInB = maskB.Width * BytesPerPixel(maskB) / bytes;
    // j indexes columns within the rectangles; rectA.Left -2 makes first 2, so A's column 0 pairs
    // with B's column rectB.Left + 2.
    const int32_t first = std::max({0, -rectA.Left, -rectB.Left});
    const int32_t last = std::min({w, maskA.Width - rectA.Left, pixelsInB - rectB.Left});
    for (int32_t i = 0; i < rectA.Bottom - rectA.Top; ++i) {
        const uint8_t* a = ScanLine(maskA, rectA.Top + i);
        const uint8_t* b = ScanLine(maskB, rectB.Top + i);
        for (int32_t j = first; j < last; ++j) {
            if (PixelIs(a + (rectA.Left + j) * bytes, bytes, MaskBlack) &&
                PixelIs(b + (rectB.Left + j) * bytes, bytes, MaskBlack)) {
                return true;
            }
        }
    }
    return false;
}

int32_t GetPalette(TStream* stream, PaletteHandle* paletteSlot)
{
    constexpr int32_t kTableBytes = 256 * 4;
    // The destructor frees both scratch blocks on every return path.
    struct Buffers {
        uint8_t* table = nullptr;
        uint8_t* logical = nullptr;
        ~Buffers()
        {
            if (table) TrackedFree(table);
            if (logical) TrackedFree(logical);
        }
    } buffers;
    buffers.table = static_cast<uint8_t*>(TrackedAlloc(kTableBytes, "GetPalette"));
    // The stream holds 256 four-byte entries in blue, green, red, reserved order.
    if (stream->Read(buffers.table, kTableBytes) < kTableBytes) FatalError("Error reading palette");
    buffers.logical = static_cast<uint8_t*>(TrackedAlloc(sizeof(LogicalPalette), "GetPalette"));
    std::memset(buffers.logical, 0, sizeof(LogicalPalette));
    auto* logical = reinterpret_cast<LogicalPalette*>(buffers.logical);
    logical->Version = 0x300;
    logical->Count = 256;
    const bool sharedTable = SharedHeaderHasColorTable();
    for (int i = 0; i < 256; ++i) {
        const uint8_t* q = buffers.table + i * 4;
        if (sharedTable) SharedBitmapHeader->Colors[i] = RgbQuad{q[0], q[1], q[2], 0};
        // The logical palette takes the same entry reordered to red, green, blue.
        logical->Entries[i] = PaletteColor{q[2], q[1], q[0]};
    }
    // A white entry 0 marks an inverted table, so the mask bytes swap for all later drawing.
    if (buffers.table[0] == 255 && buffers.table[1] == 255 && buffers.table[2] == 255) {
        MaskWhite = 0;
        MaskBlack = 255;
    }
    // The palette kept is a heap copy, so the scratch block can be freed on return.
    PaletteHandle created = new (std::nothrow) LogicalPalette(*logical);
    if (!created || !paletteSlot) {
        delete created;
        FatalError("Error creating palette.");
    }
    *paletteSlot = created;
    return kTableBytes;
}

PixelBlock DibPixelBlock(const DibBitmap& bitmap)
{
    PixelBlock block;
    // With no store or no rows the default block is returned.
    if (!bitmap.Bits || bitmap.Height < 1) return block;
    const ptrdiff_t stride = DibStride(bitmap);
    // Points at the top row with a negative stride, so walking forward by stride goes down the
    // picture.
    block.rows = bitmap.Bits + (bitmap.Height - 1) * stride;
    block.stride = -stride;
    block.width = bitmap.Width;
    block.height = bitmap.Height;
    block.bitsPerPixel = bitmap.BitsPerPixel;
    return block;
}

void DeleteDib(DibBitmap& bitmap)
{
    // Freeing a null Handle does nothing, so a bitmap that InitDibBitmap just reset can be deleted
    // again.
    std::free(bitmap.Handle);
    InitDibBitmap(bitmap);
}

void DeletePalette(PaletteHandle palette) { delete palette; }
