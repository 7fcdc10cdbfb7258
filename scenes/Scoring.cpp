// The rules of the game: rounds of ten frogs, the points on the target, the
// score board and the frog icons, the round-end sign and the way to the next
// round or to the end screen.
#include <algorithm>

#include "casts/TextCast.h"
#include "scenes/Game.h"
#include "base/StringHelpers.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteGroup.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

namespace {

constexpr int kPoints = 25;
constexpr int kBullsEyePoints = 100;
constexpr int kBullsEyesToGoOn = 2;
constexpr int kMaxBirds = 5;

// The slider runs faster from this round on, 3 ms a round, down to 15 ms.
constexpr int kFasterFromRound = 6;
constexpr int kFasterBy = 3;
constexpr int kFastestSlider = 15;

constexpr int kBoardPlaces = 5;

// A frog's bounds: the right-hand wall 8 pixels in from the stage's edge and
// the water line 90 pixels above its bottom. No flight goes left or up out.
constexpr int kFrogBoundsLeft = 22;
constexpr int kWallInset = 8;
constexpr int kWaterLineAboveBottom = 90;

// When play begins after a round start, and how long things show.
constexpr int kSpikesOutAfter = 1000;
constexpr int kFirstFrogAfterSpikes = 600;
constexpr int kHopOffAfter = 500;
constexpr int kPointsShown = 750;
constexpr int kSignAfterSpikesIn = 1000;
constexpr int kSignCheck = 100;

void ShowNumber(TScene* scene, const char* name, int value, bool dropLeadingZeros)
{
    char text[kBoardPlaces + 1];
    FormatDigits(text, value, kBoardPlaces, dropLeadingZeros);
    TGraphicSprite* board = scene->FindSprite(name);
    static_cast<TTextCast*>(board->Current())->ClearText();
    board->SetText(text);
}

}  // namespace

void StartRound(TScene* scene)
{
    ++Round;
    BullsEyes = 0;
    BirdCount = std::min(Round - 1, kMaxBirds);
    HideSign(scene);
    if (Round >= kFasterFromRound) SliderInterval -= kFasterBy;
    SliderInterval = std::max(SliderInterval, kFastestSlider);
    ShowScore(scene);
    ShowRound(scene);
    ResetFrogIcons(scene);
    ResetFrogs(scene);
    StartFish(scene);
    ResetBirds(scene);
    ResetSanta(scene);
    HidePoints(scene);
    StartAlligator(scene);
    // No throw before the first frog has hopped on.
    StopSlider(scene);
}

void StartPlay(TScene* scene)
{
    scene->FindSprite("Platform")->SetTimer(Slot::Step, kSpikesOutAfter, &SpikesOut);
}

void SpikesOut(TScene* scene, TGraphicSprite* platform)
{
    SpikesExtend(scene);
    platform->SetTimer(Slot::Step, kFirstFrogAfterSpikes, &ScheduleNextFrog);
}

void ScoreLanding(TScene* scene, TGraphicSprite* frog)
{
    const TRect t = SpriteStageRect(scene, "Target");
    const int w = t.Right - t.Left;
    const int x = frog->Position.X;
    BullsEyeLanding = false;
    frog->UserState = FrogState::OnTarget;
    frog->SetFrame(FrogFrame::Sitting);
    frog->SetTimer(Slot::Step, kHopOffAfter, &HopOffTarget);
    PlayGameSound(scene, frog, "doorslam.wav", 6);
    int points = kPoints, icon = IconFrame::Scored25;
    if (t.Left + w / 3 <= x && x <= t.Right - w / 3) {
        ++BullsEyes;
        points = kBullsEyePoints;
        BullsEyeLanding = true;
        icon = IconFrame::BullsEye;
    }
    MarkFrogIcon(icon);
    ShowPoints(scene, points);
    AddScore(scene, points);
}

void HopOffTarget(TScene* scene, TGraphicSprite* frog)
{
    frog->PlaySequence(FrogSeq::HopOff, &FrogGone);
    if (BullsEyeLanding) PlayGameSound(scene, frog, "woohoo.wav", 5);
}

