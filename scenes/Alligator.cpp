// The alligator beyond the target, which takes the frogs thrown too far, and
// its eyes, which follow every throw.
#include <algorithm>
#include <cstdlib>

#include "scenes/Game.h"
#include "base/Random.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"

namespace {

// After a bite it creeps home this far per idle cycle.
constexpr int kCreep = 4;
// It bites this far from where the frog comes down, on its own side.
constexpr int kBiteReach = 16;

// Cast indexes of the open jaws.
constexpr int kJawsOpenRight = 3;  // "Alligator Bite 3RX.bmp"
constexpr int kJawsOpenLeft = 9;   // "Alligator Bite 3.bmp"

// The eyes' frames, from far left to far right.
constexpr int kEyesFarLeft = 0;
constexpr int kEyesCentre = 3;
constexpr int kEyesFarRight = 6;

// Tangents of about 6, 26 and 56 degrees from the vertical, times 1000: the
// eyes look straight up, a little, half and far to the frog's side.
constexpr int kLookUp = 105;
constexpr int kLookLittle = 488;
constexpr int kLookHalf = 1483;
// A frog level with the eyes or below them is straight ahead within this.
constexpr int kLevelAhead = 6;

constexpr int kFollowInterval = 15;
constexpr int kFrozenAfterFate = 500;
constexpr int kFirstPeekAfter = 1200;
constexpr int kPeekShown = 300;
constexpr int kPeekHidden = 1200, kPeekSpread = 4000;

TGraphicSprite* Alligator(TScene* scene) { return scene->FindSprite("Alligator01"); }

TGraphicSprite* Eyes(TScene* scene) { return scene->FindSprite("Eyes"); }

// The frame that looks towards a frog (dx, dy) from the eyes.
int EyesToward(int dx, int dy)
{
    if (dy < 0) {
        const int r = std::abs(dx) * 1000 / std::abs(dy);
        if (r < kLookUp) return kEyesCentre;
        const int side = dx >= 0 ? 1 : -1;
        if (r < kLookLittle) return kEyesCentre + side;
        if (r < kLookHalf) return kEyesCentre + 2 * side;
        return kEyesCentre + 3 * side;
    }
    if (dx > kLevelAhead) return kEyesFarRight;
    if (dx < -kLevelAhead) return kEyesFarLeft;
    return kEyesCentre;
}

}  // namespace

void StartAlligator(TScene* scene)
{
    AlligatorBusy = false;
    EyesRest(scene, Eyes(scene));
    AlligatorIdle(scene);
}

// Also the end of its own idle bob, so it repeats.
void AlligatorIdle(TScene* scene, TGraphicSprite*)
{
    TGraphicSprite* alligator = Alligator(scene);
    const int x = alligator->Position.X, home = alligator->Home.X;
    if (x > home)
        alligator->MoveBy(std::max(home - x, -kCreep), 0);
    else if (x < home)
        alligator->MoveBy(std::min(home - x, kCreep), 0);
    alligator->MoveTo(alligator->Position.X, alligator->Home.Y);
    alligator->PlaySequence(AlligatorSeq::Idle, &AlligatorIdle);
}

// At each launch, once the landing is predicted.
void WatchFlight(TScene* scene, TGraphicSprite* frog)
{
    AlligatorWatch = PredictedLandingX >= SpriteStageRect(scene, "Target").Right;
    TGraphicSprite* eyes = Eyes(scene);
    eyes->Show();
    eyes->ClearTimer(Slot::EyesPeek);
    WatchedFrog = frog;
    EyesFollow(scene, eyes);
}

void EyesFollow(TScene*, TGraphicSprite* eyes)
{
    eyes->SetFrame(EyesToward(WatchedFrog->Position.X - eyes->Position.X,
                              WatchedFrog->Position.Y - eyes->Position.Y));
    eyes->SetTimer(Slot::EyesFollow, kFollowInterval, &EyesFollow);
}

// The frog has passed three quarters of the way to a landing beyond the
// target: the alligator lies in wait half-way there with its jaws open.
void ReadyAlligator(TScene* scene)
{
    TGraphicSprite* alligator = Alligator(scene);
    alligator->MoveTo(alligator->Position.X, alligator->Home.Y);
    const int x = alligator->Position.X, y = alligator->Position.Y;
    int jawsOpen;
    if (PredictedLandingX > x) {
        BitePoint = TPoint{PredictedLandingX - kBiteReach, y};
        BiteSequence = AlligatorSeq::BiteRight;
        jawsOpen = kJawsOpenRight;
    } else {
        BitePoint = TPoint{PredictedLandingX + kBiteReach, y};
        BiteSequence = AlligatorSeq::BiteLeft;
        jawsOpen = kJawsOpenLeft;
    }
    HideAlligatorEyes(scene);
    alligator->MoveTo((BitePoint.X + x) / 2, y);
    alligator->SetFrame(jawsOpen);
}

void HideAlligatorEyes(TScene* scene)
{
    AlligatorBusy = true;
    TGraphicSprite* eyes = Eyes(scene);
    eyes->ClearTimer(Slot::EyesFollow);
    eyes->ClearTimer(Slot::EyesPeek);
    eyes->Hide();
    Alligator(scene)->StopSequences();
}

// The frog came down at or beyond the target's right edge.
void AlligatorBite(TScene* scene)
{
    HideAlligatorEyes(scene);
    TGraphicSprite* alligator = Alligator(scene);
    alligator->MoveTo(BitePoint.X, BitePoint.Y);
    alligator->PlaySequence(BiteSequence, &AlligatorDone);
    PlayGameSound(scene, alligator, "Alligator.wav", 6);
}

void AlligatorDone(TScene* scene, TGraphicSprite*)
{
    AlligatorBusy = false;
    AlligatorIdle(scene);
    RestEyes(scene);
}

// The eyes stop following at once and keep their last look until they rest.
void RestEyes(TScene* scene) { Eyes(scene)->SetTimer(Slot::EyesFollow, kFrozenAfterFate, &EyesRest); }

void EyesRest(TScene*, TGraphicSprite* eyes)
{
    eyes->Hide();
    eyes->ClearTimer(Slot::EyesFollow);
    eyes->SetTimer(Slot::EyesPeek, kFirstPeekAfter, &EyesPeek);
}

// Between throws the eyes blink up now and then.
void EyesPeek(TScene*, TGraphicSprite* eyes)
{
    if (eyes->Visible) {
        eyes->Hide();
        eyes->SetTimer(Slot::EyesPeek, kPeekHidden + Random(kPeekSpread), &EyesPeek);
    } else {
        eyes->Show();
        eyes->SetFrame(kEyesFarLeft);
        eyes->SetTimer(Slot::EyesPeek, kPeekShown, &EyesPeek);
    }
}
