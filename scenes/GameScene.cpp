// The Game scene's construction: its sprites in drawing order with their
// pictures, groups and frame sequences, the drifting clouds, the sounds, the
// layout for a screen smaller than the stage, what a game start resets, and
// how keys and clicks on the background reach the play.
#include <cstdio>
#include <initializer_list>

#include "casts/TextCast.h"
#include "graphics/Fonts.h"
#include "scenes/Game.h"
#include "scenes/Scenes.h"
#include "stage/Layout.h"
#include "base/Random.h"
#include "base/StringHelpers.h"
#include "sound/SoundMgr.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteGroup.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

// These groups stay null until BuildGameScene makes them. PrepareGameScene builds only on the
// first prepare, so the groups made then serve every later start of the scene.
TSpriteGroup* SkyGroup = nullptr;
TSpriteGroup* WeedsGroup = nullptr;
TSpriteGroup* FrogIconGroup = nullptr;
TSpriteGroup* SpikeGroup = nullptr;
TSpriteGroup* BirdGroup = nullptr;
TSpriteGroup* FrogGroup = nullptr;
TSpriteGroup* FishGroup = nullptr;

namespace {

// Registered at every start: the scene's stop releases them.
const char* const kGameSounds[] = {
    "Boingy.wav",   "FrogCroak.wav", "FrogUh.wav",    "newsplat.wav", "splash.wav",
    "doorslam.wav", "evilmoan.wav",  "Alligator.wav", "Buzzer.wav",   "GameOvr.wav",
    "Spikes.wav",   "BirdGrab.wav",  "Woohoo.wav",    "Bubbles.wav",  "BirdDie.wav",
    "ShortBoingy.wav", "BepBeep.wav", "Twitch2.wav",  "Light.wav",
};

// How far past the stage a cloud drifts before it comes round again.
constexpr int kCloudMargin = 130;

// A run of sequence steps as the design writes them: `count` frames counted up
// from `first`, each moving the sprite by (dx, dy) and lasting `ms`, the whole
// run `times` over.
struct Run {
    int first;
    int count;
    int dx;
    int dy;
    int ms;
    // Defaults to one, so a run written without a count plays its frames once.
    int times = 1;
};

// One frame per run, the common case: frame (dx, dy) for ms.
constexpr Run Frame(int frame, int dx, int dy, int ms, int times = 1) { return Run{frame, 1, dx, dy, ms, times}; }

// Opens a new sequence on the sprite and appends each run in order. The names written beside the
// calls below (FrogSeq::Hop and so on) show that the order of calls on a sprite decides which
// steps a name plays. Capacity counts the steps the runs expand to: the catapult's runs make 1 + 6
// + 1 + 1 = 9 steps, within its 12.
void AddSequence(TGraphicSprite* sprite, int loops, int capacity, std::initializer_list<Run> runs)
{
    sprite->StartBuildSequence(loops, capacity);
    // AddSteps takes the repeat count before the frame count, the reverse of the order of Run's
    // fields.
    for (const Run& r : runs) sprite->AddSteps(r.first, r.times, r.count, r.dx, r.dy, r.ms);
}

// Each member gets its own copy of the same sequence.
void AddSequence(TSpriteGroup* group, int loops, int capacity, std::initializer_list<Run> runs)
{
    for (int i = 0; i < group->Count; ++i) AddSequence(group->Members[i], loops, capacity, runs);
}

// Appended casts take the next indexes after those already there. Frame numbers in sequences and
// in the other files count in this order.
void AddCasts(TGraphicSprite* sprite, std::initializer_list<const char*> casts)
{
    for (const char* cast : casts) sprite->AddCast(cast);
}

void AddCasts(TSpriteGroup* group, std::initializer_list<const char*> casts)
{
    for (int i = 0; i < group->Count; ++i) AddCasts(group->Members[i], casts);
}

// The first cast creates the sprite centred, so the list must not be empty. The rest follow as
// casts 1, 2 and so on.
TGraphicSprite* NewSprite(TScene* scene, const char* name, std::initializer_list<const char*> casts)
{
    TGraphicSprite* sprite = scene->NewCentredGraphicSprite(name, *casts.begin());
    for (auto cast = casts.begin() + 1; cast != casts.end(); ++cast) sprite->AddCast(*cast);
    return sprite;
}

void NewButton(TScene* scene, const char* name, const char* off, const char* on, SpriteCallback clicked)
{
    scene->NewCentredButtonSprite(name, off, on)->ClickCallback = clicked;
}

// `count` sprites showing `cast`, named from `first` with its two-digit suffix
// counted up. With a step they stand in a row from (x, y) and keep the place
// they are made at; without one they start at the stage centre.
void NewRow(TScene* scene, const char* first, int count, const char* cast, int x = 0, int y = 0, int step = 0)
{
    // The name is bumped in place after each sprite: "Sky00" becomes "Sky01", and so on up to
    // "Sky19".
    char name[kMaxSpriteName + 1];
    BoundedCopy(name, first, kMaxSpriteName);
    for (int i = 0; i < count; ++i) {
        if (step) {
            // The last sky strip, for example, stands at x = 20 + 40 × 19 = 780, y = 300.
            TGraphicSprite* sprite = scene->NewGraphicSprite(name, cast, x + step * i, y);
            sprite->KeepsPosition = true;
        } else {
            scene->NewCentredGraphicSprite(name, cast);
        }
        IncrementDigitSuffix(name);
    }
}

// A black text on the score board, which keeps its place with the board.
void NewBoardText(TScene* scene, const char* name, int left, int right)
{
    TGraphicSprite* text = scene->NewTextSprite(name, scene->FindSprite("ScoreBoard"), kMaskTransparent, left, right,
                                                9, 14);
    text->KeepsPosition = true;
    // A text sprite's current cast is its text, hence the cast to set the colour.
    static_cast<TTextCast*>(text->Current())->SetTextColor(kTextBlack);
}

void StartCloud(TScene* scene, const char* name, int interval)
{
    TGraphicSprite* cloud = scene->FindSprite(name);
    // Moves one pixel to the right each step. Cloud1 steps every 80 and Cloud2 every 120, so the
    // two drift at different speeds.
    cloud->StartMotionNoGravity(1, 0, interval, false, false);
    TRect bounds = scene->Stage->StageRect;
    // Widening the stage by the margin on every side lets a cloud leave the view completely before
    // it hits the bound.
    InflateRectOrdered(bounds, kCloudMargin);
    cloud->BoundsRect = bounds;
    cloud->BoundsCallback = &WrapCloud;
}

void BuildScenery(TScene* scene)
{
    NewRow(scene, "Sky00", 20, "SkyGradient.bmp", 20, 300, 40);
    SkyGroup = new TSpriteGroup("SkyGroup", scene, "Sky??");
    NewRow(scene, "Weeds00", 10, "Weeds.bmp", 40, 496, 80);
    WeedsGroup = new TSpriteGroup("WeedsGroup", scene, "Weeds??");
    // Lets the water and sky show round the weeds.
    for (int i = 0; i < WeedsGroup->Count; ++i) WeedsGroup->Members[i]->Current()->SetMaskMode(kMaskTransparent);

    NewSprite(scene, "Cloud1", {"Cloud2RX.bmp"});
    NewSprite(scene, "Cloud2", {"Cloud2.bmp"});
    StartCloud(scene, "Cloud1", 80);
    StartCloud(scene, "Cloud2", 120);
    NewSprite(scene, "Water", {"Water.bmp"});
}

void BuildScoreBoard(TScene* scene)
{
    NewSprite(scene, "ScoreBoard", {"ScoreBoardr3.bmp"});
    NewBoardText(scene, "RoundTextr1", 72, 59);
    NewBoardText(scene, "ScoreTextr1", 126, 6);
    NewButton(scene, "Quit", "Quit Off.bmp", "Quit On.bmp", &QuitClicked);

    // Made with no step, so the icons start at the stage centre.
    NewRow(scene, "FrogIcon00", 10, "FrogIconWait.bmp");
    FrogIconGroup = new TSpriteGroup("FrogIconGroup", scene, "FrogIcon??");
    AddCasts(FrogIconGroup, {"FrogIconMe.bmp", "FrogIconAlive.bmp", "FrogIconDead.bmp", "FrogIconBullsEye.bmp"});
    // Shows the ThisFrog frame for 1500, then alternates frames 0 and 1 at 250 each, twice. The
    // huge loop count repeats this for as long as the icon plays.
    AddSequence(FrogIconGroup, 1000000, 10, {Frame(IconFrame::ThisFrog, 0, 0, 1500), Run{0, 2, 0, 0, 250, 2}});
}

void BuildBank(TScene* scene)
{
    NewSprite(scene, "Gauge", {"Gauge.bmp"});
    NewSprite(scene, "Slider", {"Slider.bmp"});
    NewSprite(scene, "Target", {"Target.bmp"});
    NewSprite(scene, "Platform", {"Platform.bmp"});

    // Made in this order, so Spike05 is drawn first and Spike00 last.
    for (const char* name : {"Spike05", "Spike04", "Spike03", "Spike02", "Spike01", "Spike00"})
        scene->NewCentredGraphicSprite(name, "Spike1.bmp");
    SpikeGroup = new TSpriteGroup("SpikeGroup", scene, "Spike??");
    AddCasts(SpikeGroup, {"Spike2.bmp", "Spike3.bmp", "Spike4.bmp", "SpikeBlood1.bmp", "SpikeBlood2.bmp",
                          "SpikeBlood3.bmp"});
    // Extending: frames 1, 2 and 3 at 67 each, three steps filling the capacity.
    AddSequence(SpikeGroup, 1, 3, {Run{1, 3, 0, 0, 67}});
    // Counting down from 1 in eight bits ends on frame 255, which is no
    // picture: the spike stays on frame 0 for the last step.
    for (int i = 0; i < SpikeGroup->Count; ++i) {
        SpikeGroup->Members[i]->StartBuildSequence(1, 3);
        SpikeGroup->Members[i]->AddStepsBackward(1, 1, 3, 0, 0, 67);
    }

    TGraphicSprite* catapult =
        NewSprite(scene, "TheCatapult", {"Catapulta.bmp", "Catapultb.bmp", "Catapultc.bmp", "Catapultd.bmp"});
    // A quick flick to frame 1, then frames 2 and 3 three times, then frame 3 held for 800 before
    // the catapult rests on frame 0.
    AddSequence(catapult, 1, 12,
                {Frame(1, 0, 0, 15), Run{2, 2, 0, 0, 15, 3}, Frame(3, 0, 0, 800), Frame(0, 0, 0, 100)});
}

void BuildBirds(TScene* scene)
{
    NewRow(scene, "Bird00", 5, "Bird1.bmp");
    BirdGroup = new TSpriteGroup("BirdGroup", scene, "Bird??");
    // Casts 6 to 9 are the catch pictures and 16 to 19 their mirrored versions, which the two
    // sequences below play.
    AddCasts(BirdGroup, {"Bird2.bmp", "Bird3.bmp", "BirdFrog1.bmp", "BirdFrog2.bmp", "BirdFrog3.bmp",
                         "BirdCatch1.bmp", "BirdCatch2.bmp", "BirdCatch3.bmp", "BirdCatch4.bmp", "Bird1rx.bmp",
                         "Bird2rx.bmp", "Bird3rx.bmp", "BirdFrog1rx.bmp", "BirdFrog2rx.bmp", "BirdFrog3rx.bmp",
                         "BirdCatch1rx.bmp", "BirdCatch2rx.bmp", "BirdCatch3rx.bmp", "BirdCatch4rx.bmp",
                         "BirdDieLeftRX.bmp", "BirdDieLeft.bmp", "BirdFall1.bmp", "BirdFall1RX.bmp"});
    AddSequence(BirdGroup, 1, 4, {Run{6, 4, 0, 0, 90}});
    AddSequence(BirdGroup, 1, 4, {Run{16, 4, 0, 0, 90}});
}

void BuildFrogs(TScene* scene)
{
    // Made at the stage centre; LayoutGameScene and the play move them later.
    NewRow(scene, "Frog00", 10, "Frog hop (A).bmp");
    // The icons are not members: their names are longer than the pattern.
    FrogGroup = new TSpriteGroup("FrogGroup", scene, "Frog??");
    AddCasts(FrogGroup, {"Frog Hop (B).bmp", "Frog Hop (C).bmp", "Frog Spin (A).bmp", "Frog Spin (B).bmp",
                         "Frog Spin (C).bmp", "Frog Wall Left.bmp", "Frog Wall Left.bmp", "Frog Splash1.bmp",
                         "Frog Splash2.bmp", "Frog Splash3.bmp", "Frog Water L1RX.bmp", "Frog Water L2RX.bmp",
                         "Frog Water L3RX.bmp", "Frog Water L1.bmp", "Frog Water L2.bmp", "Frog Water L3.bmp",
                         "Frog Scared1.bmp", "Frog Scared2.bmp", "Frog Ripped01.bmp", "Frog Ripped02.bmp",
                         "Frog Ripped03r2.bmp", "Frog Ripped04r1.bmp"});
    // Adds "Frog Ripped05.bmp" to "Frog Ripped15.bmp" as casts 23 to 33, continuing after Ripped04
    // at cast 22.
    for (int i = 5; i <= 15; ++i) {
        char ripped[32];
        std::snprintf(ripped, sizeof ripped, "Frog Ripped%02d.bmp", i);
        AddCasts(FrogGroup, {ripped});
    }

    // Seven steps of 10 pixels each carry the frog 70 pixels right. The vertical moves (-10, -5,
    // -2, 0, 2, 5, 10) sum to zero, so it lands at the height it left.
    AddSequence(FrogGroup, 1, 10,  // FrogSeq::Hop
                {Frame(1, 10, -10, 30), Frame(1, 10, -5, 30), Frame(1, 10, -2, 30), Frame(2, 10, 0, 30),
                 Frame(2, 10, 2, 30), Frame(2, 10, 5, 30), Frame(0, 10, 10, 30)});
    // The same arc, but 280 pixels to the right and higher.
    AddSequence(FrogGroup, 1, 10,  // FrogSeq::HopOff
                {Frame(1, 40, -30, 30), Frame(1, 40, -15, 30), Frame(1, 40, -8, 30), Frame(2, 40, 0, 30),
                 Frame(2, 40, 8, 30), Frame(2, 40, 15, 30), Frame(0, 40, 30, 30)});
    // Sinks 47 pixels in total, and its sideways moves sum to zero. The edge variants below end 33
    // pixels to the left or right.
    AddSequence(FrogGroup, 1, 15,  // FrogSeq::Splash
                {Frame(8, 3, 1, 75), Frame(9, 2, 23, 75), Frame(10, 1, 26, 75), Frame(11, 0, 8, 120),
                 Frame(11, 0, 4, 200), Frame(11, -1, 0, 300), Frame(11, -1, -3, 200, 5)});
    AddSequence(FrogGroup, 1, 15,  // FrogSeq::SplashLeftEdge
                {Frame(8, 0, 1, 75), Frame(9, -1, 23, 75), Frame(10, -2, 26, 75), Frame(11, -3, 8, 120),
                 Frame(11, -3, 4, 200), Frame(11, -4, 0, 300), Frame(11, -4, -3, 200, 5)});
    AddSequence(FrogGroup, 1, 15,  // FrogSeq::SplashRightEdge
                {Frame(8, 6, 1, 75), Frame(9, 5, 23, 75), Frame(10, 4, 26, 75), Frame(11, 3, 8, 120),
                 Frame(11, 3, 4, 200), Frame(11, 2, 0, 300), Frame(11, 2, -3, 200, 5)});
    // Plays the water frames 11 to 15. Both the horizontal and vertical moves sum to zero, so the
    // frog ends where it began.
    AddSequence(FrogGroup, 1, 15,  // FrogSeq::Tread
                {Frame(14, 0, 1, 500), Frame(15, 1, 2, 500), Frame(14, -1, 0, 500), Frame(15, -1, 2, 500),
                 Frame(11, 1, 1, 500), Frame(13, 0, 3, 200), Frame(11, 0, -6, 400), Frame(13, 0, 3, 200),
                 Frame(11, 0, -6, 500)});
    AddSequence(FrogGroup, 1, 2, {Frame(17, 0, 0, 250), Frame(18, 0, 0, 3000)});  // FrogSeq::Scared
    // Frames 19 to 33, Ripped01 to Ripped15: five slow pictures, then ten fast ones, the last
    // three each sinking a pixel. The 15 steps fit the capacity of 20.
    AddSequence(FrogGroup, 1, 20,  // FrogSeq::TornApart
                {Run{19, 5, 0, 0, 350}, Run{24, 7, 0, 0, 45}, Run{31, 3, 0, 1, 45}});
}

void BuildAlligator(TScene* scene)
{
    TGraphicSprite* alligator = NewSprite(
        scene, "Alligator01",
        {"Alligator2.bmp", "Alligator1.bmp", "Alligator Bite 2RX.bmp", "Alligator Bite 3RX.bmp",
         "Alligator Bite 4bRX.bmp", "Alligator Bite 5bRX.bmp", "Alligator Bite 6bRX.bmp", "Alligator Bite 7RX.bmp",
         "Alligator Bite 2.bmp", "Alligator Bite 3.bmp", "Alligator Bite 4b.bmp", "Alligator Bite 5b.bmp",
         "Alligator Bite 6b.bmp", "Alligator Bite 7.bmp"});
    // Every move is undone within the nine steps, so the idle sway never drifts the alligator.
    AddSequence(alligator, 1, 12,  // AlligatorSeq::Idle
                {Frame(0, 0, 0, 800), Frame(0, -1, 0, 800), Frame(0, 1, 1, 800), Frame(0, 1, -1, 800),
                 Frame(0, -1, 0, 800), Frame(1, 0, -1, 400), Frame(0, 0, 1, 600), Frame(1, 0, -1, 400),
                 Frame(0, 0, 1, 100)});
    // Frames 4 to 7 are the mirrored bite pictures 4b to 7. BiteLeft plays their unmirrored twins,
    // 10 to 13.
    AddSequence(alligator, 1, 12, {Run{4, 4, 0, 0, 180}, Frame(0, 0, 0, 500)});   // AlligatorSeq::BiteRight
    AddSequence(alligator, 1, 12, {Run{10, 4, 0, 0, 180}, Frame(0, 0, 0, 500)});  // AlligatorSeq::BiteLeft

    // The eyes' seven casts run from far left (0) through centre (3) to far right (6).
    alligator->LinkedSprite =
        NewSprite(scene, "Eyes",
                  {"Ali Eyes FL.bmp", "Ali Eyes L.bmp", "Ali Eyes LC.bmp", "Ali Eyes C.bmp", "Ali Eyes RC.bmp",
                   "Ali Eyes R.bmp", "Ali Eyes FR.bmp"});
}

// The eating sequence of a fish: `first` is its first smile frame (2 facing
// right, 10 facing left), `way` the direction it lunges (1 or -1).
void AddFishEating(int first, int way)
{
    // For the right-facing fish, smile = 2 (FishSmile1), eatA = 4 (FishEatA1) and eatB = 6
    // (FishEatB1).
    const int smile = first, eatA = first + 2, eatB = first + 4;
    // It lunges with a smile, then bites, bobbing up and down twice.
    AddSequence(FishGroup, 1, 32,
                {Run{smile, 2, 4 * way, 0, 15, 3}, Run{smile, 2, 3 * way, 0, 15, 2},
                 Run{eatA, 2, 0, 6, 90}, Run{eatB, 2, 0, -6, 90}, Run{eatA, 2, 0, -6, 90}, Run{eatB, 2, 0, 6, 90},
                 Run{eatA, 2, 0, 6, 90}, Run{eatB, 2, 0, -6, 90}, Run{eatA, 2, 0, -6, 90}, Run{eatB, 2, 0, 6, 90}});
}

void BuildFish(TScene* scene)
{
    scene->NewCentredGraphicSprite("Fish01", "FishSwim1.bmp");
    scene->NewCentredGraphicSprite("Fish02", "FishSwim1.bmp");
    FishGroup = new TSpriteGroup("FishGroup", scene, "Fish??");
    // With FishSwim1 as cast 0, the mirrored swim starts at cast 8 and the mirrored smile at cast
    // 10. These are the indexes Fish.cpp uses for swimming and smiling left.
    AddCasts(FishGroup, {"FishSwim2.bmp", "FishSmile1.bmp", "FishSmile2.bmp", "FishEatA1.bmp", "FishEatA2.bmp",
                         "FishEatB1.bmp", "FishEatB2.bmp", "FishSwim1RX.bmp", "FishSwim2RX.bmp", "FishSmile1RX.bmp",
                         "FishSmile2RX.bmp", "FishEatA1RX.bmp", "FishEatA2RX.bmp", "FishEatB1RX.bmp",
                         "FishEatB2RX.bmp"});
    AddFishEating(2, 1);    // FishSeq::EatRight
    AddFishEating(10, -1);  // FishSeq::EatLeft
}

void BuildTitlePage(TScene* scene)
{
    // Cast 0 is the title picture and cast 1 the help page.
    NewSprite(scene, "TitlePage", {"TitlePager1.bmp", "HelpPage2.bmp"});
    struct Limb {
        const char *name, *still, *twitched;
    };
    for (const Limb& l : {Limb{"LeftLeg", "LegL1.bmp", "LegL2.bmp"}, Limb{"RightLeg", "LegR1.bmp", "LegR2.bmp"},
                          Limb{"LeftArm", "ArmL1.bmp", "ArmL2.bmp"}, Limb{"RightArm", "ArmR1.bmp", "ArmR2.bmp"}}) {
        TGraphicSprite* limb = NewSprite(scene, l.name, {l.still, l.twitched});
        // Flicks between the still and twitched pictures three times.
        AddSequence(limb, 1, 6, {Run{0, 2, 0, 0, 30, 3}});
    }
    // Cast 0 is the eyelid and cast 1 the pupil.
    NewSprite(scene, "LeftEye", {"LeftEyelid.bmp", "Pupil.bmp"});
    NewSprite(scene, "RightEye", {"RightEyelid.bmp", "Pupil.bmp"});
    NewButton(scene, "TitlePlay", "PlayOff.bmp", "PlayOn.bmp", &AdvanceTitlePage);
    NewButton(scene, "TitleRules", "RulesOff.bmp", "RulesOn.bmp", &TitleRulesClicked);
    NewButton(scene, "TitleQuit", "ExitOff.bmp", "ExitOn.bmp", &TitleQuitClicked);
    // OK shares Play's handler, so both turn the title page.
    NewButton(scene, "OkButton", "OK1.bmp", "OK2.bmp", &AdvanceTitlePage);
}

// Every sprite of the scene, in drawing order.
void BuildGameScene(TScene* scene)
{
    // Later sprites draw over earlier ones. The fish therefore swim over the frogs, and the title
    // page and hints cover the whole play field.
    BuildScenery(scene);
    BuildScoreBoard(scene);
    BuildBank(scene);
    BuildBirds(scene);
    BuildFrogs(scene);
    BuildAlligator(scene);
    BuildFish(scene);
    NewSprite(scene, "Santa",
              {"SantaR1.bmp", "SantaR2.bmp", "SantaR1RX.bmp", "SantaR2RX.bmp", "SantaCaneMaskR.bmp",
               "SantaCaneMaskRRX.bmp"});
    NewSprite(scene, "GotPoints", {"Got 25.bmp", "Got 100.bmp"});
    NewSprite(scene, "Sign", {"GameOverSign.bmp", "NextRoundSign.bmp"});
    BuildTitlePage(scene);
    NewSprite(scene, "Hint1a", {"Hint1a.bmp"});
    NewSprite(scene, "Hint2", {"Hint2.bmp"});
}

void Shift(TScene* scene, LayoutVariant variant, std::initializer_list<const char*> names)
{
    for (const char* name : names) scene->LayoutShiftByName(variant, name);
}

// Along the bottom edge, then against the right edge.
void ShiftBottomRight(TScene* scene, const char* name)
{
    // The BottomLeft shift pins it to the bottom, and the TopRight shift then pins it to the
    // right.
    scene->LayoutShiftByName(LayoutVariant::BottomLeft, name);
    scene->LayoutShiftByName(LayoutVariant::TopRight, name);
}

// The parts that lie on the title page.
const char* const kTitleParts[] = {"TitlePlay", "TitleRules", "TitleQuit", "OkButton", "LeftArm",
                                   "RightArm",  "LeftLeg",    "RightLeg",  "LeftEye",  "RightEye"};

}  // namespace

