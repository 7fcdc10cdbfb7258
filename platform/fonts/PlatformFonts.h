#pragma once
// The machine's fonts: families are resolved through fontconfig and glyphs are
// rendered by FreeType, without anti-aliasing. Nothing else in the program
// touches either library.
#include <cstdint>

struct PlatformFont;

enum class FontCreation {
    Created,         // *out holds the new font
    NoRegularStyle,  // the family exists but has no style named exactly "Regular"
    Failed,          // the family resolves to something else, or its face cannot be loaded
};

// Makes a font of `family` whose character cell (ascent + descent) is
// `cellHeight` pixels, drawn by the family's face nearest to `weight`
// (400 regular, 700 bold). The family is looked up the way the desktop would,
// so "Arial" resolves to its installed metric twin.
FontCreation CreatePlatformFont(const char* family, int cellHeight, int weight, PlatformFont** out);
void DeletePlatformFont(PlatformFont* font);

// One font the program is going to ask for.
struct FontRequest {
    const char* family;
    int cellHeight;
    int weight;
};

// Starts making these fonts on a worker thread, so that fontconfig and
// FreeType do their work while the program does other things. A later
// CreatePlatformFont of one of them waits for the worker when it is not done
// yet and hands out what it made, with the result it would have had itself.
// For start-up; the first call counts.
void PreparePlatformFonts(const FontRequest* requests, int count);

struct FontMetrics {
    int pixelsPerEm = 0;
    int ascent = 0;   // pixels above the baseline
    int descent = 0;  // pixels below it
    int height = 0;   // ascent + descent: the line height
};
const FontMetrics& PlatformFontMetrics(const PlatformFont* font);

// The glyph of one 8-bit character (Windows-1252), one bit per pixel with the
// most significant bit leftmost. `left` is the distance from the pen to the
// first column, `top` from the baseline up to the first row.
struct GlyphImage {
    const uint8_t* bits = nullptr;
    int pitch = 0;
    int width = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
};
const GlyphImage& PlatformFontGlyph(const PlatformFont* font, unsigned char ch);

// The family and file the font's glyphs come from.
const char* PlatformFontFamily(const PlatformFont* font);
const char* PlatformFontFile(const PlatformFont* font);

// Makes later font creations use the fontconfig configuration in `path`
// instead of the system's; null goes back to the system's. False when the
// file cannot be loaded (the current configuration stays).
bool UseFontConfigFile(const char* path);
