// The two fish that hunt the frogs treading water.
#include <cstdlib>

#include "scenes/Game.h"
#include "base/Random.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteGroup.h"
#include "stage/Scene.h"

namespace {

// The fish keep between the platform and the target, this far from each.
constexpr int kBankMargin = 15;

// Nearer than this a fish backs off; nearer than kStrikeReach it strikes.
constexpr int kTooClose = 50;
constexpr int kStrikeReach = 54;
// An approach stops this far from the frog, within striking distance.
constexpr int kApproachStop = 52;
constexpr int kStrikeAfter = 1500;
constexpr int kRecheckAfter = 600;

constexpr int kSwimSpeed = 2;
constexpr int kBackOffInterval = 10;
constexpr int kApproachInterval = 40, kApproachSpread = 30;
constexpr int kWanderInterval = 70, kWanderSpread = 40;
constexpr int kFinInterval = 330;
constexpr int kFinFrames = 2;

// Cast indexes: swimming and smiling, each facing right and left.
constexpr int kSwimRight = 0;
constexpr int kSwimLeft = 8;
constexpr int kSmileRight = 2;
constexpr int kSmileLeft = 10;

// Where a fish may swim, and the middle of it.
struct Water {
    int left, right, mid, width;
    TRect bounds;
};

Water WaterOf(TScene* scene)
{
    const TRect target = SpriteStageRect(scene, "Target");
    Water w;
    w.left = SpriteStageRect(scene, "Platform").Right + kBankMargin;
    w.right = target.Left - kBankMargin;
    w.mid = (w.left + w.right) / 2;
    w.width = w.right - w.left;
    w.bounds = TRect{w.left, target.Top, w.right, target.Bottom};
    return w;
}

bool MayBeTaken(const TGraphicSprite* frog)
{
    return frog->UserState == FrogState::TreadingWater || frog->UserState == FrogState::Splashing;
}

// Points the fish towards `destination`, which becomes the bound on that side.
int SwimTo(TGraphicSprite* fish, bool left, int destination, TRect& bounds)
{
    if (left) {
        fish->StartCycle(kFinInterval, kSwimLeft, kFinFrames);
        bounds.Left = destination;
        return -kSwimSpeed;
    }
    fish->StartCycle(kFinInterval, kSwimRight, kFinFrames);
    bounds.Right = destination;
    return kSwimSpeed;
}

}  // namespace

void StartFish(TScene* scene)
{
    for (int i = 0; i < FishGroup->Count; ++i) {
        TGraphicSprite* fish = FishGroup->Members[i];
        fish->UserState = i;
        PlanFish(scene, fish);
    }
}

// At every bound of a swim, every splash, after every meal and at round start.
void PlanFish(TScene* scene, TGraphicSprite* fish)
{
    const Water w = WaterOf(scene);
    TRect bounds = w.bounds;
    const int x = fish->Position.X;
    FishPrey[fish->UserState] = nullptr;
    TGraphicSprite* prey = ChoosePrey(scene);
    int vx, interval;
    if (prey) {
        const int d = prey->Position.X - x;
        if (std::abs(d) < kTooClose || (prey->UserState == FrogState::Splashing && std::abs(d) < kStrikeReach)) {
            // Too close, or the frog still splashes: back off fast.
            bool left;
            if (x >= w.mid + w.width / 4)
                left = true;
            else if (x <= w.mid - w.width / 4)
                left = false;
            else
                left = prey->Position.X >= x;
            const int tenth = w.width / 10;
            vx = SwimTo(fish, left, left ? x - tenth - Random(tenth) : x + tenth + Random(tenth), bounds);
            interval = kBackOffInterval;
        } else if (std::abs(d) < kStrikeReach) {
            // Within reach: wait, smiling at the frog, then strike.
            fish->StopMotion();
            fish->SetTimer(Slot::Step, kStrikeAfter, &FishStrike);
            FishPrey[fish->UserState] = prey;
            TreadWater(scene, prey);
            fish->StartCycle(kFinInterval, d < 0 ? kSmileLeft : kSmileRight, kFinFrames);
            return;
        } else {
            const bool left = d < 0;
            vx = SwimTo(fish, left, left ? prey->Position.X + kApproachStop : prey->Position.X - kApproachStop,
                        bounds);
            interval = kApproachInterval + Random(kApproachSpread);
        }
    } else {
        interval = kWanderInterval + Random(kWanderSpread);
        if (x >= w.mid + w.width / 4) {
            vx = SwimTo(fish, true, w.mid - Random(w.width / 2), bounds);
        } else if (x > w.mid - w.width / 4) {
            if (RandomNumber() % 2 == 0)
                vx = SwimTo(fish, true, w.left + Random(w.width / 4), bounds);
            else
                vx = SwimTo(fish, false, w.right - Random(w.width / 4), bounds);
        } else {
            vx = SwimTo(fish, false, w.mid + Random(w.width / 2), bounds);
        }
    }
    fish->BoundsRect = bounds;
    fish->BoundsCallback = &PlanFish;
    fish->StartMotionNoGravity(vx, 0, interval, false, false);
}

// A frog splashing or treading water, any of them about half the time,
// else the last one.
TGraphicSprite* ChoosePrey(TScene*)
{
    TGraphicSprite* remembered = nullptr;
    for (int i = 0; i < FrogGroup->Count; ++i) {
        TGraphicSprite* frog = FrogGroup->Members[i];
        if (!MayBeTaken(frog)) continue;
        if (Random(100) < 50) return frog;
        remembered = frog;
    }
    return remembered;
}

void FishStrike(TScene* scene, TGraphicSprite* fish)
{
    TGraphicSprite* prey = FishPrey[fish->UserState];
    if (!prey) {
        PlanFish(scene, fish);
    } else if (prey->UserState == FrogState::TreadingWater || prey->UserState == FrogState::BeingEaten) {
        const bool left = prey->Position.X - fish->Position.X < 0;
        fish->PlaySequence(left ? FishSeq::EatLeft : FishSeq::EatRight, &PlanFish);
        EatFrog(scene, prey);
    } else if (prey->UserState == FrogState::Splashing) {
        fish->SetTimer(Slot::FishRecheck, kRecheckAfter, &FishStrike);
    } else {
        // The other fish took it and it is gone.
        PlanFish(scene, fish);
    }
}

// Both fish may eat one frog; the second only adds its bite and the moan.
void EatFrog(TScene* scene, TGraphicSprite* frog)
{
    if (frog->UserState != FrogState::BeingEaten) {
        frog->UserState = FrogState::BeingEaten;
        frog->ReturnHome();
        SendToBack(scene, frog);
        frog->PlaySequence(FrogSeq::TornApart, &FrogEaten);
    }
    PlayGameSound(scene, frog, "evilmoan.wav", 6);
}

// The last picture stays until the round ends.
void FrogEaten(TScene*, TGraphicSprite* frog) { frog->UserState = FrogState::Eaten; }

// The eaten frog changes places in the drawing order with the frog drawn
// first, so that it lies behind every other frog.
void SendToBack(TScene* scene, TGraphicSprite* frog)
{
    TGraphicSprite* first = FrogGroup->Members[0];
    for (int i = 1; i < FrogGroup->Count; ++i)
        if (FrogGroup->Members[i]->SceneIndex < first->SceneIndex) first = FrogGroup->Members[i];
    scene->SwapSprites(frog, first);
}
