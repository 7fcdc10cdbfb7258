#pragma once
// The program's font table and its one text routine, MyTextOut, which draws
// word-wrapped text into a bitmap's pixels.
#include <cstdint>

#include "graphics/DibBitmap.h"
#include "graphics/Geometry.h"
#include "platform/fonts/PlatformFonts.h"

constexpr int kMaxFonts = 8;

struct TFontTable {
    PlatformFont* Fonts[kMaxFonts] = {};
    int32_t Count = 0;
};
extern TFontTable FontTable;

// Colour arguments of MyTextOut (0x00BBGGRR).
constexpr int32_t kTextBlack = 0x000000;
constexpr int32_t kTextYellow = 0x00FFFF;
constexpr int32_t kTextLightGrey = 0xFFFFFF;  // drawn (240, 240, 240): pure white would be transparent

// Alignments of MyTextOut.
constexpr uint8_t kAlignLeft = 0;
constexpr uint8_t kAlignCentre = 1;
constexpr uint8_t kAlignRight = 2;

// What the text routines draw with: the target bitmap (none when only
// measuring), the selected font, the colours and the background mode.
struct TTextContext {
    DibBitmap* Bitmap = nullptr;
    PlatformFont* Font = nullptr;
    uint32_t TextColor = 0x000000;  // 0x00BBGGRR
    uint32_t BackColor = 0xFFFFFF;  // white, the default background
    bool Opaque = false;            // fill the text cells with BackColor
};

// Adds a font of the family when it has a style named exactly "Regular";
// otherwise adds nothing and reports nothing. `height` is the cell height in
// pixels. Fatal "Unable to Create font " + family when the family resolves to
// an unrelated one, its face cannot be loaded, or the table is full.
// Returns true when a font was added.
bool CreateFontByFamily(const char* family, int32_t height, int32_t weight);
void DeleteAllFonts();
// The stage's fonts: Arial bold at 20, 44 and 14 pixels (numbers 0, 1, 2).
void CreateStageFonts();
// Has the stage's fonts made on a worker thread from now on, for
// CreateStageFonts to pick up (see PreparePlatformFonts).
void PrepareStageFonts();

// Fatal "Font Index out of range" for an index not below the count.
void SelectFontIndex(TTextContext& dc, int32_t index);
void RestoreFont(TTextContext& dc);
// True when the text, word-wrapped to the rectangle's width, is less tall
// than the rectangle.
bool TextFits(TTextContext& dc, const char* text, const TRect& rect);
// Draws the text word-wrapped into the rectangle from (x, y) to the bitmap's
// bottom-right corner on an opaque white background. Returns its height, or -1
// (nothing drawn) when it does not fit. Fatal "Unknown color for MyTextOut"
// for a colour other than the three above.
int32_t MyTextOut(DibBitmap& bitmap, const char* text, int32_t x, int32_t y, int32_t fontIndex, int32_t color,
                  uint8_t alignment);

// The height of the text word-wrapped to `width` pixels in the context's font.
int32_t MeasureWrappedText(const TTextContext& dc, const char* text, int32_t width);
