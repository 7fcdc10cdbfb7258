#pragma once
// Whether a text cast shows exactly a given text: its mask keeps the text as
// drawn, glyphs on white, so the text is drawn again the same way and the two
// are compared.
#include <cstring>

#include "casts/TextCast.h"
#include "graphics/DibBitmap.h"
#include "graphics/Fonts.h"

inline bool TextCastShows(const TTextCast* shown, const char* text)
{
    DibBitmap expected;
    InitDibBitmap(expected);
    CreateFilledDib(expected, shown->Mask.Width, shown->Mask.Height, shown->Mask.BitsPerPixel, true);
    const bool fits = MyTextOut(expected, text, 0, 0, shown->FontIndex, shown->TextColor, shown->Alignment) >= 0;
    const size_t bytes = size_t(DibStride(expected)) * expected.Height;
    const bool same = fits && std::memcmp(expected.Bits, shown->Mask.Bits, bytes) == 0;
    DeleteDib(expected);
    return same;
}
