// The Exit scene: the end screen after every game. It shows the final score,
// a fast fact that changes every 12 seconds, messages that slide in one after
// another, and a flashing button that registers the score; its other buttons
// play again, show the About page, leave, or open the hidden crew page.
#include "casts/TextCast.h"
#include "graphics/Fonts.h"
#include "scenes/FastFacts.h"
#include "scenes/Scenes.h"
#include "base/Random.h"
#include "base/StringHelpers.h"
#include "sound/SoundMgr.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

int32_t FactIndex = 0;
int32_t TalentOffset = 0;

namespace {

constexpr int kFactTimer = 0;
constexpr int kTalentTimer = 0;

constexpr int kFactMs = 12000;
constexpr int kTalentCount = 5;
constexpr int kTalentStepPixels = 10;
constexpr int kTalentStepMs = 30;
constexpr int kTalentRestMs = 3000;
constexpr int kBigRedMessMs = 1200;

// The register button's attention: bursts of three flashes 300 ms apart with
// 2500 ms between bursts, the first 1500 ms after the start.
constexpr int kFlashBurst = 3;
constexpr int kFlashDelayMs = 1500;
constexpr int kFlashOnMs = 300;
constexpr int kFlashPauseMs = 2500;
constexpr int kLightPriority = 1;
constexpr int kEggHoverPriority = 2;

constexpr int kScoreDigits = 5;

TGraphicSprite* NewTextSprite(TScene* scene, const char* name, TGraphicSprite* panel, int left, int right, int top,
                              int bottom, int font, int colour)
{
    TGraphicSprite* text = scene->NewTextSprite(name, panel, kMaskTransparent, left, right, top, bottom);
    auto* cast = static_cast<TTextCast*>(text->Current());
    cast->SetFontIndex(font);
    cast->SetTextColor(colour);
    // The text follows its panel by the panel's offset, not by a record of its own.
    text->KeepsPosition = true;
    return text;
}

TButtonSprite* NewButton(TScene* scene, const char* name, const char* normal, const char* lit, SpriteCallback click)
{
    TButtonSprite* button = scene->NewCentredButtonSprite(name, normal, lit);
    button->ClickCallback = click;
    return button;
}

// Replaces the text of a text sprite, drawn from the top of its picture.
void WriteText(TGraphicSprite* sprite, const char* text)
{
    static_cast<TTextCast*>(sprite->Current())->ClearText();
    sprite->SetText(text);
}

}  // namespace

TScene* RegisterExitScene(TStage* stage)
{
    // A key the check cannot use is said at start-up, not at the first click.
    LoadScoreKey();
    return AddNewScene(stage, "Exit", 30, &PrepareExitScene, &StartExit);
}

void PrepareExitScene(TScene* scene, bool preparedBefore)
{
    TSoundMgr* sounds = scene->Stage->SoundMgr;
    sounds->RegisterSound("light.wav", false);
    sounds->RegisterSound("Chick2.wav", false);
    if (preparedBefore) return;
    scene->SetKeyDownHandler(&ExitKeyDown);

    scene->NewCentredGraphicSprite("ContactInfo", "ContactInfo.bmp");
    scene->NewCentredGraphicSprite("199ZUB", "199ZUB.bmp");
    scene->NewCentredGraphicSprite("KweltaCom", "KweltaCom.bmp");
    scene->NewCentredGraphicSprite("Top1", "Top1.bmp");
    scene->NewCentredGraphicSprite("Top2", "Top2Logo.bmp");
    scene->NewCentredGraphicSprite("Top3", "Top3Aggressive.bmp");
    scene->NewCentredGraphicSprite("Top4", "Top4CallUs.bmp");

    TGraphicSprite* mess = scene->NewCentredGraphicSprite("BigRedMess", "GetFreeStuff.bmp");
    mess->AddCast("RegisterScore.bmp");
    mess->CycleAllFrames(kBigRedMessMs);

    TGraphicSprite* talent = scene->NewCentredGraphicSprite("TalentMess", "TalentMess1.bmp");
    for (const char* name : {"TalentMess2.bmp", "TalentMess3.bmp", "TalentMess4.bmp", "TalentMess5.bmp"})
        talent->AddCast(name);

    TGraphicSprite* fact = scene->NewCentredGraphicSprite("FastFact", "FastFact.bmp");
    NewTextSprite(scene, "FastFactText", fact, 2, 0, 72, 10, 2, kTextBlack);

    NewButton(scene, "EndWSoundButton", "Play1.bmp", "Play2.bmp", &PlayAgain);
    NewButton(scene, "EndZUBButton", "Who1.bmp", "Who2.bmp", &ShowAbout);
    NewButton(scene, "EndExitButton", "Exit1.bmp", "Exit2.bmp", &LeaveProgram);
    NewButton(scene, "BigRedButton", "ClickHere1.bmp", "ClickHere2.bmp", &RegisterScore);

    TGraphicSprite* pad = scene->NewCentredGraphicSprite("DaScore", "Score.bmp");
    // The digits' band begins 75 pixels below the pad's top and reaches as
    // far below its bottom.
    NewTextSprite(scene, "ScorePadTextr2", pad, 3, 3, 75, -75, 1, kTextYellow);

    TButtonSprite* egg = NewButton(scene, "EasterEggButton", "EasterEggOff.bmp", "EasterEggOn.bmp", &ShowCrew);
    egg->SetHoverSound("Chick2.wav", kEggHoverPriority);
    NewBrowserNote(scene);
}

