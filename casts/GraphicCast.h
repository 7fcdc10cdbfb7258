#pragma once
// A graphic cast: one picture that sprites show, with the mask that tells its
// transparent pixels from its opaque ones, the box of its opaque pixels and
// the registration point that is placed on the sprite's position.
#include <cstdint>

#include "graphics/DibBitmap.h"
#include "graphics/Geometry.h"

class TStage;

// 0 none, 1 matte (only white connected to the border is transparent),
// 2 transparent mask (every white pixel is transparent); 3 only while a cast
// is being constructed.
using MaskMode = uint8_t;
constexpr MaskMode kMaskNone = 0;
constexpr MaskMode kMaskMatte = 1;
constexpr MaskMode kMaskTransparent = 2;
constexpr MaskMode kMaskUnset = 3;

constexpr int kMaxCastName = 24;

struct TGraphicCast {
    // A cast from a packed bitmap entry ("%Frog.bmp"), optionally mirrored;
    // with a null entry name, a cast without a picture (text casts make theirs).
    // Registers itself with the stage's cast manager.
    TGraphicCast(TStage* stage, const char* entryName, MaskMode mode, bool mirrorX = false, bool mirrorY = false);
    TGraphicCast(const TGraphicCast&) = delete;
    TGraphicCast& operator=(const TGraphicCast&) = delete;

    // Sets the mode and rebuilds the mask and the bounds from the picture.
    void SetMaskMode(MaskMode mode);
    void MakeMask();
    void Crop();
    // The centre of the uncropped picture, in the cropped picture's pixels,
    // when the picture was cropped at load time; else the defaults.
    void SetRegistrationPoint(int32_t defaultX, int32_t defaultY);

    TStage* Stage = nullptr;
    bool TextFlag = false;  // text casts: cropping leaves the picture alone
    bool Used = false;      // a sprite has added the cast
    char Name[kMaxCastName + 1] = {};
    MaskMode Mode = kMaskUnset;
    TRect FullRect;  // (0, 0, image width, image height)
    TRect Bounds;    // box of the opaque pixels; the full rectangle in mode 0
    DibBitmap Image;  // after masking, black where transparent
    DibBitmap Mask;   // white where transparent, black where opaque
    int32_t RegistrationX = 0;
    int32_t RegistrationY = 0;

private:
    void MakeMatte8Bit();
    void MakeMatte24Bit();
    void MakeTransparentMask8Bit();
    void MakeTransparentMask24Bit();
    void Crop8Bit();
    void Crop24Bit();
};

// The cast name of a packed entry: its leading '%' and '$' removed and, for
// a mirrored variant, "RX", "RY" or "RXY" put before the extension. At most
// kMaxCastName characters; `out` holds kMaxCastName + 1.
void CastNameFromEntry(char* out, const char* entryName, bool mirrorX, bool mirrorY);

// True when the two areas (in each cast's own pixels, of equal size) hold
// opaque pixels at the same place; a cast in mode 0 is opaque everywhere.
bool CastsCollide(const TGraphicCast* a, const TRect& rectA, const TGraphicCast* b, const TRect& rectB);
