// The catapult and the frog's flight: the next frog hops on, the slider runs
// in the gauge, the throw, the ballistic arc, and the outcome at the wall or
// the water line.
#include <algorithm>
#include <cstdlib>

#include "scenes/Game.h"
#include "stage/Layout.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteGroup.h"
#include "stage/Scene.h"

namespace {

// The round's pace.
constexpr int kNextFrogDelay = 1000;
constexpr int kEndRoundDelay = 400;
constexpr int kThrowDelay = 500;   // from the throw key to the catapult
constexpr int kLaunchDelay = 15;   // from the catapult to the launch

// The slider runs 6 pixels a step; it starts this far above the gauge's bottom.
constexpr int kSliderStep = 6;
constexpr int kSliderStart = 8;

// The flight.
constexpr int kLiftX = 30, kLiftY = -100;  // onto the tip of the swinging arm
constexpr int kFullPowerSpeed = 56;
constexpr int kFullPowerSpeedSmall = 41;  // on a screen smaller than the stage
constexpr int kMinSpeed = 4;
constexpr int kLaunchSpeedY = -80;
constexpr int kFlightGravity = 8000;
constexpr int kFlightInterval = 30;
constexpr int kSpinInterval = 45;
constexpr int kSpinFrames = 3;

// At the wall.
constexpr int kSlideInterval = 30;
constexpr int kSlideGravity = 8000;
constexpr int kImpaledFor = 1200;
constexpr int kDropInterval = 45;
constexpr int kDropGravity = 1000;

// A splash this close to an edge of the target falls away from it.
constexpr int kNearEdge = 32;

TGraphicSprite* FrogInPlay() { return FrogGroup->Members[CurrentFrog]; }

TGraphicSprite* Slider(TScene* scene) { return scene->FindSprite("Slider"); }

// From the catapult until its fate is known a frog is on its way: flying, on
// a spike or sliding down the wall. A frog that a bird took is hidden.
bool OnItsWay(const TGraphicSprite* frog)
{
    const int state = frog->UserState;
    return frog->Visible &&
           (state == FrogState::Flying || state == FrogState::Impaled || state == FrogState::SlidingDown);
}

}  // namespace

void ScheduleNextFrog(TScene* scene, TGraphicSprite*)
{
    scene->FindSprite("TheCatapult")->SetTimer(Slot::RoundFlow, kNextFrogDelay, &NextFrog);
}

void NextFrog(TScene* scene, TGraphicSprite* catapult)
{
    ++CurrentFrog;
    if (CurrentFrog >= FrogGroup->Count) {
        catapult->SetTimer(Slot::RoundFlow, kEndRoundDelay, &EndRound);
        return;
    }
    MarkFrogIcon(IconFrame::ThisFrog);
    TGraphicSprite* frog = FrogInPlay();
    frog->UserState = FrogState::Flying;
    frog->StopMotion();
    frog->Cycling = false;
    frog->ReturnHome();
    frog->Show();
    frog->PlaySequence(FrogSeq::Hop, &StartSlider);
    PlayGameSound(scene, frog, "FrogCroak.wav", 5);
}

// The end of the frog's hop onto the catapult.
void StartSlider(TScene* scene, TGraphicSprite*)
{
    TRect inner;
    scene->FindSprite("Gauge")->GetStageRect(inner);
    InflateRectOrdered(inner, -2);
    TGraphicSprite* slider = Slider(scene);
    slider->BoundsRect = inner;
    slider->ReturnHome();
    slider->MoveTo(slider->Position.X, inner.Bottom - kSliderStart);
    slider->StartMotionNoGravity(0, -kSliderStep, SliderInterval, true, true);
    ReadyToThrow = true;
}

void Throw(TScene* scene)
{
    StopSlider(scene);
    scene->FindSprite("TheCatapult")->SetTimer(Slot::Fire, kThrowDelay, &FireCatapult);
}

void StopSlider(TScene* scene)
{
    TGraphicSprite* slider = Slider(scene);
    SliderLag = std::clamp(TickDiff(TickDeadline(0), slider->LastMotionTime), 0, SliderInterval);
    const bool wasMoving = slider->Moving;
    const int vy = slider->Velocity.Y;
    slider->StopMotion();
    // The slider stands where it would have been at the moment of the key,
    // between two of its steps. One that stood still already has no such
    // moment: at a round start it keeps its place instead of sinking.
    if (wasMoving) {
        const int d = SliderLag * kSliderStep / SliderInterval;
        slider->MoveTo(slider->Position.X, vy < 0 ? slider->Position.Y - d : slider->Position.Y + d);
    }
    ReadyToThrow = false;
}

// The higher the slider stands in the gauge, the stronger the throw.
int SliderPower(TScene* scene)
{
    const TGraphicSprite* slider = Slider(scene);
    const TRect& b = slider->BoundsRect;
    if (b.Bottom <= b.Top) return 0;
    return std::clamp((b.Bottom - slider->Position.Y) * 100 / (b.Bottom - b.Top), 0, 100);
}

void FireCatapult(TScene* scene, TGraphicSprite* catapult)
{
    catapult->PlaySequence(kOnlySequence, nullptr);
    PlayGameSound(scene, catapult, "Boingy.wav", 5);
    TGraphicSprite* frog = FrogInPlay();
    frog->MoveBy(kLiftX, kLiftY);
    frog->SetTimer(Slot::Step, kLaunchDelay, &LaunchFrog);
}

