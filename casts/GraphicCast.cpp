/*
 * Turns a packed bitmap entry into a drawable cast. The constructor derives the cast's name, adds
 * the cast to the stage's cast manager and loads the bitmap, mirrored if asked. SetMaskMode then
 * builds a mask and crops to it. A transparent mask treats every white pixel as see-through, while
 * a matte treats only the white joined to the border that way. Cropping blackens see-through
 * pixels and shrinks Bounds to the box of opaque ones. The order matters: Image must be loaded
 * before the mask is made, and Mask must exist before Crop reads it.
 */
#include "casts/GraphicCast.h"

#include <cstdio>
#include <cstring>

#include "casts/CastMgr.h"
#include "resources/PackedResources.h"
#include "base/Diagnostics.h"
#include "base/StringHelpers.h"
#include "stage/Stage.h"

namespace {

// White at 8 bits is MaskWhite; at 24 bits the three components ANDed together.
bool IsWhite(const uint8_t* pixel, int32_t bytesPerPixel)
{
    // At 24 bits the three bytes are ANDed, so a pixel counts as white only when the bits shared
    // by all three equal MaskWhite exactly.
    if (bytesPerPixel == 1)
        return pixel[0] == MaskWhite;
    return (pixel[0] & pixel[1] & pixel[2]) == MaskWhite;
}

void SetPixel(uint8_t* pixel, int32_t bytesPerPixel, uint8_t value)
{
    for (int32_t i = 0; i < bytesPerPixel; ++i)
        pixel[i] = value;
}

// Every white pixel of the picture is transparent.
void BuildTransparentMask(const DibBitmap& image, DibBitmap& mask, int32_t bytesPerPixel)
{
    for (int32_t r = 0; r < image.Height; ++r) {
        const uint8_t* source = ScanLine(image, r);
        uint8_t* target = ScanLine(mask, r);
        for (int32_t x = 0; x < image.Width; ++x) {
            bool white = IsWhite(source + x * bytesPerPixel, bytesPerPixel);
            SetPixel(target + x * bytesPerPixel, bytesPerPixel, white ? MaskWhite : MaskBlack);
        }
    }
}

// Only white reachable from the picture's border through white is
// transparent: enclosed white (eyes, teeth, highlights) stays opaque. A flood
// fill from every white border pixel over the four neighbours visits each
// pixel once, however winding the white.
void BuildMatte(const DibBitmap& image, DibBitmap& mask, int32_t bytesPerPixel, const char* tag)
{
    const int32_t w = image.Width;
    const int32_t h = image.Height;
    if (w < 1 || h < 1)
        return;
    enum : uint8_t { Other = 0, White = 1, Marked = 2 };
    const size_t count = static_cast<size_t>(w) * h;
    auto* state = static_cast<uint8_t*>(TrackedAlloc(count, tag));
    // Each pixel is pushed at most once: when it is marked.
    auto* pending = static_cast<int32_t*>(TrackedAlloc(count * sizeof(int32_t), tag));
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* row = ScanLine(image, r);
        for (int32_t x = 0; x < w; ++x)
            state[r * w + x] = IsWhite(row + x * bytesPerPixel, bytesPerPixel) ? White : Other;
    }
    size_t top = 0;
    auto mark = [&](int32_t at) {
        if (state[at] != White)
            return;
        state[at] = Marked;
        pending[top++] = at;
    };
    // The top and bottom rows are seeded, then the left and right columns. Corners are offered
    // twice, but mark ignores any pixel no longer White. When h is 1, the top and bottom rows are
    // the same row.
    for (int32_t x = 0; x < w; ++x) {
        mark(x);
        mark((h - 1) * w + x);
    }
    for (int32_t r = 0; r < h; ++r) {
        mark(r * w);
        mark(r * w + w - 1);
    }
    // An explicit stack is used instead of recursion, so a large white area cannot exhaust the
    // call stack. For example, in a 5x5 white picture with a black ring one pixel in from the
    // edge, the centre pixel is never reached and stays opaque.
    while (top > 0) {
        const int32_t at = pending[--top];
        const int32_t r = at / w;
        const int32_t x = at % w;
        // The column checks keep at-1 and at+1 from wrapping onto the end of the neighbouring row.
        if (x > 0)
            mark(at - 1);
        if (x < w - 1)
            mark(at + 1);
        if (r > 0)
            mark(at - w);
        if (r < h - 1)
            mark(at + w);
    }
    // Only Marked pixels become MaskWhite, meaning see-through. Enclosed white stays Other or
    // White and becomes MaskBlack, meaning opaque.
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* row = ScanLine(mask, r);
        for (int32_t x = 0; x < w; ++x)
            SetPixel(row + x * bytesPerPixel, bytesPerPixel, state[r * w + x] == Marked ? MaskWhite : MaskBlack);
    }
    TrackedFree(pending);
    TrackedFree(state);
}

