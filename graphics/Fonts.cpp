#include "graphics/Fonts.h"

#include <algorithm>
#include <iterator>

#include "base/Diagnostics.h"

TFontTable FontTable;

namespace {

// The font that SelectFontIndex replaced, for RestoreFont.
PlatformFont* g_previousFont = nullptr;

struct TextLine {
    const char* start = nullptr;
    int32_t length = 0;
    int32_t width = 0;
};

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

int32_t Advance(const PlatformFont* font, char c)
{
    return PlatformFontGlyph(font, static_cast<unsigned char>(c)).advance;
}

int32_t MeasureRun(const PlatformFont* font, const char* begin, const char* end)
{
    int32_t width = 0;
    for (const char* p = begin; p < end; ++p)
        width += Advance(font, *p);
    return width;
}

// Lays out one line from `p` the way word-breaking text output does: a line
// ends at a line feed, or before the word that would cross `maxWidth` (the
// spaces at that break are dropped); a word wider than the line is broken
// where it must be. Returns where the next line starts.
const char* NextLine(const PlatformFont* font, const char* p, int32_t maxWidth, TextLine& line)
{
    line.start = p;
    int32_t width = 0;
    const char* wordEnd = nullptr;  // end of the last word followed by a space
    const char* q = p;
    for (; *q && !IsLineBreak(*q); ++q) {
        if (*q == ' ' && q > p && q[-1] != ' ')
            wordEnd = q;
        int32_t advance = Advance(font, *q);
        if (width + advance <= maxWidth) {
            width += advance;
            continue;
        }
        const char* end;
        if (*q == ' ')
            end = wordEnd ? wordEnd : q;
        else if (wordEnd)
            end = wordEnd;
        else
            end = q > p ? q : q + 1;
        line.length = static_cast<int32_t>(end - p);
        line.width = MeasureRun(font, p, end);
        while (*end == ' ')
            ++end;
        return end;
    }
    line.length = static_cast<int32_t>(q - p);
    line.width = width;
    if (*q == '\r' && q[1] == '\n')
        return q + 2;
    return *q ? q + 1 : q;
}

// Calls emit(line, index) for every wrapped line; returns the line count.
template <typename Emit>
int32_t WrapText(const PlatformFont* font, const char* text, int32_t maxWidth, Emit emit)
{
    int32_t count = 0;
    const char* p = text;
    while (p && *p) {
        TextLine line;
        p = NextLine(font, p, maxWidth, line);
        emit(line, count);
        ++count;
    }
    return count;
}

struct Rgb {
    uint8_t r, g, b;
};

Rgb ColorRefToRgb(uint32_t color) { return Rgb{uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16)}; }

// The colour-table entry nearest to the colour, as drawing into an 8-bit
// bitmap picks it; the first of equally near entries wins.
uint8_t NearestIndex(const DibBitmap& bitmap, Rgb c)
{
    if (!bitmap.Header || !SharedHeaderHasColorTable()) {
        // No colour table to match against: only black and white exist.
        return c.r + c.g + c.b >= 3 * 128 ? MaskWhite : MaskBlack;
    }
    int best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int i = 0; i < 256; ++i) {
        const RgbQuad& e = bitmap.Header->Colors[i];
        int32_t dr = e.Red - c.r, dg = e.Green - c.g, db = e.Blue - c.b;
        int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// One colour as the bitmap stores it: a palette index or blue, green, red.
struct PixelValue {
    uint8_t bytes[3];
};

PixelValue PixelFor(const DibBitmap& bitmap, uint32_t color)
{
    Rgb c = ColorRefToRgb(color);
    if (bitmap.BitsPerPixel == 8) {
        uint8_t index = NearestIndex(bitmap, c);
        return PixelValue{{index, index, index}};
    }
    return PixelValue{{c.b, c.g, c.r}};
}

// Draws into the bitmap, never outside `clip` (already inside the bitmap).
class Painter {
public:
    Painter(DibBitmap& bitmap, const TRect& clip)
        : bitmap_(bitmap), clip_(clip), stride_(DibStride(bitmap)), bytes_(bitmap.BitsPerPixel / 8)
    {
    }

    void Fill(TRect r, const PixelValue& v)
    {
        IntersectRectInPlace(r, clip_);
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x)
                Put(x, y, v);
    }

    void Glyph(const GlyphImage& g, int32_t left, int32_t top, const PixelValue& v)
    {
        for (int32_t row = 0; row < g.rows; ++row) {
            int32_t y = top + row;
            if (y < clip_.Top || y >= clip_.Bottom)
                continue;
            const uint8_t* bits = g.bits + static_cast<ptrdiff_t>(row) * g.pitch;
            for (int32_t col = 0; col < g.width; ++col) {
                int32_t x = left + col;
                if (x >= clip_.Left && x < clip_.Right && (bits[col >> 3] & (0x80 >> (col & 7))))
                    Put(x, y, v);
            }
        }
    }

private:
    void Put(int32_t x, int32_t y, const PixelValue& v)
    {
        uint8_t* p = bitmap_.Bits + static_cast<ptrdiff_t>(bitmap_.Height - y - 1) * stride_ +
                     static_cast<ptrdiff_t>(x) * bytes_;
        for (int32_t i = 0; i < bytes_; ++i)
            p[i] = v.bytes[i];
    }

    DibBitmap& bitmap_;
    TRect clip_;
    int32_t stride_;
    int32_t bytes_;
};