void FrogGone(TScene*, TGraphicSprite* frog)
{
    frog->UserState = FrogState::HoppedOff;
    frog->Hide();
}

void FrogLost(TScene*) { MarkFrogIcon(IconFrame::Lost); }

void MarkFrogIcon(int frame)
{
    TGraphicSprite* icon = FrogIconGroup->Members[CurrentFrog];
    if (frame == IconFrame::ThisFrog) {
        icon->PlaySequence(kOnlySequence, nullptr);
    } else {
        icon->StopSequences();
        icon->SetFrame(frame);
    }
}

void EndRound(TScene* scene, TGraphicSprite* catapult)
{
    SpikesRetract(scene);
    catapult->SetTimer(Slot::RoundFlow, kSignAfterSpikesIn, &ShowRoundSign);
}

void ShowRoundSign(TScene* scene, TGraphicSprite* catapult)
{
    ShowSign(scene, BullsEyes >= kBullsEyesToGoOn);
    catapult->SetTimer(Slot::RoundFlow, kSignCheck, &AwaitSign);
}

// A key or a click on the background takes the sign down (HandleGameKey).
void AwaitSign(TScene* scene, TGraphicSprite* catapult)
{
    if (SignShowing) {
        catapult->SetTimer(Slot::RoundFlow, kSignCheck, &AwaitSign);
        return;
    }
    HideSign(scene);
    if (BullsEyes < kBullsEyesToGoOn) {
        // Score, Round, GameStamp and CheatMark stay for the end screen.
        scene->Stage->StartScene("Exit");
        return;
    }
    StartRound(scene);
    StartPlay(scene);
}

void ShowScore(TScene* scene) { ShowNumber(scene, "ScoreTextr1", Score, false); }

void ShowRound(TScene* scene) { ShowNumber(scene, "RoundTextr1", Round, true); }

void AddScore(TScene* scene, int points)
{
    Score += points;
    ShowScore(scene);
}

void ShowPoints(TScene* scene, int points)
{
    TGraphicSprite* sign = scene->FindSprite("GotPoints");
    sign->SetFrame(points != kPoints ? PointsFrame::Got100 : PointsFrame::Got25);
    sign->Show();
    sign->SetTimer(Slot::Step, kPointsShown, &HidePoints);
}

void HidePoints(TScene* scene, TGraphicSprite*) { scene->FindSprite("GotPoints")->Hide(); }

void ShowSign(TScene* scene, bool next)
{
    TGraphicSprite* sign = scene->FindSprite("Sign");
    sign->SetFrame(next ? SignFrame::NextRound : SignFrame::GameOver);
    sign->Show();
    PlayGameSound(scene, sign, next ? "GameOvr.wav" : "Buzzer.wav", 10);
    SignShowing = true;
}

void HideSign(TScene* scene)
{
    scene->FindSprite("Sign")->Hide();
    SignShowing = false;
}

void ResetFrogIcons(TScene*)
{
    for (int i = 0; i < FrogIconGroup->Count; ++i) {
        TGraphicSprite* icon = FrogIconGroup->Members[i];
        icon->UserState = i;
        icon->Show();
        icon->SetFrame(IconFrame::Waiting);
    }
}

void ResetFrogs(TScene* scene)
{
    // Taken once a run, after the layout has placed the first frog.
    if (FrogStart == TPoint{-1, -1}) FrogStart = FrogGroup->Members[0]->Home;
    CurrentFrog = -1;
    const TRect& stage = scene->Stage->StageRect;
    for (int i = 0; i < FrogGroup->Count; ++i) {
        TGraphicSprite* frog = FrogGroup->Members[i];
        frog->UserState = FrogState::Waiting;
        frog->Hide();
        frog->SetHome(FrogStart.X, FrogStart.Y);
        frog->BoundsRect = TRect{kFrogBoundsLeft, -kUnset, stage.Right - kWallInset,
                                 stage.Bottom - kWaterLineAboveBottom};
        frog->BoundsCallback = &FrogAtEdge;
    }
}