// The first flagged position and one past the last; some flag is set.
void FlaggedSpan(const uint8_t* flags, int32_t count, int32_t& first, int32_t& end)
{
    first = 0;
    while (!flags[first])
        ++first;
    // For example, flags 0,1,1,0 give first 1 and end 3, so end is one past the last flag.
    end = count;
    while (!flags[end - 1])
        --end;
}

// Blackens the picture's transparent pixels (not for text, whose picture is
// redrawn by each draw) and returns the box of its opaque pixels, or the
// full rectangle when there are none.
TRect CropToOpaque(DibBitmap& image, const DibBitmap& mask, bool keepImage, const TRect& full,
                   int32_t bytesPerPixel, const char* tag)
{
    const int32_t w = image.Width;
    const int32_t h = image.Height;
    if (w < 1 || h < 1)
        return full;
    // One block holds both flag arrays: w column flags followed by h row flags.
    auto* flags = static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(w) + h, tag));
    std::memset(flags, 0, static_cast<size_t>(w) + h);
    uint8_t* columns = flags;
    uint8_t* rows = flags + w;
    bool any = false;
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* picture = ScanLine(image, r);
        const uint8_t* matte = ScanLine(mask, r);
        for (int32_t x = 0; x < w; ++x) {
            // Opacity is read from the mask rather than the picture, because a mask pixel of
            // MaskWhite marks the picture pixel as see-through.
            bool opaque = !IsWhite(matte + x * bytesPerPixel, bytesPerPixel);
            if (opaque) {
                columns[x] = rows[r] = 1;
                any = true;
            } else if (!keepImage) {
                SetPixel(picture + x * bytesPerPixel, bytesPerPixel, MaskBlack);
            }
        }
    }
    // Right and Bottom come out exclusive. For example, opaque pixels only in columns 2 to 4 of a
    // 10-wide image give Left 2 and Right 5.
    TRect bounds = full;
    if (any) {
        FlaggedSpan(columns, w, bounds.Left, bounds.Right);
        FlaggedSpan(rows, h, bounds.Top, bounds.Bottom);
    }
    TrackedFree(flags);
    return bounds;
}

}  // namespace

void CastNameFromEntry(char* out, const char* entryName, bool mirrorX, bool mirrorY)
{
    while (*entryName == '%' || *entryName == '$')
        ++entryName;
    if (!mirrorX && !mirrorY) {
        BoundedCopy(out, entryName, kMaxCastName);
        return;
    }
    // Mirroring on X tags the name with 'X', on Y with 'Y', and on both with 'X' then 'Y'.
    char letter1 = mirrorX ? 'X' : 'Y';
    char letter2 = mirrorX && mirrorY ? 'Y' : '\0';
    char tagged[128];
    TagFileName(tagged, entryName, letter1, letter2);
    size_t excess = std::strlen(tagged) > kMaxCastName ? std::strlen(tagged) - kMaxCastName : 0;
    const char* dot = std::strchr(entryName, '.');
    if (excess > 0 && dot) {
        // Too long with the tag: the picture's own name gives way, so the tag
        // and the extension survive and the variants keep distinct names.
        size_t stem = static_cast<size_t>(dot - entryName);
        // The stem loses as many characters as the tagged name is over the limit, and it may
        // vanish entirely. For example, a 10-character stem 3 over the limit keeps 7, and then the
        // shortened name is tagged again.
        size_t keep = stem > excess ? stem - excess : 0;
        char shortened[128];
        std::snprintf(shortened, sizeof shortened, "%.*s%s", static_cast<int>(keep), entryName, dot);
        TagFileName(tagged, shortened, letter1, letter2);
    }
    BoundedCopy(out, tagged, kMaxCastName);
}

