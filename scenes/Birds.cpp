// The birds that fly back and forth from round 2 on and snatch frogs out of
// the air.
#include <algorithm>
#include <cstdlib>

#include "scenes/Game.h"
#include "base/Random.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteGroup.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

namespace {

// The first bird enters this long after the round start, each next one as
// much later again; one that carried a frog off comes back after 3 to 6 s.
constexpr int kEntryInterval = 3000;
constexpr int kReturnAfter = 3000;
constexpr int kReturnSpread = 3000;

constexpr int kFlySpeed = 12;
constexpr int kFlyInterval = 100;
constexpr int kWingInterval = 100;
constexpr int kWingFrames = 3;
// A bird turns back no nearer than this to either side, when there is room.
constexpr int kTurnMargin = 30;

// A frog whose path crosses a bird's height nearer than this is caught.
constexpr int kCatchReach = 30;

constexpr int kCarrySpeed = 24;
constexpr int kCarryInterval = 100;
constexpr int kCarryWingInterval = 60;
constexpr int kCarryHalfHeight = 20;
constexpr int kCarryReach = 20;  // how far right of the grab its bounds reach
constexpr int kOffStageX = -50;

constexpr int kFallAfter = 300;
constexpr int kFallInterval = 100;
constexpr int kFallGravity = 8000;
constexpr int kFallFlapInterval = 250;
constexpr int kFallFrames = 2;

// Cast indexes.
constexpr int kFlyRight = 0;        // "Bird1.bmp" to "Bird3.bmp"
constexpr int kFlyLeft = 10;        // "Bird1rx.bmp" to "Bird3rx.bmp"
constexpr int kCarryLeft = 13;      // "BirdFrog1rx.bmp" to "BirdFrog3rx.bmp"
constexpr int kStruckRight = 20;    // "BirdDieLeftRX.bmp"
constexpr int kStruckLeft = 21;     // "BirdDieLeft.bmp"
constexpr int kFalling = 22;        // "BirdFall1.bmp", "BirdFall1RX.bmp"

// Over the stage's top and below its bottom: a flight never leaves its height.
constexpr int kSkyAbove = 20;
constexpr int kSkyBelow = 50;

void Rest(TGraphicSprite* bird)
{
    bird->StopMotion();
    bird->Cycling = false;
}

}  // namespace

void ResetBirds(TScene*)
{
    for (int i = 0; i < BirdGroup->Count; ++i) {
        TGraphicSprite* bird = BirdGroup->Members[i];
        bird->ReturnHome();
        Rest(bird);
        bird->Hide();
        bird->UserState = BirdState::Resting;
        if (i < BirdCount) bird->SetTimer(Slot::Step, kEntryInterval + kEntryInterval * i, &FlyIn);
    }
}

void FlyIn(TScene* scene, TGraphicSprite* bird) { FlyBird(scene, bird, false); }

// A bird flies to a random point in the far half of its way, then turns.
void FlyBird(TScene* scene, TGraphicSprite* bird, bool turningBack)
{
    const int x = bird->Position.X;
    const TRect& stage = scene->Stage->StageRect;
    TRect bounds{x, stage.Top - kSkyAbove, x, stage.Bottom + kSkyBelow};
    int vx;
    if (turningBack) {
        const int h = x / 2;
        bounds.Left = std::min(x - 1, Random(h) + kTurnMargin);
        bird->StartCycle(kWingInterval, kFlyLeft, kWingFrames);
        vx = -kFlySpeed;
    } else {
        const int h = (stage.Right - x) / 2;
        bounds.Right = std::max(x + 1, x + h + Random(std::abs(h - kTurnMargin)));
        bird->StartCycle(kWingInterval, kFlyRight, kWingFrames);
        vx = kFlySpeed;
    }
    bird->Show();
    bird->BoundsRect = bounds;
    bird->StartMotionNoGravity(vx, 0, kFlyInterval, false, false);
    bird->BoundsCallback = &BirdAtEdge;
    bird->UserState = BirdState::Flying;
}

void BirdAtEdge(TScene* scene, TGraphicSprite* bird)
{
    if (bird->UserState == BirdState::Flying) {
        FlyBird(scene, bird, bird->Velocity.X > 0);
    } else if (bird->UserState == BirdState::Falling) {
        // It fell to the bottom and stays dead until the next round.
        Rest(bird);
        bird->UserState = BirdState::Dead;
        bird->Hide();
    }
}

// Run after each flight step: does the frog's next step cross a flying
// bird's height near the bird?
bool BirdCatchTest(TScene* scene, TGraphicSprite* frog)
{
    const TPoint p = frog->Position;
    const TPoint n = frog->PredictPosition();
    if (n.Y == p.Y) return false;
    for (int i = 0; i < BirdCount && i < BirdGroup->Count; ++i) {
        TGraphicSprite* bird = BirdGroup->Members[i];
        if (bird->UserState != BirdState::Flying) continue;
        const TPoint b = bird->Position;
        const bool crosses = (p.Y < b.Y && n.Y >= b.Y) || (p.Y > b.Y && n.Y <= b.Y);
        if (!crosses) continue;
        const int crossX = p.X + (n.X - p.X) * (b.Y - p.Y) / (n.Y - p.Y);
        if (std::abs(b.X - crossX) < kCatchReach) {
            BirdGrab(scene, bird);
            return true;
        }
    }
    return false;
}

// The frog itself is hidden by the flight (FrogMoved).
void BirdGrab(TScene* scene, TGraphicSprite* bird)
{
    const int vx = bird->Velocity.X;
    Rest(bird);
    bird->UserState = BirdState::Grabbing;
    bird->PlaySequence(vx <= 0 ? BirdSeq::GrabLeft : BirdSeq::GrabRight, &BirdCarryOff);
    PlayGameSound(scene, bird, "BirdGrab.wav", 7);
}

// Off to the left with the frog, whichever way it was flying.
void BirdCarryOff(TScene*, TGraphicSprite* bird)
{
    const TPoint p = bird->Position;
    bird->StartCycle(kCarryWingInterval, kCarryLeft, kWingFrames);
    bird->BoundsRect = TRect{kOffStageX, p.Y - kCarryHalfHeight, p.X + kCarryReach, p.Y + kCarryHalfHeight};
    bird->StartMotionNoGravity(-kCarrySpeed, 0, kCarryInterval, false, false);
    bird->UserState = BirdState::Carrying;
    bird->BoundsCallback = &BirdGone;
}

void BirdGone(TScene*, TGraphicSprite* bird)
{
    Rest(bird);
    bird->ReturnHome();
    bird->UserState = BirdState::Resting;
    bird->SetTimer(Slot::Step, kReturnAfter + Random(kReturnSpread), &FlyIn);
}

// Struck by the hidden figure's cane.
void BirdStruck(TScene* scene, TGraphicSprite* bird)
{
    const int vx = bird->Velocity.X;
    Rest(bird);
    bird->UserState = BirdState::Falling;
    bird->SetFrame(vx > 0 ? kStruckRight : kStruckLeft);
    PlayGameSound(scene, bird, "BirdDie.wav", 7);
    bird->SetTimer(Slot::Step, kFallAfter, &BirdFall);
}

void BirdFall(TScene*, TGraphicSprite* bird)
{
    bird->StartCycle(kFallFlapInterval, kFalling, kFallFrames);
    bird->StartMotion(0, 0, kFallInterval, false, false, kFallGravity);
}