void LaunchFrog(TScene* scene, TGraphicSprite*)
{
    const int fullPower = LayoutExcess().any ? kFullPowerSpeedSmall : kFullPowerSpeed;
    const int vx = std::max(SliderPower(scene) * fullPower / 100, kMinSpeed);
    TGraphicSprite* frog = FrogInPlay();
    PredictedLandingX = PredictLanding(frog, vx, kLaunchSpeedY, kFlightGravity);
    WatchFlight(scene, frog);
    frog->StartMotion(vx, kLaunchSpeedY, kFlightInterval, false, false, kFlightGravity);
    frog->MovedCallback = &FrogMoved;
    frog->StartCycle(kSpinInterval, FrogFrame::Spin, kSpinFrames);
}

// The flight run ahead with the physics' own arithmetic, to where it leaves
// the frog's bounds.
int PredictLanding(TGraphicSprite* frog, int vx, int vy, int gravity)
{
    TPoint p = frog->Position;
    const TRect& b = frog->BoundsRect;
    int acc = gravity;
    while (p.X < b.Right && p.Y < b.Bottom) {
        p.X += vx;
        p.Y += vy + acc / 1000;
        acc += gravity;
    }
    ClampPointToRect(b, p);
    return p.X;
}

// After every step of the flight.
void FrogMoved(TScene* scene, TGraphicSprite* frog)
{
    if (BirdCatchTest(scene, frog)) {
        frog->Hide();
        FrogLost(scene);
        if (AlligatorBusy) {
            AlligatorBusy = false;
            AlligatorIdle(scene);
        }
        RestEyes(scene);
        ScheduleNextFrog(scene);
        return;
    }
    if (AlligatorWatch && frog->Position.X >= PredictedLandingX * 3 / 4) {
        AlligatorWatch = false;
        ReadyAlligator(scene);
    }
}

// Every frog's bounds callback: the water line, or the right-hand wall.
void FrogAtEdge(TScene* scene, TGraphicSprite* frog)
{
    // A step that reaches the wall and the water line at once calls this for
    // each; the frog is judged on the first and left alone on the second.
    if (!OnItsWay(frog)) return;
    const TRect& b = frog->BoundsRect;
    if (frog->Position.Y >= b.Bottom - 1) {
        frog->StopMotion();
        frog->Cycling = false;
        LandFrog(scene, frog);
        return;
    }
    // Flights never leave their bounds to the left or upward.
    if (frog->Position.X < b.Right - 1 || frog->CurrentCast == FrogFrame::Wall) return;
    if (ImpaleTest(scene, frog)) {
        frog->UserState = FrogState::Impaled;
        PlayGameSound(scene, frog, "newsplat.wav", 6);
        frog->StopMotion();
        frog->SetTimer(Slot::Step, kImpaledFor, &DropOffSpike);
    } else {
        frog->UserState = FrogState::SlidingDown;
        frog->StartMotion(0, 0, kSlideInterval, false, false, kSlideGravity);
        PlayGameSound(scene, frog, "FrogUh.wav", 6);
    }
    frog->Cycling = false;
    frog->SetFrame(FrogFrame::Wall);
}

void DropOffSpike(TScene*, TGraphicSprite* frog)
{
    frog->StartMotion(0, 0, kDropInterval, false, false, kDropGravity);
}

// The frog has reached the water line: on the target, beyond it into the
// alligator's jaws, or short of it into the water.
void LandFrog(TScene* scene, TGraphicSprite* frog)
{
    const TRect t = SpriteStageRect(scene, "Target");
    const int x = frog->Position.X;
    if (t.Left < x && x < t.Right) {
        ScoreLanding(scene, frog);
        RestEyes(scene);
        ScheduleNextFrog(scene);
        return;
    }
    FrogLost(scene);
    if (x > t.Left) {
        frog->UserState = FrogState::Bitten;
        frog->Hide();
        AlligatorBite(scene);
        ScheduleNextFrog(scene);
        return;
    }
    frog->UserState = FrogState::Splashing;
    if (std::abs(t.Left - x) < kNearEdge)
        SplashFrog(scene, frog, FrogSeq::SplashLeftEdge);
    else if (std::abs(x - t.Right) < kNearEdge)
        SplashFrog(scene, frog, FrogSeq::SplashRightEdge);
    else
        SplashFrog(scene, frog, FrogSeq::Splash);
    RestEyes(scene);
    ScheduleNextFrog(scene);
}

void SplashFrog(TScene* scene, TGraphicSprite* frog, int sequence)
{
    frog->PlaySequence(sequence, &FrogInWater);
    PlayGameSound(scene, frog, "splash.wav", 6);
    // The fish notice the new frog at once.
    for (int i = 0; i < FishGroup->Count; ++i) PlanFish(scene, FishGroup->Members[i]);
}

// The end of a splash: the frog treads water where it came up.
void FrogInWater(TScene* scene, TGraphicSprite* frog)
{
    frog->UserState = frog->UserState == FrogState::Splashing ? FrogState::TreadingWater : FrogState::LeftAlone;
    frog->SetHome(frog->Position.X, frog->Position.Y);
    TreadWater(scene, frog);
}

// Repeats until something replaces the frog's sequence.
void TreadWater(TScene* scene, TGraphicSprite* frog)
{
    const bool hunted = FishPrey[0] == frog || FishPrey[1] == frog;
    frog->ReturnHome();
    frog->PlaySequence(hunted ? FrogSeq::Scared : FrogSeq::Tread, &TreadWater);
    PlayGameSound(scene, frog, "bubbles.wav", 3);
}