void PlayGameSound(TScene* scene, TGraphicSprite* sprite, const char* name, int priority)
{
    scene->Stage->SoundMgr->PlaySoundByName(scene, sprite, name, priority, nullptr);
}

TRect SpriteStageRect(TScene* scene, const char* name)
{
    TRect r;
    // The name must match a sprite; no missing case is handled here.
    scene->FindSprite(name)->GetStageRect(r);
    return r;
}

TScene* RegisterGameScene(TStage* stage) { return AddNewScene(stage, "Game", 67, &PrepareGameScene, &StartGame); }

void PrepareGameScene(TScene* scene, bool preparedBefore)
{
    // Registered again on every prepare, since each stop releases them.
    for (const char* sound : kGameSounds) scene->Stage->SoundMgr->RegisterSound(sound, false);
    scene->OnMouseDown = &GameMouseDown;
    // The sprites and key handlers are made only once. Doing it again would build a second set of
    // every sprite.
    if (preparedBefore) return;
    scene->SetKeyDownHandler(&GameKeyDown);
    scene->SetKeyUpHandler(&GameKeyUp);
    BuildGameScene(scene);
}

void StartGame(TScene* scene)
{
    // Layout comes first, so the round starts with every sprite in its final place.
    LayoutGameScene(scene);
    SliderInterval = 30;
    Score = 0;
    CheatMark = false;
    GameStamp = 1 + Random(999999);
    Round = 0;
    scene->FollowParmsOffset("ScoreBoard", "ScoreTextr1");
    scene->FollowParmsOffset("ScoreBoard", "RoundTextr1");
    // Every spike starts hidden, whatever the last game left.
    for (int i = 0; i < SpikeGroup->Count; ++i) SpikeGroup->Members[i]->SetFrame(SpikeFrame::Retracted);
    // Shown before StartRound, so the round's setup runs with the title page already up.
    ShowTitleOrPlay(scene);
    StartRound(scene);
}