void StartExit(TScene* scene)
{
    scene->LayoutShiftAll();
    scene->FollowParmsOffset("DaScore", "ScorePadTextr2");
    scene->FollowParmsOffset("FastFact", "FastFactText");

    FactIndex = Random(FactCount);
    ShowFact(scene, scene->FindSprite("FastFactText"));

    char digits[16];
    FormatDigits(digits, Score, kScoreDigits, false);
    WriteText(scene->FindSprite("ScorePadTextr2"), digits);

    // The messages are drawn only inside the first message's place, so each
    // slides in from behind its right edge.
    TGraphicSprite* talent = scene->FindSprite("TalentMess");
    talent->SetFrame(0);
    talent->ReturnHome();
    TRect r;
    talent->GetStageRect(r);
    talent->SetClipRect(r.Left, r.Top, r.Right, r.Bottom);
    TalentOffset = (talent->Home.X + (r.Right - r.Left)) / 2;
    NextTalent(scene, talent);

    auto* big = static_cast<TButtonSprite*>(scene->FindSprite("BigRedButton"));
    big->StartFlash(kFlashBurst, kFlashDelayMs, kFlashOnMs, kFlashPauseMs);
    big->SetFlashSound("light.wav", kLightPriority);
    StartBrowserNote(scene);
}

void ShowFact(TScene*, TGraphicSprite* sprite)
{
    WriteText(sprite, FactTexts[FactIndex]);
    FactIndex = (FactIndex + 1) % FactCount;
    sprite->SetTimer(kFactTimer, kFactMs, &ShowFact);
}

void NextTalent(TScene*, TGraphicSprite* sprite)
{
    sprite->ReturnHome();
    sprite->MoveBy(TalentOffset, 0);
    sprite->SetFrame((sprite->CurrentCast + 1) % kTalentCount);
    sprite->SetTimer(kTalentTimer, kTalentStepMs, &SlideTalent);
}

void SlideTalent(TScene*, TGraphicSprite* sprite)
{
    int middle = (sprite->ClipRect.Left + sprite->ClipRect.Right) / 2;
    int step = sprite->Position.X - middle;
    if (step > kTalentStepPixels) step = kTalentStepPixels;
    if (step < 1) {
        sprite->SetTimer(kTalentTimer, kTalentRestMs, &NextTalent);
        return;
    }
    sprite->MoveBy(-step, 0);
    sprite->SetTimer(kTalentTimer, kTalentStepMs, &SlideTalent);
}

void ExitKeyDown(TScene* scene, void*, uint16_t& key, uint16_t)
{
    if (key == VK_ESCAPE || key == VK_RETURN) scene->Stage->Exit();
}

bool ButtonActs(TGraphicSprite* button) { return button->Enabled && button->Visible; }

void PlayAgain(TScene* scene, TGraphicSprite* button)
{
    if (ButtonActs(button)) scene->Stage->StartScene("Game");
}

void ShowAbout(TScene* scene, TGraphicSprite* button)
{
    if (ButtonActs(button)) scene->Stage->CallScene("About");
}

void LeaveProgram(TScene* scene, TGraphicSprite* button)
{
    if (ButtonActs(button)) scene->Stage->Exit();
}

void ShowCrew(TScene* scene, TGraphicSprite* button)
{
    if (ButtonActs(button)) scene->Stage->CallScene("Egg");
}
