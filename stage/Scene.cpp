/*
 * Runs a scene's lifecycle, its frame timeline and its sprite list. The stage calls Start on
 * switching in, Tick on each animation step and Stop on leaving. Tick runs up to three due frames.
 * Each frame walks the sprites from last to first: it fires their timers, lets visible ones take
 * the press and release through shared pending flags, and animates them. A press no sprite took
 * goes to OnMouseDown. Each sprite's SceneIndex equals its slot in Sprites, and SwapSprites
 * depends on that.
 */
#include "stage/Scene.h"

#include <algorithm>

#include "casts/GraphicCast.h"
#include "casts/TextCast.h"
#include "resources/SaveParms.h"
#include "base/Diagnostics.h"
#include "base/StringHelpers.h"
#include "stage/Layout.h"
#include "sound/SoundMgr.h"
#include "sprites/Sprite.h"
#include "stage/Stage.h"

TScene::TScene(const char* name, int framesPerSecond, PrepareCallback onPrepare, SceneCallback onStart)
    : OnPrepare(onPrepare), OnStart(onStart)
{
    // A frame rate of 0 is not allowed; treat it as the slowest sensible one
    // rather than divide by zero.
    int fps = framesPerSecond > 0 ? framesPerSecond : 1;
    // Example: 30 fps gives 1000 / 30 = 33 ms; 500 fps gives 2, which is raised to the 4 ms floor.
    FrameInterval = std::max(4, 1000 / fps);
    BoundedCopy(Name, name, kMaxSceneName);
}

void TScene::Start()
{
    for (int i = 0; i < SpriteCount; ++i) {
        TGraphicSprite* sprite = Sprites[i];
        // Buttons get their own reset in place of the general sprite reset.
        if (sprite->Kind == kButtonSprite)
            static_cast<TButtonSprite*>(sprite)->ResetButton();
        else
            sprite->Reset();
    }
    // TickDeadline(0) serves as the current tick here and in Tick, so the timeline restarts from
    // now with no frames run.
    StartTime = TickDeadline(0);
    FramesRun = 0;
    if (OnPrepare) {
        // PreparedBefore is set only after the call, so the first start of this scene passes false
        // and every later start passes true.
        OnPrepare(this, PreparedBefore);
        PreparedBefore = true;
    }
    // Saved stage parameters are applied after preparation and before the start callback sees the
    // scene.
    if (TheStageParms) TheStageParms->ApplyToScene(this);
    if (OnStart) OnStart(this);
    LogCheckpoint("Start of Scene ", Name);
}

void TScene::Stop()
{
    Stage->SoundMgr->ForgetScene(this);
    Stage->SoundMgr->ReleaseSounds();
}

// Frame k is due at start time + k x interval. Counted by wrapping
// arithmetic (and frames run wrapping with it), the timeline survives the
// tick count's change of sign and its wrap.
int32_t TScene::NextFrameDue() const
{
    // Example: start 1000, interval 33 and 2 frames run give 1000 + 3 x 33 = 1099; the unsigned
    // sum wraps instead of overflowing.
    return static_cast<int32_t>(static_cast<uint32_t>(StartTime) +
                                (static_cast<uint32_t>(FramesRun) + 1) * static_cast<uint32_t>(FrameInterval));
}

void TScene::Tick()
{
    int32_t now = TickDeadline(0);
    // The frames due are the whole intervals from the next frame's due time
    // to now, counted from that due time by wrapping difference.
    int32_t late = TickDiff(now, NextFrameDue());
    // Example: with interval 33 and the next frame due at 1099, now 1150 gives late 51 and 51 / 33
    // + 1 = 2 frames. Exactly at 1099 gives 1 frame; before it gives none.
    int32_t frames = late < 0 ? 0 : late / FrameInterval + 1;
    // FramesRun counts only frames actually run, so the rest of a long backlog is run on later
    // ticks, at most three per tick.
    if (frames >= 3) frames = 3;
    for (int f = 0; f < frames; ++f) {
        bool pressPending = true;
        bool releasePending = true;
        // Sprites at higher indexes get the first chance at the press and release.
        for (int i = SpriteCount - 1; i >= 0; --i) {
            TGraphicSprite* sprite = Sprites[i];
            sprite->FireTimers(now);
            // Timers fire even for hidden sprites; input and animation are for visible ones only.
            if (!sprite->Visible) continue;
            if (sprite->Kind == kButtonSprite)
                static_cast<TButtonSprite*>(sprite)->HandleButtonInput(Stage, now, pressPending, releasePending);
            else if (sprite->Clickable)
                sprite->HandleClickInput(Stage, now, pressPending, releasePending);
            sprite->Animate(this, now);
        }
        // X of -1 marks no press. A press still pending after every sprite goes to the scene once,
        // because the position is cleared before the callback.
        if (pressPending && Stage->PressPosition.X >= 0 && OnMouseDown) {
            Stage->PressPosition = TPoint{-1, -1};
            OnMouseDown(this);
        }
        // Later catch-up frames in this loop see the time after this frame's work.
        now = TickDeadline(0);
        FramesRun = static_cast<int32_t>(static_cast<uint32_t>(FramesRun) + 1);
    }
}

