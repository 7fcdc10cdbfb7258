// The hidden figure: Ctrl+X calls it up, the arrows turn it, Shift makes it
// climb; its cane strikes birds down, and calling it up marks the game.
//
// The figure is put away at every round start. Shown, it rests until Shift
// is held: each control step then pushes it up, and sideways by the arrows,
// so that it climbs; let go, it falls until it lands on the bottom of its
// bounds or on the target. It bounces off flying birds and off the target,
// and it never touches the frogs.
#include "scenes/Game.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteGroup.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

namespace {

constexpr int kControlInterval = 200;  // ms between control steps
constexpr int kPoseTime = 100;         // ms the jump pose shows
constexpr int kPush = 5;               // pixels per step added by a control step
constexpr int kMotionInterval = 30;
constexpr int kGravity = 400;   // thousandths of a pixel per step, each step
constexpr int kFriction = 300;  // the same, taken off the sideways speed
constexpr int kMaxFallSpeed = 14;
constexpr int kBounceSpeed = 5;    // pixels per step along the push-apart direction
constexpr int kStandMargin = 12;   // from either end of the target
constexpr int kSoundPriority = 4;

TGraphicSprite* Santa(TScene* scene) { return scene->FindSprite("Santa"); }

// The picture the figure shows standing, and in the jump pose.
int StandingFrame() { return SantaFacesRight ? SantaFrame::Right : SantaFrame::Left; }
int JumpFrame() { return SantaFacesRight ? SantaFrame::JumpRight : SantaFrame::JumpLeft; }

// A push-apart direction in thousandths of a pixel, as a velocity.
TPoint BounceVelocity(TPoint direction)
{
    return TPoint{direction.X * kBounceSpeed / 1000, direction.Y * kBounceSpeed / 1000};
}

void Rebound(TGraphicSprite* santa, TPoint velocity)
{
    santa->StopMotion();
    SantaJump(santa, velocity.X, velocity.Y);
}

}  // namespace

void ResetSanta(TScene* scene)
{
    RightHeld = LeftHeld = ShiftHeld = false;
    SantaFacesRight = true;
    TGraphicSprite* santa = Santa(scene);
    santa->SetFrame(SantaFrame::Right);
    santa->ReturnHome();
    santa->Hide();
    santa->MaxFallSpeed = kMaxFallSpeed;
    // It stands on the bottom bound with the lower half of its picture below.
    TRect picture;
    santa->GetStageRect(picture);
    TRect bounds = scene->Stage->StageRect;
    bounds.Bottom -= (picture.Bottom - picture.Top) / 2;
    santa->BoundsRect = bounds;
    santa->BoundsCallback = &SantaAtEdge;
    santa->SetTimer(Slot::SantaControl, kControlInterval, &SantaControl);
}

void ToggleSanta(TScene* scene)
{
    TGraphicSprite* santa = Santa(scene);
    if (santa->Visible) {
        // Put away, the game stays marked: it was played with the figure.
        santa->Hide();
        santa->Cycling = false;
        santa->StopMotion();
        return;
    }
    santa->ReturnHome();
    santa->Show();
    santa->Cycling = false;
    santa->StopMotion();
    SantaFacesRight = false;
    santa->SetFrame(SantaFrame::Left);
    PlayGameSound(scene, santa, "BepBeep.wav", kSoundPriority);
    CheatMark = true;
}

// The held flags make the keyboard's repeated key-downs harmless; a first
// press acts at once and restarts the control rhythm.
void SantaKey(TScene* scene, uint16_t key)
{
    TGraphicSprite* santa = Santa(scene);
    if (key == VK_RIGHT) {
        if (RightHeld) return;
        RightHeld = true;
        SantaFacesRight = true;
        santa->SetFrame(SantaFrame::Right);
    } else if (key == VK_LEFT) {
        if (LeftHeld) return;
        LeftHeld = true;
        SantaFacesRight = false;
        santa->SetFrame(SantaFrame::Left);
    } else if (key == VK_SHIFT) {
        if (ShiftHeld) return;
        ShiftHeld = true;
    } else {
        return;
    }
    SantaControl(scene, santa);
}

