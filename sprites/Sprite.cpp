/*
 * Holds a sprite's frames, position and visibility and keeps the stage's redraw list in step with
 * them. Changes such as a new frame, a move or a new clip rectangle call MarkUpdate before and
 * after, so both the old and the new stage areas are redrawn. Rectangles pass between a cast's own
 * coordinates and the stage through the registration point and Position, clipped by ClipRect and
 * the stage. Hit tests map the overlap of two sprites back into each cast and let CastsCollide
 * decide.
 */
#include "sprites/Sprite.h"

#include "casts/CastMgr.h"
#include "casts/GraphicCast.h"
#include "casts/TextCast.h"
#include "base/Diagnostics.h"
#include "stage/Layout.h"
#include "base/StringHelpers.h"
#include "stage/Stage.h"

void TGraphicSprite::Init(TStage* stage, const char* name, int x, int y)
{
    Stage = stage;
    Kind = kGraphicSprite;
    // Clip and bounds both start as the whole stage.
    ClipRect = stage->StageRect;
    BoundsRect = stage->StageRect;
    Velocity = TPoint{0, 0};
    Gravity = FallAccumulator = Friction = FrictionAccumulator = 0;
    MotionInterval = CycleInterval = 0;
    CycleFirstCast = CycleCastCount = 0;
    CastCount = 0;
    Cycling = Moving = BounceX = BounceY = Clickable = KeepsPosition = LayoutShifted = false;
    MovedCallback = ClickCallback = BoundsCallback = nullptr;
    MaxFallSpeed = kUnset;
    LinkedSprite = nullptr;
    ParmsOffset = TPoint{kUnset, kUnset};
    SequenceCount = 0;
    SetHome(x, y);
    BoundedCopy(Name, name, kMaxSpriteName);
    for (TGraphicCast*& cast : Casts) cast = nullptr;
    Reset();
}

void TGraphicSprite::Reset()
{
    // Puts the runtime state back to its start and Position to Home, but leaves Moving, Cycling,
    // Velocity, the casts and the sequences as they are.
    CurrentCast = 0;
    NextCycleTime = 0;
    LastMotionTime = NextMotionTime = 0;
    QueueLength = 0;
    StepIndex = LoopCount = NextStepTime = 0;
    RestoreFrame = 0;
    Gliding = false;
    GlideCallback = nullptr;
    GlideFrom = GlideTo = TPoint{0, 0};
    GlideProgress = GlideStep = GlideSlowPoint = GlideNotifyPoint = 0;
    UserState = 0;
    Enabled = true;
    Position = Home;
    ClearTimers();
}

int TGraphicSprite::AddCastObject(TGraphicCast* cast)
{
    // Returns the new frame index, or -1 when all kMaxSpriteCasts slots are taken; the added cast
    // is flagged Used.
    if (CastCount >= kMaxSpriteCasts) return -1;
    Casts[CastCount] = cast;
    cast->Used = true;
    return CastCount++;
}

int TGraphicSprite::AddCastObject(TGraphicCast* cast, int x, int y)
{
    int index = AddCastObject(cast);
    // Home, and so Position, is set only when the cast was added.
    if (index >= 0) SetHome(x, y);
    return index;
}

int TGraphicSprite::AddCast(const char* name)
{
    TGraphicCast* cast = Stage->CastMgr->Find(name);
    if (!cast) FatalError("AddCast - cannot find cast ", name);
    return AddCastObject(cast);
}

int TGraphicSprite::AddCast(const char* name, int x, int y)
{
    TGraphicCast* cast = Stage->CastMgr->Find(name);
    if (!cast) FatalError("AddCast - cannot find cast ", name);
    return AddCastObject(cast, x, y);
}

void TGraphicSprite::SetFrame(int index)
{
    // Asking for the current frame or an index outside the casts does nothing; otherwise the old
    // and new pictures are both marked.
    if (index == CurrentCast || index < 0 || index >= CastCount) return;
    MarkUpdate();
    CurrentCast = index;
    MarkUpdate();
}

bool TGraphicSprite::SetText(const char* text)
{
    // Only text casts can take text; anything else is left alone.
    TGraphicCast* cast = Current();
    if (!cast || !cast->TextFlag) return false;
    bool drawn = static_cast<TTextCast*>(cast)->DrawText(text);
    MarkUpdate();
    return drawn;
}

bool TGraphicSprite::MoveBy(int dx, int dy)
{
    // Marks the old area, moves, then marks the new area; the result says whether the new picture
    // shows on the stage at all. A linked sprite follows by the same delta.
    MarkUpdate();
    Position.X += dx;
    Position.Y += dy;
    bool onStage = MarkUpdate();
    if (LinkedSprite) LinkedSprite->MoveBy(dx, dy);
    return onStage;
}

bool TGraphicSprite::MoveTo(int x, int y) { return MoveBy(x - Position.X, y - Position.Y); }

void TGraphicSprite::SetHome(int x, int y)
{
    // Position is set directly here, with no redraw marked.
    Home = TPoint{x, y};
    Position = Home;
}

bool TGraphicSprite::ReturnHome() { return MoveBy(Home.X - Position.X, Home.Y - Position.Y); }

void TGraphicSprite::ApplyParms(int x, int y, bool visible, int maskMode)
{
    // Only the first call records the offset from the current position to the saved one; kUnset
    // marks it as not yet taken. Position changes here without MarkUpdate.
    if (ParmsOffset.X == kUnset) ParmsOffset = TPoint{x - Position.X, y - Position.Y};
    Home = Position = TPoint{x, y};
    Visible = visible;
    for (int i = 0; i < CastCount; ++i) Casts[i]->SetMaskMode(maskMode);
}

