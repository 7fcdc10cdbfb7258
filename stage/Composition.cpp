/*
 * Keeps the stage's list of dirty rectangles and redraws them. AddUpdateArea merges a new
 * rectangle into the first one near it. RedrawUpdateAreas erases and recomposes each area from the
 * current scene's sprites, copies it to the window, then empties the list. Sprites draw in scene
 * order, so later ones cover earlier ones.
 */
#include "casts/GraphicCast.h"
#include "base/Diagnostics.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

void TStage::AddUpdateArea(const TRect& r)
{
    for (int i = 0; i < UpdateAreaCount; ++i) {
        if (RectsNear(UpdateAreas[i], r)) {
            UpdateAreas[i] = RectUnion(UpdateAreas[i], r);
            return;
        }
    }
    // Only a rectangle near none of the existing ones takes a new slot; running out of slots stops
    // with FatalError.
    if (UpdateAreaCount >= kMaxUpdateAreas) FatalError("Too many update areas on Stage.");
    UpdateAreas[UpdateAreaCount++] = r;
}

void TStage::InvalidateStage() { AddUpdateArea(StageRect); }

void TStage::RedrawUpdateAreas()
{
    for (int i = 0; i < UpdateAreaCount; ++i) {
        const TRect area = UpdateAreas[i];
        ComposeArea(area);
        // ComposeArea always erases first, which sets SurfaceChanged, so each composed area is
        // copied.
        if (SurfaceChanged) {
            CopyToWindow(area, Surface, area);
            SurfaceChanged = false;
        }
    }
    UpdateAreaCount = 0;
}

void TStage::ComposeArea(const TRect& area)
{
    EraseArea(area);
    if (!CurrentScene) return;
    for (int i = 0; i < CurrentScene->SpriteCount; ++i) {
        TGraphicSprite* sprite = CurrentScene->Sprites[i];
        // Base sprites, hidden sprites and sprites without a cast are skipped. The drawn part is
        // the picture cut to this area, mapped back to cast coordinates for the source.
        if (sprite->Kind == kBaseSprite || !sprite->Visible) continue;
        TGraphicCast* cast = sprite->Current();
        if (!cast) continue;
        TRect d = cast->Bounds;
        if (!sprite->CastToStage(cast, d)) continue;
        if (!IntersectRectInPlace(d, area)) continue;
        TRect s = d;
        if (!sprite->StageToCast(cast, s)) continue;
        DrawCast(d, cast, s);
    }
}

void TStage::EraseArea(const TRect& area)
{
    FillDibRect(Surface, area, BackgroundColor != 0);
    SurfaceChanged = true;
}

void TStage::DrawCast(const TRect& destination, TGraphicCast* cast, const TRect& source)
{
    // Mode 0 copies the image as is; other modes AND the mask in and then OR the image over it.
    if (cast->Mode == 0) {
        BlitDib(Surface, destination, cast->Image, source, SRCCOPY);
    } else {
        BlitDib(Surface, destination, cast->Mask, source, SRCAND);
        BlitDib(Surface, destination, cast->Image, source, SRCPAINT);
    }
    SurfaceChanged = true;
}

namespace {

// The colour table of the shared header as window colours.
const PaletteColor* SharedHeaderColors()
{
    // The static table is refilled on each call and returned; the result is null when the header
    // or its colour table is absent.
    static PaletteColor colors[256];
    if (!SharedBitmapHeader || !SharedHeaderHasColorTable()) return nullptr;
    for (int i = 0; i < 256; ++i) {
        const RgbQuad& q = SharedBitmapHeader->Colors[i];
        colors[i] = PaletteColor{q.Red, q.Green, q.Blue};
    }
    return colors;
}

}  // namespace

bool CopyToWindow(const TRect& area, const DibBitmap& bitmap, const TRect& source)
{
    TStage* stage = EngineStage();
    // Returns false with no stage or no window; the area is converted to window coordinates and
    // its size taken from that.
    if (!stage || !stage->Window) return false;
    TRect w = stage->StageToWindow(area);
    PixelBlock block = DibPixelBlock(bitmap);
    // Without a palette (no cast carried one) an 8-bit copy goes through the
    // colour table of the shared header.
    const PaletteColor* palette = stage->Palette ? stage->Palette->Entries : SharedHeaderColors();
    return stage->Window->CopyToWindow(w.Left, w.Top, w.Width(), w.Height(), block, source.Left, source.Top,
                                       palette);
}