void TScene::AddSprite(TGraphicSprite* sprite)
{
    // With the list full, the sprite is neither stored nor given a SceneIndex; the New functions
    // below still return it.
    if (SpriteCount >= kMaxSpritesPerScene) return;
    sprite->SceneIndex = SpriteCount;
    Sprites[SpriteCount++] = sprite;
}

int TScene::FindSpriteIndex(const char* name)
{
    for (int i = 0; i < SpriteCount; ++i)
        if (SameName(Sprites[i]->Name, name)) return i;
    // FindSprite indexes Sprites with the result directly, so it depends on this call not
    // returning normally.
    FatalError(Name, " Scene is unable to locate sprite ", name);
}

TGraphicSprite* TScene::FindSprite(const char* name) { return Sprites[FindSpriteIndex(name)]; }

void TScene::SwapSprites(TGraphicSprite* a, TGraphicSprite* b)
{
    if (a == b) return;
    // Both the slots and the SceneIndex fields are swapped, which keeps the index invariant; both
    // sprites are marked for redraw because their order changed.
    int ia = a->SceneIndex, ib = b->SceneIndex;
    Sprites[ia] = b;
    Sprites[ib] = a;
    a->SceneIndex = ib;
    b->SceneIndex = ia;
    a->MarkUpdate();
    b->MarkUpdate();
}

TPoint TScene::StageCentre() const
{
    const TRect& r = Stage->StageRect;
    // Only the width and height count, not the rect's offset: an 800 x 600 stage gives (400, 300).
    return TPoint{(r.Right - r.Left) / 2, (r.Bottom - r.Top) / 2};
}

TGraphicSprite* TScene::NewGraphicSprite(const char* name, const char* castName, int x, int y)
{
    TGraphicSprite* sprite = new TGraphicSprite();
    sprite->Init(Stage, name);
    sprite->AddCast(castName, x, y);
    AddSprite(sprite);
    return sprite;
}

TGraphicSprite* TScene::NewCentredGraphicSprite(const char* name, const char* castName)
{
    TPoint c = StageCentre();
    return NewGraphicSprite(name, castName, c.X, c.Y);
}

TButtonSprite* TScene::NewButtonSprite(const char* name, const char* normalCast, const char* highlightCast, int x,
                                       int y)
{
    TButtonSprite* button = new TButtonSprite();
    button->InitButton(Stage, name, normalCast, highlightCast, x, y);
    AddSprite(button);
    return button;
}

TButtonSprite* TScene::NewCentredButtonSprite(const char* name, const char* normalCast, const char* highlightCast)
{
    TPoint c = StageCentre();
    return NewButtonSprite(name, normalCast, highlightCast, c.X, c.Y);
}

TGraphicSprite* TScene::NewTextSprite(const char* name, TGraphicSprite* reference, int maskMode, int leftInset,
                                      int rightInset, int topInset, int bottomInset)
{
    // Example: reference bounds 0..200 by 0..100 with insets 10, 10, 20, 20 give 10..190 by
    // 20..80. CastToPointerRect converts that rect, and the text cast is made to its size and
    // centred on it.
    TRect r = reference->Current()->Bounds;
    r.Left += leftInset;
    r.Right -= rightInset;
    r.Top += topInset;
    r.Bottom -= bottomInset;
    reference->CastToPointerRect(reference->Current(), r);
    TTextCast* text = new TTextCast(Stage, name, r.Width(), r.Height(), static_cast<MaskMode>(maskMode));
    TGraphicSprite* sprite = new TGraphicSprite();
    sprite->Init(Stage, name);
    sprite->AddCastObject(text, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    AddSprite(sprite);
    return sprite;
}

void TScene::FollowParmsOffset(const char* sourceName, const char* targetName)
{
    TGraphicSprite* source = FindSprite(sourceName);
    TGraphicSprite* target = FindSprite(targetName);
    // kUnset in X means the parameters hold no offset; otherwise the target moves by the whole
    // offset.
    if (source->ParmsOffset.X != kUnset) target->MoveBy(source->ParmsOffset.X, source->ParmsOffset.Y);
}

void TScene::LayoutShiftByName(LayoutVariant variant, const char* spriteName)
{
    FindSprite(spriteName)->LayoutShift(variant);
}

void TScene::LayoutShiftAll()
{
    // Does nothing unless the window had to shrink; then every sprite gets the Centre shift.
    if (!LayoutExcess().any) return;
    for (int i = 0; i < SpriteCount; ++i) Sprites[i]->LayoutShift(LayoutVariant::Centre);
}
