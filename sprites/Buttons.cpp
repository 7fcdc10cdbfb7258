/*
 * Handles pointer input for graphic sprites and buttons. Each handler tests the stage's press and
 * release positions against the sprite's pointer rectangle, and claims a hit by moving the
 * position to (-1, -1) and clearing the caller's flag, so later sprites ignore it. Buttons also
 * track hovering, run a timed flash between their two casts, and pick sounds. A sound index of 0
 * or more is the button's own sound, -1 falls back to the manager's default, and -2 means silence.
 */
#include "casts/GraphicCast.h"
#include "sound/SoundMgr.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

namespace {

// The sprite's pointer rectangle: its current cast at its position, clipped
// by its clip rectangle only.
TRect PointerRect(const TGraphicSprite& sprite)
{
    TGraphicCast* cast = sprite.Current();
    // No cast, or a failed mapping, yields an empty rectangle, and both handlers then ignore the
    // sprite.
    if (!cast) return TRect{};
    TRect r = cast->Bounds;
    if (!sprite.CastToPointerRect(cast, r)) return TRect{};
    return r;
}

}  // namespace

void TGraphicSprite::HandleClickInput(TStage* stage, int32_t, bool& pressUnclaimed, bool& releaseUnclaimed)
{
    TRect r = PointerRect(*this);
    if (IsEmptyRect(r)) return;
    // The press is claimed whether or not a callback exists. The release is claimed even for a
    // disabled sprite.
    if (pressUnclaimed && PointInRect(r, stage->PressPosition)) {
        stage->PressPosition = TPoint{-1, -1};
        pressUnclaimed = false;
    }
    if (releaseUnclaimed && PointInRect(r, stage->ReleasePosition)) {
        stage->ReleasePosition = TPoint{-1, -1};
        releaseUnclaimed = false;
        if (Enabled && ClickCallback) ClickCallback(stage->CurrentScene, this);
    }
}

void TButtonSprite::InitButton(TStage* stage, const char* name, const char* normalCastName,
                               const char* highlightCastName, int x, int y)
{
    Init(stage, name, x, y);
    // Runs before the casts are added, so the normal cast is frame 0 and the highlight cast is
    // frame 1.
    ResetButton();
    AddCast(normalCastName);
    AddCast(highlightCastName);
    ClickCallback = EnterCallback = LeaveCallback = nullptr;
    HoverSound.Index = -1;
    ClickSound.Index = -1;
    Kind = kButtonSprite;
}

void TButtonSprite::ResetButton()
{
    Reset();
    Flashing = false;
    FlashOnInterval = FlashPause = FlashBurst = FlashCount = FlashPhase = FlashNextTime = 0;
    Hovered = 0;
    FlashSound.Index = -1;
}

void TButtonSprite::StartFlash(int burst, int delay, int onInterval, int pause)
{
    Flashing = true;
    FlashOnInterval = onInterval;
    FlashPause = pause;
    FlashBurst = burst;
    FlashCount = 0;
    FlashPhase = 0;
    FlashSound.Index = -1;
    // The first change of phase comes `delay` ticks from now.
    FlashNextTime = TickDeadline(delay);
}

void TButtonSprite::SetHoverSound(const char* soundName, int priority)
{
    if (!soundName) {
        // Silences the button entirely. -1 would instead fall back to the manager's default.
        HoverSound.Index = -2;
        return;
    }
    HoverSound = ButtonSound{Stage->SoundMgr->FindSound(soundName), priority};
}

void TButtonSprite::SetFlashSound(const char* soundName, int priority)
{
    if (!soundName) {
        FlashSound.Index = -2;
        return;
    }
    FlashSound = ButtonSound{Stage->SoundMgr->FindSound(soundName), priority};
}

void TButtonSprite::PlayHoverSound()
{
    TSoundMgr* sounds = Stage->SoundMgr;
    // The request has no scene, so ForgetScene leaves it; ReleaseSounds drops it when its sound is
    // freed.
    if (HoverSound.Index >= 0)
        sounds->PlaySound(nullptr, this, HoverSound.Index, HoverSound.Priority, nullptr);
    else if (HoverSound.Index != -2 && sounds->DefaultHoverSound >= 0)
        sounds->PlaySound(nullptr, this, sounds->DefaultHoverSound, sounds->DefaultHoverPriority, nullptr);
}

void TButtonSprite::PlayClickSound()
{
    TSoundMgr* sounds = Stage->SoundMgr;
    if (ClickSound.Index >= 0)
        sounds->PlaySound(nullptr, this, ClickSound.Index, ClickSound.Priority, nullptr);
    else if (HoverSound.Index != -2 && sounds->DefaultClickSound >= 0)
        sounds->PlaySound(nullptr, this, sounds->DefaultClickSound, sounds->DefaultClickPriority, nullptr);
}

void TButtonSprite::HandleButtonInput(TStage* stage, int32_t now, bool& pressUnclaimed, bool& releaseUnclaimed)
{
    TRect r = PointerRect(*this);
    if (IsEmptyRect(r)) return;

    if (pressUnclaimed && PointInRect(r, stage->PressPosition)) stage->PressPosition = TPoint{-1, -1};

    if (releaseUnclaimed && PointInRect(r, stage->ReleasePosition)) {
        stage->ReleasePosition = TPoint{-1, -1};
        // A disabled button, or one without a callback, clears the position but leaves the release
        // for other sprites.
        if (Enabled && ClickCallback) {
            // Played before the callback, so any sound the callback plays at an equal or higher
            // priority replaces the click.
            PlayClickSound();
            releaseUnclaimed = false;
            ClickCallback(stage->CurrentScene, this);
        }
    }

    // The phase alternates between on (1) and off (0), with the flash sound on each on. For
    // example, with burst 3, on-interval 200 and pause 1000, three flashes run on 200 and off 200,
    // except that the third off lasts 1000.
    if (Flashing && TickDiff(now, FlashNextTime) > 0) {
        FlashPhase = (FlashPhase + 1) % 2;
        if (FlashPhase == 1 && FlashSound.Index >= 0)
            stage->SoundMgr->PlaySound(nullptr, this, FlashSound.Index, FlashSound.Priority, nullptr);
        int interval = FlashOnInterval;
        if (FlashPhase == 0) {
            ++FlashCount;
            if (FlashCount >= FlashBurst) {
                interval = FlashPause;
                FlashCount = 0;
            }
        }
        // Counted from the previous deadline rather than from now.
        FlashNextTime = NextTickDeadline(FlashNextTime, interval);
        // The highlight frame shows while the flash is on or the pointer hovers.
        SetFrame(FlashPhase | Hovered);
    }

    const TPoint& pointer = stage->PointerPosition;
    // Only an enabled button starts hovering, but a hovered button is released whenever the
    // pointer leaves, enabled or not.
    if (!Hovered && Enabled && PointInRect(r, pointer)) {
        PlayHoverSound();
        stage->AddUpdateArea(r);
        Hovered = 1;
        SetFrame(FlashPhase | 1);
        stage->AddUpdateArea(r);
        if (EnterCallback) EnterCallback(stage->CurrentScene, this);
    } else if (Hovered && !PointInRect(r, pointer)) {
        stage->AddUpdateArea(r);
        Hovered = 0;
        SetFrame(FlashPhase);
        stage->AddUpdateArea(r);
        if (LeaveCallback) LeaveCallback(stage->CurrentScene, this);
    }
}