void TGraphicSprite::SetClipRect(int left, int top, int right, int bottom)
{
    // Marking before and after redraws both what the old clip showed and what the new one shows.
    MarkUpdate();
    ClipRect = TRect{left, top, right, bottom};
    MarkUpdate();
}

void TGraphicSprite::Show()
{
    if (Visible) return;
    Visible = true;
    MarkUpdate();
}

void TGraphicSprite::Hide()
{
    if (!Visible) return;
    Visible = false;
    // MarkUpdate does not check Visible, so hiding still marks the area that the redraw then
    // leaves without this sprite.
    MarkUpdate();
}

bool TGraphicSprite::MarkUpdate()
{
    TGraphicCast* cast = Current();
    if (!cast) return false;
    TRect r = cast->Bounds;
    // A picture that is off the stage or fully clipped adds no area and returns false.
    if (!CastToStage(cast, r)) return false;
    Stage->AddUpdateArea(r);
    return true;
}

namespace {

TRect Offset(const TRect& r, int dx, int dy) { return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; }

}  // namespace

bool TGraphicSprite::CastToStage(const TGraphicCast* cast, TRect& rect) const
{
    // Example: bounds (0,0,40,30), registration (20,30) and Position (100,200) give
    // (80,170,120,200), which is then clipped by ClipRect and the stage.
    rect = Offset(rect, Position.X - cast->RegistrationX, Position.Y - cast->RegistrationY);
    if (!IntersectRectInPlace(rect, ClipRect)) return false;
    return IntersectRectInPlace(rect, Stage->StageRect);
}

bool TGraphicSprite::CastToPointerRect(const TGraphicCast* cast, TRect& rect) const
{
    // Clipped by ClipRect only, so the rectangle can reach past the stage; PhysicsStep's bounce
    // uses this.
    rect = Offset(rect, Position.X - cast->RegistrationX, Position.Y - cast->RegistrationY);
    return IntersectRectInPlace(rect, ClipRect);
}

bool TGraphicSprite::GetStageRect(TRect& rect) const
{
    TGraphicCast* cast = Current();
    if (!cast) {
        // No cast gives an empty rectangle and false; unlike CastToStage, ClipRect is not applied.
        rect = TRect{};
        return false;
    }
    rect = Offset(cast->Bounds, Position.X - cast->RegistrationX, Position.Y - cast->RegistrationY);
    return IntersectRectInPlace(rect, Stage->StageRect);
}

bool TGraphicSprite::StageToCast(const TGraphicCast* cast, TRect& rect) const
{
    // Inverse of CastToStage: clip on the stage side, shift back by the registration point minus
    // Position, then clip to the cast.
    if (!IntersectRectInPlace(rect, ClipRect)) return false;
    rect = Offset(rect, cast->RegistrationX - Position.X, cast->RegistrationY - Position.Y);
    return IntersectRectInPlace(rect, cast->Bounds);
}

bool TGraphicSprite::HitTest(TGraphicSprite* other) { return HitTestFrame(other, CurrentCast); }

bool TGraphicSprite::HitTestFrame(TGraphicSprite* other, int castIndex)
{
    // Tests a chosen frame of this sprite against the other sprite's current frame; Visible is not
    // checked.
    if (castIndex < 0 || castIndex >= CastCount) return false;
    TGraphicCast* mine = Casts[castIndex];
    TGraphicCast* theirs = other->Current();
    if (!mine || !theirs) return false;
    TRect a = mine->Bounds;
    TRect b = theirs->Bounds;
    if (!CastToStage(mine, a) || !other->CastToStage(theirs, b)) return false;
    if (!IntersectRectInPlace(a, b)) return false;
    // Only the shared stage area is compared: it is mapped back into each cast's own coordinates
    // so CastsCollide looks at matching parts of both pictures.
    TRect sourceMine = a;
    TRect sourceTheirs = a;
    if (!StageToCast(mine, sourceMine) || !other->StageToCast(theirs, sourceTheirs)) return false;
    return CastsCollide(mine, sourceMine, theirs, sourceTheirs);
}

void TGraphicSprite::LayoutShift(LayoutVariant variant)
{
    const LayoutExcessValues& excess = LayoutExcess();
    if (!excess.any) return;
    // A sprite that keeps its position is shifted at most once; other sprites shift on every call.
    if (KeepsPosition && LayoutShifted) return;
    int x = Position.X, y = Position.Y;
    switch (variant) {
    // Example: Centre with an excess of 100 by 60 moves by (-50,-30). A variant not listed leaves
    // the position as it is but still sets LayoutShifted.
    case LayoutVariant::Centre: x -= excess.width / 2; y -= excess.height / 2; break;
    case LayoutVariant::BottomCentre: x -= excess.width / 2; y -= excess.height; break;
    case LayoutVariant::RightMiddle: x -= excess.width; y -= excess.height / 2; break;
    case LayoutVariant::LeftMiddle: y -= excess.height / 2; break;
    case LayoutVariant::BottomLeft: y -= excess.height; break;
    case LayoutVariant::TopRight: x -= excess.width; break;
    }
    MoveTo(x, y);
    // Home follows the shift, so ReturnHome and Reset keep the new place.
    SetHome(x, y);
    LayoutShifted = true;
}
