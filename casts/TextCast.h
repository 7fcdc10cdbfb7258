#pragma once
// A text cast: a graphic cast whose picture is text drawn at run time (the
// score board, the score pad, the end screen's facts). Each draw rebuilds the
// mask from the drawn text, so a sprite shows it like any other cast.
#include <cstdint>

#include "casts/GraphicCast.h"

struct TTextCast : TGraphicCast {
    // Registers with the stage's cast manager and makes a white picture of
    // the given size at the stage's colour depth.
    TTextCast(TStage* stage, const char* name, int32_t width, int32_t height, MaskMode mode);

    void Init(int32_t width, int32_t height, const char* name);
    void SetFontIndex(int32_t index) { FontIndex = index; }
    void SetTextColor(int32_t color) { TextColor = color; }
    // Back to the top with an empty (white) picture.
    void ClearText();
    // Draws the text at the pen, word-wrapped and centred, and moves the pen
    // below it. False (and an empty picture) when it does not fit.
    bool DrawText(const char* text);

    int32_t FontIndex = 0;
    int32_t TextColor = 0;  // a colour argument of MyTextOut
    int32_t PenX = 0;
    int32_t PenY = 0;
    uint8_t Alignment = 1;  // centred
    int32_t OriginX = 0;
    int32_t OriginY = 0;
};
