// The hidden crew scene ("Egg"), reached from the end screen's egg. Six
// portraits fly in one after another; once they have landed, pointing at one
// shows that person's info line with a voice, ten clicks on one show their
// green picture, and a click on the logo swaps the crew for a dancing pizza
// with a tune that loops until the page is left.
#include <cstdio>

#include "scenes/Scenes.h"
#include "sound/SoundMgr.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

namespace {

constexpr int kPortraitCount = 6;
// In list order; the portraits follow one another in the scene from "Orsol" on.
const char* const kPortraitNames[kPortraitCount] = {"Orsol", "Pell", "Tove", "Quillan", "Sorrel", "Wendal"};

// Where each portrait starts its flight, from its home, by arrival order.
const TPoint kFlyInOffsets[kPortraitCount] = {{0, 240}, {-320, -240}, {320, -240}, {-320, 0}, {320, 0}, {-320, 240}};

constexpr int kVoiceCount = 3;
const char* const kVoices[kVoiceCount] = {"Pokea.wav", "Pokeb.wav", "Pokec.wav"};

constexpr int kFlyInTimer = 0;  // on "Orsol", the timer holder
constexpr int kVoiceTimer = 1;  // on "CrewInfo"
constexpr int kTuneTimer = 0;   // on "Pizza"

constexpr int kFlyInGapMs = 200;
constexpr int kGlideSteps = 10;
constexpr int kGlideSlowPercent = 75;
constexpr int kSnapPercent = 90;
constexpr int kVoicePauseMs = 1000;
constexpr int kClicksForGreen = 10;
constexpr int kPizzaFrameMs = 250;
constexpr int kTuneDelayMs = 100;

constexpr int kSnapPriority = 4;
constexpr int kVoicePriority = 4;
constexpr int kGreenClickPriority = 5;
constexpr int kPizzaClickPriority = 4;
constexpr int kTunePriority = 6;

// The page's state, set afresh at each start.
struct CrewPageState {
    int greenClicks[kPortraitCount];
    int firstPortrait;  // list index of "Orsol"
    int arrivals;       // portraits sent flying so far
    int currentInfo;    // the portrait whose info line shows
    int voiceCycle;     // which voice comes next
    bool ready;         // every portrait has been sent and the page answers
};
CrewPageState crew;

int PortraitIndex(TGraphicSprite* portrait) { return portrait->SceneIndex - crew.firstPortrait; }

TGraphicSprite* Portrait(TScene* scene, int i) { return scene->Sprites[crew.firstPortrait + i]; }

// A sprite with one picture per crew member: `suffix` after each name.
TGraphicSprite* NewCrewSprite(TScene* scene, const char* name, const char* suffix)
{
    char cast[64];
    TGraphicSprite* sprite = nullptr;
    for (const char* person : kPortraitNames) {
        std::snprintf(cast, sizeof cast, "%s%s.bmp", person, suffix);
        if (sprite)
            sprite->AddCast(cast);
        else
            sprite = scene->NewCentredGraphicSprite(name, cast);
    }
    return sprite;
}

}  // namespace

TScene* RegisterEggScene(TStage* stage)
{
    return AddNewScene(stage, "Egg", 30, &PrepareEggScene, &StartEgg);
}

void PrepareEggScene(TScene* scene, bool preparedBefore)
{
    TSoundMgr* sounds = scene->Stage->SoundMgr;
    for (const char* name : {"Pokea.wav", "Pokeb.wav", "Pokec.wav", "Snap.wav", "Toga.wav"})
        sounds->RegisterSound(name, false);
    if (preparedBefore) return;
    scene->SetKeyDownHandler(&ReturnKeyDown);

    NewCrewSprite(scene, "CrewInfo", "Info");
    NewCrewSprite(scene, "CrewGreen", "Green");
    scene->NewCentredGraphicSprite("EggAddress", "ZUBAddress.bmp");
    TGraphicSprite* logo = scene->NewCentredGraphicSprite("EggLogo", "Top2Logo.bmp");
    logo->Clickable = true;
    logo->ClickCallback = &ShowPizza;
    scene->NewCentredGraphicSprite("TheCrew", "TheCrew.bmp");
    scene->NewCentredGraphicSprite("Pizza", "Pizza1.bmp")->AddCast("Pizza2.bmp");

    for (const char* person : kPortraitNames) {
        char normal[64], mirrored[64];
        std::snprintf(normal, sizeof normal, "%s.bmp", person);
        std::snprintf(mirrored, sizeof mirrored, "%sRX.bmp", person);
        TButtonSprite* portrait = scene->NewCentredButtonSprite(person, normal, mirrored);
        // Silent: the voices are the info lines' own.
        portrait->SetHoverSound(nullptr, 0);
        portrait->ClickCallback = &CountGreenClick;
        portrait->EnterCallback = &ShowCrewInfo;
        portrait->LeaveCallback = &HideCrewInfo;
    }
    scene->NewCentredButtonSprite("EggReturnButton", "OtherOK1.bmp", "OtherOK2.bmp")->ClickCallback = &ReturnClicked;
}