void LayoutGameScene(TScene* scene)
{
    // LayoutGameScene runs at every start. After the first move the page's home is already (400,
    // 284), so the difference below is zero and the parts stay put.
    if (LayoutExcess().any) {
        // On a small screen the title page sits lower; its parts go with it.
        TGraphicSprite* page = scene->FindSprite("TitlePage");
        const TPoint oldHome = page->Home;
        page->SetHome(400, 284);
        page->ReturnHome();
        for (const char* part : kTitleParts)
            scene->FindSprite(part)->MoveBy(page->Home.X - oldHome.X, page->Home.Y - oldHome.Y);
    }
    // The groups of many sprites shift as a whole. Single sprites shift by name.
    SkyGroup->LayoutShiftLeftMiddle();
    WeedsGroup->LayoutShiftBottomCentre();
    Shift(scene, LayoutVariant::LeftMiddle, {"Cloud1", "Cloud2"});
    Shift(scene, LayoutVariant::BottomCentre, {"Water"});
    Shift(scene, LayoutVariant::TopRight, {"ScoreBoard", "RoundTextr1", "ScoreTextr1", "Quit"});
    Shift(scene, LayoutVariant::LeftMiddle, {"Gauge", "Slider"});
    ShiftBottomRight(scene, "Target");
    ShiftBottomRight(scene, "Hint2");
    Shift(scene, LayoutVariant::BottomLeft, {"Platform"});
    SpikeGroup->LayoutShiftRightMiddle();
    Shift(scene, LayoutVariant::BottomLeft, {"TheCatapult"});
    BirdGroup->LayoutShiftLeftMiddle();
    FrogGroup->LayoutShiftBottomLeft();
    // Moving the alligator carries the eyes linked to it.
    ShiftBottomRight(scene, "Alligator01");  // its linked eyes move with it
    FishGroup->LayoutShiftBottomLeft();
    ShiftBottomRight(scene, "GotPoints");
    Shift(scene, LayoutVariant::Centre, {"Sign", "TitlePage"});
    // Centred like the page, so the parts keep their place on it.
    for (const char* part : kTitleParts) scene->LayoutShiftByName(LayoutVariant::Centre, part);
    Shift(scene, LayoutVariant::LeftMiddle, {"Hint1a"});
}