TGraphicCast::TGraphicCast(TStage* stage, const char* entryName, MaskMode mode, bool mirrorX, bool mirrorY)
    : Stage(stage)
{
    InitDibBitmap(Image);
    InitDibBitmap(Mask);
    if (entryName)
        CastNameFromEntry(Name, entryName, mirrorX, mirrorY);
    // The cast is added to the registry before its bitmap loads, so it is already listed if the
    // load goes on to a fatal error.
    if (Stage && Stage->CastMgr)
        Stage->CastMgr->Add(this);
    if (entryName) {
        if (!ThePackedResources)
            FatalError("Could not find resource ", entryName);
        // The stage's palette slot is offered only while it is still empty, so once a load fills
        // it, later casts cannot replace it.
        PaletteHandle* paletteSlot = Stage && !Stage->Palette ? &Stage->Palette : nullptr;
        ThePackedResources->LoadBitmap(&Image, Name, entryName, paletteSlot, mirrorX, mirrorY);
        FullRect = Rect(0, 0, Image.Width, Image.Height);
        Bounds = FullRect;
    }
    // Bounds is the whole picture at this point; a masked mode replaces it with the cropped box.
    SetMaskMode(mode);
    // By default the registration point is the centre of FullRect; for example, a 40x30 image
    // gives (20, 15).
    SetRegistrationPoint((FullRect.Right - FullRect.Left) / 2, (FullRect.Bottom - FullRect.Top) / 2);
}

void TGraphicCast::SetMaskMode(MaskMode mode)
{
    // Setting the same mode again does nothing, so the mask is not rebuilt or cropped twice.
    if (mode == Mode)
        return;
    Mode = mode;
    // With no loaded image, only the mode is recorded.
    if (!Image.Handle)
        return;
    if (mode != kMaskNone) {
        MakeMask();
        Crop();
    } else {
        // The mask, if any, is kept but no longer used.
        Bounds = Rect(0, 0, Image.Width, Image.Height);
    }
}

void TGraphicCast::MakeMask()
{
    // The mask begins as a copy of the image only the first time; later mode changes overwrite
    // that mask in place.
    if (!Mask.Handle)
        CopyDib(Mask, Image);
    // Any other masked mode keeps the plain copy, so Crop then treats every non-white picture
    // pixel as opaque.
    if (Mode != kMaskMatte && Mode != kMaskTransparent)
        return;
    const bool matte = Mode == kMaskMatte;
    switch (Image.BitsPerPixel) {
    case 8:
        matte ? MakeMatte8Bit() : MakeTransparentMask8Bit();
        break;
    case 24:
        matte ? MakeMatte24Bit() : MakeTransparentMask24Bit();
        break;
    default:
        FatalError("Unknown color depth for cast ", Name);
    }
}

void TGraphicCast::MakeMatte8Bit() { BuildMatte(Image, Mask, 1, "MakeMatte8Bit"); }
void TGraphicCast::MakeMatte24Bit() { BuildMatte(Image, Mask, 3, "MakeMatte24Bit"); }
void TGraphicCast::MakeTransparentMask8Bit() { BuildTransparentMask(Image, Mask, 1); }
void TGraphicCast::MakeTransparentMask24Bit() { BuildTransparentMask(Image, Mask, 3); }

void TGraphicCast::Crop()
{
    switch (Image.BitsPerPixel) {
    case 8:
        Crop8Bit();
        break;
    case 24:
        Crop24Bit();
        break;
    default:
        FatalError("Unimplemented color depth for Cast");
    }
}

void TGraphicCast::Crop8Bit() { Bounds = CropToOpaque(Image, Mask, TextFlag, FullRect, 1, "Crop8Bit"); }
void TGraphicCast::Crop24Bit() { Bounds = CropToOpaque(Image, Mask, TextFlag, FullRect, 3, "Crop24Bit"); }

void TGraphicCast::SetRegistrationPoint(int32_t defaultX, int32_t defaultY)
{
    const TRect& full = Image.FullImage;
    const TRect& crop = Image.Crop;
    // When the bitmap records an uncropped rectangle, the point is that rectangle's centre moved
    // into cropped coordinates. For example, a full width of 0 to 100 with crop.Left 30 gives X =
    // 50 - 30 = 20.
    if (full.Left || full.Top || full.Right || full.Bottom) {
        RegistrationX = (full.Right - full.Left) / 2 + full.Left - crop.Left;
        RegistrationY = (full.Bottom - full.Top) / 2 + full.Top - crop.Top;
    } else {
        RegistrationX = defaultX;
        RegistrationY = defaultY;
    }
}

bool CastsCollide(const TGraphicCast* a, const TRect& rectA, const TGraphicCast* b, const TRect& rectB)
{
    // With one masked cast, only that cast's mask inside its own rectangle is tested. With neither
    // masked, the answer is true with no pixel test at all.
    const bool maskedA = a->Mode != kMaskNone;
    const bool maskedB = b->Mode != kMaskNone;
    if (maskedA && maskedB)
        return BothOpaque(a->Mask, rectA, b->Mask, rectB);
    if (maskedA)
        return AnyOpaque(a->Mask, rectA);
    if (maskedB)
        return AnyOpaque(b->Mask, rectB);
    return true;
}
