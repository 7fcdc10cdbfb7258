/*
 * Builds text casts on top of graphic casts. The constructor hands the base a null entry, so no
 * picture is loaded, and Init then makes a white picture and mask of the given size. DrawText
 * renders at the pen into the bounds, copies the result into the mask, and blacks out the white.
 * ClearText returns the pen to the origin.
 */
#include "casts/TextCast.h"

#include "graphics/Fonts.h"
#include "base/StringHelpers.h"
#include "stage/Stage.h"

TTextCast::TTextCast(TStage* stage, const char* name, int32_t width, int32_t height, MaskMode mode)
    : TGraphicCast(stage, nullptr, mode)
{
    Init(width, height, name);
    TextFlag = true;
}

void TTextCast::Init(int32_t width, int32_t height, const char* name)
{
    FontIndex = 0;
    BoundedCopy(Name, name ? name : "", kMaxCastName);
    // Without a stage, the picture falls back to 8 bits per pixel.
    const int32_t depth = Stage ? Stage->Depth : 8;
    CreateFilledDib(Image, width, height, depth, true);
    CreateFilledDib(Mask, width, height, depth, true);
    FullRect = Rect(0, 0, width, height);
    Bounds = FullRect;
    // The registration point is the centre: a 100 by 40 cast gets (50, 20).
    RegistrationX = width / 2;
    RegistrationY = height / 2;
    OriginX = OriginY = 0;
    PenX = PenY = 0;
    TextColor = kTextBlack;
    Alignment = kAlignCentre;
}

void TTextCast::ClearText()
{
    PenX = OriginX;
    PenY = OriginY;
    FillDib(Image, true);
}

bool TTextCast::DrawText(const char* text)
{
    FillDibRect(Image, Bounds, true);
    const int32_t height = MyTextOut(Image, text, PenX, PenY, FontIndex, TextColor, Alignment);
    // The mask is white around the glyphs and holds their colour where they
    // are; the picture then turns black around them for the OR.
    BlitDib(Mask, Bounds, Image, Bounds, SRCCOPY);
    WhiteToBlack(Image, Bounds);
    // The mask and picture are rebuilt before this check, and a failed draw leaves the pen where
    // it was.
    if (height < 0)
        return false;
    PenY += height;
    return true;
}
