// The title page that lies over the field at the first game of a run, with
// its twitching limbs, blinking eyes and pupils that follow the pointer; the
// rules page on the same sprite; and the two hints that pop up once play has
// begun.
#include <algorithm>
#include <cstdlib>

#include "scenes/Game.h"
#include "stage/Layout.h"
#include "base/Random.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

namespace {

const char* const kLimbs[] = {"LeftArm", "RightArm", "LeftLeg", "RightLeg"};

// How far a pupil looks towards the pointer, along the larger axis.
constexpr int kPupilTravel = 5;

// When the pupils look, and when the hints show.
constexpr int kPupilInterval = 30;
constexpr int kBlinkShut = 200;
constexpr int kFirstHintAfterTitle = 3700;
constexpr int kFirstHintAfterRules = 1700;
constexpr int kSecondHintAfterFirst = 1700;
constexpr int kHintsShown = 4300;

int TwitchDelay() { return 300 + Random(9000); }
int BlinkOpenDelay() { return 200 + Random(3000); }

}  // namespace

void ShowTitleOrPlay(TScene* scene)
{
    HideHints(scene);
    if (GameStarts == 0) {
        ShowTitlePage(scene, TitleFrame::Title);
    } else {
        HideTitlePage(scene);
        StartPlay(scene);
    }
    ++GameStarts;
}

void ShowTitlePage(TScene* scene, int page)
{
    HideTitlePage(scene);
    TitleShowing = true;
    HideHints(scene);
    TGraphicSprite* titlePage = scene->FindSprite("TitlePage");
    titlePage->SetFrame(page);
    titlePage->Show();
    if (page != TitleFrame::Title) {
        scene->FindSprite("OkButton")->Show();
        return;
    }
    for (const char* button : {"TitlePlay", "TitleRules", "TitleQuit"}) scene->FindSprite(button)->Show();
    for (const char* name : kLimbs) {
        TGraphicSprite* limb = scene->FindSprite(name);
        limb->Show();
        limb->SetTimer(Slot::Step, TwitchDelay(), &Twitch);
    }
    TGraphicSprite* leftEye = scene->FindSprite("LeftEye");
    leftEye->SetFrame(EyeFrame::Pupil);
    leftEye->Show();
    TGraphicSprite* rightEye = scene->FindSprite("RightEye");
    rightEye->SetFrame(EyeFrame::Pupil);
    rightEye->Show();
    rightEye->SetTimer(Slot::Pupils, kPupilInterval, &TrackPupils);
    rightEye->SetTimer(Slot::Blink, BlinkOpenDelay(), &BlinkShut);
}

void HideTitlePage(TScene* scene)
{
    TitleShowing = false;
    for (const char* name : {"TitlePage", "TitlePlay", "TitleRules", "TitleQuit", "OkButton"})
        scene->FindSprite(name)->Hide();
    for (const char* name : {"LeftArm", "RightArm", "LeftLeg", "RightLeg", "LeftEye", "RightEye"}) {
        TGraphicSprite* part = scene->FindSprite(name);
        part->Hide();
        part->ClearTimers();
    }
}

// "TitlePlay", "OkButton" and every key while a page is up.
void AdvanceTitlePage(TScene* scene, TGraphicSprite*)
{
    if (scene->FindSprite("TitlePage")->CurrentCast == TitleFrame::Rules) {
        ShowTitlePage(scene, TitleFrame::Title);
        return;
    }
    HideTitlePage(scene);
    if (!HintsScheduled) ScheduleHints(scene, kFirstHintAfterTitle);
    StartPlay(scene);
}

void TitleRulesClicked(TScene* scene, TGraphicSprite*)
{
    ShowTitlePage(scene, TitleFrame::Rules);
    if (!LayoutExcess().any) ScheduleHints(scene, kFirstHintAfterRules);
}

void TitleQuitClicked(TScene* scene, TGraphicSprite*) { scene->Stage->StartScene("Exit"); }

void Twitch(TScene* scene, TGraphicSprite* limb)
{
    PlayGameSound(scene, limb, "Twitch2.wav", 3);
    limb->PlaySequence(kOnlySequence, nullptr);
    limb->SetTimer(Slot::Step, TwitchDelay(), &Twitch);
}

void BlinkShut(TScene* scene, TGraphicSprite* rightEye)
{
    rightEye->ReturnHome();
    rightEye->SetFrame(EyeFrame::Lid);
    TGraphicSprite* leftEye = scene->FindSprite("LeftEye");
    leftEye->ReturnHome();
    leftEye->SetFrame(EyeFrame::Lid);
    PlayGameSound(scene, rightEye, "Light.wav", 3);
    rightEye->SetTimer(Slot::Blink, kBlinkShut, &BlinkOpen);
}

void BlinkOpen(TScene* scene, TGraphicSprite* rightEye)
{
    rightEye->SetFrame(EyeFrame::Pupil);
    scene->FindSprite("LeftEye")->SetFrame(EyeFrame::Pupil);
    rightEye->SetTimer(Slot::Blink, BlinkOpenDelay(), &BlinkShut);
}

void TrackPupils(TScene* scene, TGraphicSprite* rightEye)
{
    if (rightEye->CurrentCast == EyeFrame::Pupil) {
        PupilToward(rightEye);
        PupilToward(scene->FindSprite("LeftEye"));
    }
    rightEye->SetTimer(Slot::Pupils, kPupilInterval, &TrackPupils);
}

void PupilToward(TGraphicSprite* eye)
{
    // The pupil looks from its home, and is moved (so redrawn) only when
    // where it looks has changed.
    TPoint look = eye->Home;
    const TPoint p = eye->Stage->PointerPosition;
    if (p.X != -1 || p.Y != -1) {  // no pointer seen yet: the pupil stays centred
        int e = p.X - eye->Home.X;
        int f = p.Y - eye->Home.Y;
        if (e != 0 || f != 0) {
            const int k = std::max(std::abs(e), std::abs(f));
            e = kPupilTravel * e / k;
            f = kPupilTravel * f / k;
            // A diagonal look then reaches about as far as a straight one.
            if (std::abs(e) + std::abs(f) > 8) {
                e = 4 * e / 5;
                f = 4 * f / 5;
            }
        }
        look = TPoint{look.X + e, look.Y + f};
    }
    if (!(look == eye->Position)) eye->MoveTo(look.X, look.Y);
}

void ScheduleHints(TScene* scene, int delay)
{
    HintsScheduled = true;
    scene->FindSprite("Hint1a")->SetTimer(Slot::Step, delay, &ShowHint1);
}

void ShowHint1(TScene* scene, TGraphicSprite* hint1)
{
    hint1->Show();
    PlayGameSound(scene, hint1, "BepBeep.wav", 7);
    scene->FindSprite("Hint2")->SetTimer(Slot::Step, kSecondHintAfterFirst, &ShowHint2);
}

void ShowHint2(TScene* scene, TGraphicSprite* hint2)
{
    hint2->Show();
    TGraphicSprite* hint1 = scene->FindSprite("Hint1a");
    PlayGameSound(scene, hint1, "BepBeep.wav", 7);
    hint1->SetTimer(Slot::Step, kHintsShown, &HideHints);
}

// Also cancels hints not yet shown.
void HideHints(TScene* scene, TGraphicSprite*)
{
    for (const char* name : {"Hint1a", "Hint2"}) {
        TGraphicSprite* hint = scene->FindSprite(name);
        hint->Hide();
        hint->ClearTimers();
    }
}