// Brought back to the left bound, past the stage's left edge, at the same height, so it drifts in
// again from off the view.
void WrapCloud(TScene*, TGraphicSprite* cloud) { cloud->MoveTo(cloud->BoundsRect.Left, cloud->Position.Y); }

// Leaving the game goes to the Exit scene, the same as Escape during play.
void QuitClicked(TScene* scene, TGraphicSprite*) { scene->Stage->StartScene("Exit"); }

void GameKeyDown(TScene* scene, void*, uint16_t& key, TShiftState shift)
{
    // Ctrl+X still reaches HandleGameKey afterwards, as any other key does.
    if ((shift & ssCtrl) && key == 'X') ToggleSanta(scene);
    HandleGameKey(scene, key);
}

void HandleGameKey(TScene* scene, uint16_t key)
{
    if (TitleShowing) {
        // Every key turns the page, Escape included.
        PlayGameSound(scene, scene->FindSprite("TitlePage"), "Click.wav", 3);
        AdvanceTitlePage(scene);
        return;
    }
    HideHints(scene);
    if (SignShowing) {
        // The waiting round end sees the sign dismissed; the key does no more.
        SignShowing = false;
    } else if (key == VK_ESCAPE) {
        scene->Stage->StartScene("Exit");
    } else if (key == VK_SPACE || key == VK_RETURN) {
        // Space and Return do nothing while no throw is ready.
        if (ReadyToThrow) Throw(scene);
    }
    // Santa's control sees every key not taken by the title page, including a key that dismissed
    // the sign.
    SantaKey(scene, key);
}

void GameKeyUp(TScene*, void*, uint16_t& key, TShiftState)
{
    // Each release clears only the flag for that key.
    if (key == VK_RIGHT)
        RightHeld = false;
    else if (key == VK_LEFT)
        LeftHeld = false;
    else if (key == VK_SHIFT)
        ShiftHeld = false;
}

// A click that no button took acts like the Space key.
void GameMouseDown(TScene* scene) { HandleGameKey(scene, VK_SPACE); }
