#pragma once
// Device-independent bitmaps with software composition, the one bitmap
// header with the game's colour table, and the game palette.
//
// Pixel rows are stored bottom-up; row r (counted from the top) lives at
// Bits + (Height - r - 1) * stride. 8-bit pixels index the shared colour
// table; 24-bit pixels are blue, green, red.
#include <cstddef>
#include <cstdint>

#include "graphics/Geometry.h"
#include "platform/Platform.h"

class TStream;

// The Windows BITMAPINFOHEADER, 40 bytes.
struct BitmapInfoHeader {
    uint32_t Size;
    int32_t Width;
    int32_t Height;
    uint16_t Planes;
    uint16_t BitCount;
    uint32_t Compression;
    uint32_t SizeImage;
    int32_t XPelsPerMeter;
    int32_t YPelsPerMeter;
    uint32_t ClrUsed;
    uint32_t ClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// One colour-table entry as stored in a BMP file: blue, green, red, reserved.
struct RgbQuad {
    uint8_t Blue;
    uint8_t Green;
    uint8_t Red;
    uint8_t Reserved;
};

// The info header and, on an 8-bit stage, the 256-entry colour table behind it.
struct BitmapInfo {
    BitmapInfoHeader Header;
    RgbQuad Colors[256];
};

// The one header every bitmap is created from; null until the stage makes it
// with CreateSharedBitmapHeader.
extern BitmapInfo* SharedBitmapHeader;

// Allocates the shared header the way the stage needs it: zero-filled, size
// field 40, with room for the colour table when `depth` is 8 (TrackedAlloc,
// tag "TStage"). Does nothing when the header already exists.
void CreateSharedBitmapHeader(int32_t depth);

// True when the shared header has room for a colour table (8-bit stage).
bool SharedHeaderHasColorTable();

// The byte values that stand for white (transparent) and black. An inverted
// colour table (white at index 0) swaps them.
extern uint8_t MaskWhite;
extern uint8_t MaskBlack;

// A logical palette: what the stage selects when it copies to the window.
struct LogicalPalette {
    uint16_t Version;  // 0x300
    uint16_t Count;    // 256
    PaletteColor Entries[256];
};
using PaletteHandle = LogicalPalette*;

using BitmapHandle = void*;

struct DibBitmap {
    int32_t Width;
    int32_t Height;
    int32_t BitsPerPixel;  // 8 or 24
    TRect FullImage;       // whole uncropped picture of a cropped cast load, else empty
    TRect Crop;            // the part kept by a cropped load, else empty
    BitmapHandle Handle;   // the pixel store, or null
    uint8_t* Bits;         // first stored (bottom) row
    BitmapInfo* Header;    // the shared header the bitmap was made from
};

// Raster operations of BlitDib.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCPAINT = 0x00EE0086;

// Bytes of one stored row: (width * bits / 8 + 3) rounded down to a multiple of 4.
int32_t DibStride(int32_t width, int32_t bitsPerPixel);
inline int32_t DibStride(const DibBitmap& bitmap) { return DibStride(bitmap.Width, bitmap.BitsPerPixel); }

void InitDibBitmap(DibBitmap& bitmap);
void SetupDibHeader(DibBitmap& bitmap);
// Fatal "Unable to create bitmap" when no pixel store can be made.
BitmapHandle CreateDib(DibBitmap& bitmap, int32_t width, int32_t height, int32_t bitsPerPixel);
BitmapHandle CreateDibFromHeader(DibBitmap& bitmap, const BitmapInfoHeader& header);
// Same size and depth, same pixels; the rectangles are not copied.
void CopyDib(DibBitmap& target, const DibBitmap& source);
BitmapHandle CreateFilledDib(DibBitmap& bitmap, int32_t width, int32_t height, int32_t bitsPerPixel, bool white);
void FillDibRect(DibBitmap& bitmap, TRect rect, bool white);
void FillDib(DibBitmap& bitmap, bool white);
void WhiteToBlack(DibBitmap& bitmap, TRect rect);
void ClipRectToDib(const DibBitmap& bitmap, TRect& rect);
// Copies (SRCCOPY), ANDs (SRCAND) or ORs (SRCPAINT) the source rectangle onto
// the target rectangle, row by row; other operations do nothing.
void BlitDib(DibBitmap& target, const TRect& targetRect, const DibBitmap& source, const TRect& sourceRect,
             uint32_t operation);
void AndRow(uint8_t* target, const uint8_t* source, int32_t count);
void OrRow(uint8_t* target, const uint8_t* source, int32_t count);
void ReverseRowPixels(int32_t bytesPerPixel, uint8_t* row, int32_t byteLength);
// First byte of row `row` (from the top); fatal "Error getting Scan Line of bitmap" outside.
uint8_t* ScanLine(const DibBitmap& bitmap, int32_t row);
// Copy one row's width * bits / 8 bytes out or in; fatal
// "Error getting Scan Line of bitmap " for a bad row.
void GetScanLine(const DibBitmap& bitmap, uint8_t* destination, int32_t row);
void SetScanLine(DibBitmap& bitmap, const uint8_t* source, int32_t row);
// True when the mask holds a black (opaque) pixel inside the rectangle.
bool AnyOpaque(const DibBitmap& mask, const TRect& rect);
// True when both masks are black at the same position of their rectangles.
bool BothOpaque(const DibBitmap& maskA, const TRect& rectA, const DibBitmap& maskB, const TRect& rectB);

// Reads a 256-entry colour table from the stream into the shared header's
// colour table and a new logical palette stored in *paletteSlot; settles
// MaskWhite and MaskBlack. Returns the bytes read (1024).
int32_t GetPalette(TStream* stream, PaletteHandle* paletteSlot);

// The bitmap's rows as the platform copies them to the window.
PixelBlock DibPixelBlock(const DibBitmap& bitmap);

// The game never frees a bitmap or the palette while it runs; tests and
// tools that make many do.
void DeleteDib(DibBitmap& bitmap);
void DeletePalette(PaletteHandle palette);