void StartEgg(TScene* scene)
{
    for (int& clicks : crew.greenClicks) clicks = 0;
    scene->LayoutShiftAll();
    scene->FindSprite("CrewInfo")->Hide();
    scene->FindSprite("CrewGreen")->Hide();
    scene->FindSprite("Pizza")->Hide();
    crew.arrivals = 0;
    crew.currentInfo = 0;
    crew.voiceCycle = 0;
    crew.ready = false;
    crew.firstPortrait = scene->FindSpriteIndex(kPortraitNames[0]);
    for (int i = 0; i < kPortraitCount; ++i) {
        Portrait(scene, i)->Hide();
        Portrait(scene, i)->SetFrame(0);
    }
    FlyInStep(scene, Portrait(scene, 0));
}

void FlyInStep(TScene* scene, TGraphicSprite* holder)
{
    if (crew.arrivals >= kPortraitCount) {
        crew.ready = true;
        return;
    }
    TGraphicSprite* portrait = Portrait(scene, crew.arrivals);
    const TPoint home = portrait->Home;
    const TPoint offset = kFlyInOffsets[crew.arrivals];
    portrait->Show();
    portrait->StartGlide(home.X + offset.X, home.Y + offset.Y, home.X, home.Y, kGlideSteps, kGlideSlowPercent,
                         &SnapPortrait, kSnapPercent);
    crew.arrivals += 1;
    holder->SetTimer(kFlyInTimer, kFlyInGapMs, &FlyInStep);
}

void SnapPortrait(TScene* scene, TGraphicSprite* portrait)
{
    scene->Stage->SoundMgr->PlaySoundByName(scene, portrait, "Snap.wav", kSnapPriority, nullptr);
}

void ShowCrewInfo(TScene* scene, TGraphicSprite* portrait)
{
    if (!crew.ready) return;
    int i = PortraitIndex(portrait);
    TGraphicSprite* info = scene->FindSprite("CrewInfo");
    info->SetFrame(i);
    info->Show();
    crew.currentInfo = i;
    // Quick pointing plays the three voices one after another.
    TSoundMgr* sounds = scene->Stage->SoundMgr;
    if (crew.voiceCycle == 0)
        sounds->PlaySoundByName(scene, info, kVoices[0], kVoicePriority, nullptr);
    else
        sounds->QueueSoundByName(scene, info, kVoices[crew.voiceCycle], kVoicePriority, nullptr);
    crew.voiceCycle = (crew.voiceCycle + 1) % kVoiceCount;
    info->SetTimer(kVoiceTimer, kVoicePauseMs, &ResetVoices);
}

void ResetVoices(TScene*, TGraphicSprite*) { crew.voiceCycle = 0; }

void HideCrewInfo(TScene* scene, TGraphicSprite* portrait)
{
    // Leaving one portrait after entering another keeps the newer line.
    if (crew.ready && crew.currentInfo == PortraitIndex(portrait)) scene->FindSprite("CrewInfo")->Hide();
}

void CountGreenClick(TScene* scene, TGraphicSprite* portrait)
{
    if (!crew.ready) return;
    int i = PortraitIndex(portrait);
    TGraphicSprite* green = scene->FindSprite("CrewGreen");
    green->SetFrame(i);
    int before = crew.greenClicks[i]++;
    if (before < kClicksForGreen - 1)
        green->Hide();
    else
        green->Show();
    scene->Stage->SoundMgr->PlaySoundByName(scene, green, "Click.wav", kGreenClickPriority, nullptr);
}

void ShowPizza(TScene* scene, TGraphicSprite*)
{
    for (int i = 0; i < kPortraitCount; ++i) {
        TGraphicSprite* portrait = Portrait(scene, i);
        portrait->Hide();
        // The fly-in's timer lives on the first portrait, so no one else arrives.
        portrait->ClearTimers();
        portrait->StopMotion();
        portrait->SetFrame(0);
    }
    scene->FindSprite("CrewInfo")->Hide();
    scene->FindSprite("CrewGreen")->Hide();
    TGraphicSprite* pizza = scene->FindSprite("Pizza");
    pizza->StartCycle(kPizzaFrameMs, 0, 2);
    pizza->Show();
    pizza->SetTimer(kTuneTimer, kTuneDelayMs, &PlayTune);
    scene->Stage->SoundMgr->PlaySoundByName(scene, pizza, "Click.wav", kPizzaClickPriority, nullptr);
}

void PlayTune(TScene* scene, TGraphicSprite* pizza)
{
    // The tune calls itself back at its end, so it loops until the scene stops
    // and its sounds are dropped.
    scene->Stage->SoundMgr->PlaySoundByName(scene, pizza, "Toga.wav", kTunePriority, &PlayTune);
}