// Draws the text word-wrapped into the rectangle; returns its height.
int32_t DrawWrappedText(TTextContext& dc, const char* text, const TRect& rect, uint8_t alignment)
{
    DibBitmap& bitmap = *dc.Bitmap;
    const FontMetrics& metrics = PlatformFontMetrics(dc.Font);
    TRect clip = rect;
    ClipRectToDib(bitmap, clip);
    bool drawable = bitmap.Bits && (bitmap.BitsPerPixel == 8 || bitmap.BitsPerPixel == 24);
    Painter painter(bitmap, clip);
    PixelValue ink = PixelFor(bitmap, dc.TextColor);
    PixelValue paper = PixelFor(bitmap, dc.BackColor);
    int32_t lines = WrapText(dc.Font, text, rect.Right - rect.Left, [&](const TextLine& line, int32_t index) {
        if (!drawable)
            return;
        int32_t x = rect.Left;
        if (alignment == kAlignCentre)
            x = (rect.Left + rect.Right - line.width) / 2;
        else if (alignment == kAlignRight)
            x = rect.Right - line.width;
        int32_t top = rect.Top + index * metrics.height;
        if (dc.Opaque)
            painter.Fill(Rect(x, top, x + line.width, top + metrics.height), paper);
        int32_t baseline = top + metrics.ascent;
        for (int32_t i = 0; i < line.length; ++i) {
            const GlyphImage& g = PlatformFontGlyph(dc.Font, static_cast<unsigned char>(line.start[i]));
            painter.Glyph(g, x + g.left, baseline - g.top, ink);
            x += g.advance;
        }
    });
    return lines * metrics.height;
}

}  // namespace

bool CreateFontByFamily(const char* family, int32_t height, int32_t weight)
{
    PlatformFont* font = nullptr;
    switch (CreatePlatformFont(family, height, weight, &font)) {
    case FontCreation::NoRegularStyle:
        return false;
    case FontCreation::Failed:
        FatalError("Unable to Create font ", family);
    case FontCreation::Created:
        break;
    }
    if (FontTable.Count >= kMaxFonts) {
        // A ninth font has no slot; refusing it keeps the table intact.
        DeletePlatformFont(font);
        FatalError("Unable to Create font ", family);
    }
    FontTable.Fonts[FontTable.Count++] = font;
    return true;
}

void DeleteAllFonts()
{
    for (int32_t i = 0; i < FontTable.Count; ++i) {
        DeletePlatformFont(FontTable.Fonts[i]);
        FontTable.Fonts[i] = nullptr;
    }
    FontTable.Count = 0;
    g_previousFont = nullptr;
}

namespace {
const FontRequest kStageFonts[] = {{"Arial", 20, 700}, {"Arial", 44, 700}, {"Arial", 14, 700}};
}

void PrepareStageFonts() { PreparePlatformFonts(kStageFonts, static_cast<int>(std::size(kStageFonts))); }

void CreateStageFonts()
{
    for (const FontRequest& font : kStageFonts)
        CreateFontByFamily(font.family, font.cellHeight, font.weight);
}

void SelectFontIndex(TTextContext& dc, int32_t index)
{
    if (index < 0 || index >= FontTable.Count)
        FatalError("Font Index out of range");
    g_previousFont = dc.Font;
    dc.Font = FontTable.Fonts[index];
}

void RestoreFont(TTextContext& dc)
{
    if (FontTable.Count > 0)
        dc.Font = g_previousFont;
}

int32_t MeasureWrappedText(const TTextContext& dc, const char* text, int32_t width)
{
    if (!dc.Font || !text)
        return 0;
    int32_t lines = WrapText(dc.Font, text, width, [](const TextLine&, int32_t) {});
    return lines * PlatformFontMetrics(dc.Font).height;
}

bool TextFits(TTextContext& dc, const char* text, const TRect& rect)
{
    // Measured as if the rectangle started at the top: only its size counts.
    return MeasureWrappedText(dc, text, rect.Right - rect.Left) < rect.Bottom - rect.Top;
}

int32_t MyTextOut(DibBitmap& bitmap, const char* text, int32_t x, int32_t y, int32_t fontIndex, int32_t color,
                  uint8_t alignment)
{
    x = std::min(x, bitmap.Width);
    y = std::min(y, bitmap.Height);
    TRect rect = Rect(x, y, bitmap.Width, bitmap.Height);

    TTextContext dc;
    dc.Bitmap = &bitmap;
    SelectFontIndex(dc, fontIndex);
    dc.Opaque = true;
    switch (color) {
    case kTextBlack:
        dc.TextColor = 0x000000;
        break;
    case kTextYellow:
        dc.TextColor = 0x00FFFF;
        break;
    case kTextLightGrey:
        dc.TextColor = 0xF0F0F0;
        break;
    default:
        FatalError("Unknown color for MyTextOut");
    }

    int32_t result = -1;
    if (text && TextFits(dc, text, rect))
        result = DrawWrappedText(dc, text, rect, alignment);
    RestoreFont(dc);
    return result;
}