void SantaControl(TScene* scene, TGraphicSprite* santa)
{
    if (!santa) santa = Santa(scene);
    if (santa->Visible && ShiftHeld) {
        int dx = 0;
        if (RightHeld) dx += kPush;
        if (LeftHeld) dx -= kPush;
        santa->SetFrame(JumpFrame());
        santa->SetTimer(Slot::SantaPose, kPoseTime, &SantaPoseBack);
        SantaJump(santa, dx, -kPush);
    }
    // The rhythm runs for the whole scene, whether the figure shows or not.
    santa->SetTimer(Slot::SantaControl, kControlInterval, &SantaControl);
}

void SantaPoseBack(TScene*, TGraphicSprite* santa) { santa->SetFrame(StandingFrame()); }

void SantaJump(TGraphicSprite* santa, int dx, int dy)
{
    // The push adds to the speed it has, gravity and friction so far included.
    santa->AddVelocity(dx, dy, kMotionInterval, true, false, kGravity);
    santa->Friction = kFriction;
    santa->MovedCallback = &SantaMoved;
}

void SantaMoved(TScene* scene, TGraphicSprite* santa)
{
    SantaHitBirds(scene, santa);
    SantaHitTarget(scene, santa);
}

// Every flying bird is tested in one pass, so the figure can bounce off more
// than one; the cane's shape decides whether a touch strikes the bird down.
void SantaHitBirds(TScene* scene, TGraphicSprite* santa)
{
    for (int i = 0; i < BirdCount; ++i) {
        TGraphicSprite* bird = BirdGroup->Members[i];
        if (bird->UserState != BirdState::Flying || !santa->HitTest(bird)) continue;
        const bool cane = santa->HitTestFrame(bird, SantaFacesRight ? SantaFrame::CaneRight : SantaFrame::CaneLeft);
        TPoint move, direction;
        santa->SeparateFrom(bird, move, direction);
        Rebound(santa, BounceVelocity(direction));
        if (cane)
            BirdStruck(scene, bird);
        else
            PlayGameSound(scene, santa, "ShortBoingy.wav", kSoundPriority);
    }
}

void SantaHitTarget(TScene* scene, TGraphicSprite* santa)
{
    TGraphicSprite* target = scene->FindSprite("Target");
    if (!santa->HitTest(target)) return;
    TPoint move, direction;
    santa->SeparateFrom(target, move, direction);
    const TPoint bounce = BounceVelocity(direction);
    TRect t;
    target->GetStageRect(t);
    const int x = santa->Position.X;
    // Coming down on it well inside both ends it stands there; nearer an end,
    // from the side or from below it bounces off.
    if (bounce.Y < 0 && t.Left + kStandMargin <= x && x < t.Right - kStandMargin) {
        SantaLand(scene, santa);
        return;
    }
    Rebound(santa, bounce);
    PlayGameSound(scene, santa, "ShortBoingy.wav", kSoundPriority);
}

void SantaAtEdge(TScene* scene, TGraphicSprite* santa)
{
    const TPoint at = santa->Position;
    const TRect& bounds = santa->BoundsRect;
    const int vy = santa->GetVelocity().Y;
    if (at.Y >= bounds.Bottom - 1) {
        if (vy > 0) SantaLand(scene, santa);
    } else if (at.Y <= bounds.Top && vy < 0) {
        // It rose into the top: the climb stops and it falls from rest.
        santa->StopMotion();
        SantaJump(santa, 0, 0);
    }
    // The sides need nothing: it bounces off them.
}

void SantaLand(TScene* scene, TGraphicSprite* santa)
{
    santa->StopMotion();
    santa->Cycling = false;
    santa->SetFrame(StandingFrame());
    PlayGameSound(scene, santa, "DoorSlam.wav", kSoundPriority);
}
