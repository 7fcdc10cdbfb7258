// The Game scene as it is built and laid out, and how keys and clicks reach it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "casts/GraphicCast.h"
#include "base/StringHelpers.h"
#include "shell/app/Form.h"
#include "sound/SoundMgr.h"
#include "stage/Stage.h"
#include "tests/game/GameFixture.h"

namespace {

// Adds nothing to the fixture; it only groups these tests under their own suite name.
class GameSceneTest : public GameTest {};

// ---- Construction ------------------------------------------------------------

struct SpriteCase {
    // The position in the scene's sprite array, which is also the order the sprites are drawn in.
    int index;  // in drawing order
    const char* name;
    // The number of pictures the sprite holds.
    int casts;
    bool button;
};

TEST_F(GameSceneTest, NinetyThreeSpritesInDrawingOrderWithTheirPictures)
{
    EnterGame();
    // The table samples the first and last member of each family, so a sprite added, dropped or
    // moved anywhere shifts at least one of these indexes.
    ASSERT_EQ(Scene()->SpriteCount, 93);
    const SpriteCase cases[] = {
        {0, "Sky00", 1, false},        {19, "Sky19", 1, false},       {20, "Weeds00", 1, false},
        {29, "Weeds09", 1, false},     {30, "Cloud1", 1, false},      {31, "Cloud2", 1, false},
        {32, "Water", 1, false},       {33, "ScoreBoard", 1, false},  {34, "RoundTextr1", 1, false},
        {35, "ScoreTextr1", 1, false}, {36, "Quit", 2, true},         {37, "FrogIcon00", 5, false},
        {46, "FrogIcon09", 5, false},  {47, "Gauge", 1, false},       {48, "Slider", 1, false},
        {49, "Target", 1, false},      {50, "Platform", 1, false},    {51, "Spike05", 7, false},
        {56, "Spike00", 7, false},     {57, "TheCatapult", 4, false}, {58, "Bird00", 24, false},
        {62, "Bird04", 24, false},     {63, "Frog00", 34, false},     {72, "Frog09", 34, false},
        {73, "Alligator01", 14, false}, {74, "Eyes", 7, false},       {75, "Fish01", 16, false},
        {76, "Fish02", 16, false},     {77, "Santa", 6, false},       {78, "GotPoints", 2, false},
        {79, "Sign", 2, false},        {80, "TitlePage", 2, false},   {81, "LeftLeg", 2, false},
        {82, "RightLeg", 2, false},    {83, "LeftArm", 2, false},     {84, "RightArm", 2, false},
        {85, "LeftEye", 2, false},     {86, "RightEye", 2, false},    {87, "TitlePlay", 2, true},
        {88, "TitleRules", 2, true},   {89, "TitleQuit", 2, true},    {90, "OkButton", 2, true},
        {91, "Hint1a", 1, false},      {92, "Hint2", 1, false},
    };
    for (const SpriteCase& c : cases) {
        const TGraphicSprite* s = Scene()->Sprites[c.index];
        EXPECT_STREQ(s->Name, c.name) << "at " << c.index;
        EXPECT_EQ(s->CastCount, c.casts) << c.name;
        // Only the five listed with true have the button kind; the others must not.
        EXPECT_EQ(s->Kind == kButtonSprite, c.button) << c.name;
    }
    // The rules' button is found under either spelling.
    EXPECT_EQ(Scene()->FindSprite("OKButton"), Sprite("OkButton"));
}

struct CastCase {
    const char* sprite;
    int index;
    const char* cast;
};

// The play picks pictures by index, so a cast out of place shows the wrong picture. Names are
// compared without regard to case by SameName.
TEST_F(GameSceneTest, PicturesSitAtTheIndexesThePlayUses)
{
    EnterGame();
    const CastCase cases[] = {
        {"FrogIcon03", 1, "FrogIconMe.bmp"},      {"FrogIcon03", 4, "FrogIconBullsEye.bmp"},
        {"Spike02", 0, "Spike1.bmp"},             {"Spike02", 3, "Spike4.bmp"},
        {"Spike02", 4, "SpikeBlood1.bmp"},        {"Spike02", 6, "SpikeBlood3.bmp"},
        {"TheCatapult", 3, "Catapultd.bmp"},      {"Bird02", 6, "BirdCatch1.bmp"},
        {"Bird02", 10, "Bird1rx.bmp"},            {"Bird02", 20, "BirdDieLeftRX.bmp"},
        {"Bird02", 23, "BirdFall1RX.bmp"},        {"Frog05", 0, "Frog hop (A).bmp"},
        {"Frog05", 5, "Frog Spin (C).bmp"},       {"Frog05", 6, "Frog Wall Left.bmp"},
        {"Frog05", 7, "Frog Wall Left.bmp"},      {"Frog05", 11, "Frog Water L1RX.bmp"},
        {"Frog05", 18, "Frog Scared2.bmp"},       {"Frog05", 21, "Frog Ripped03r2.bmp"},
        {"Frog05", 23, "Frog Ripped05.bmp"},      {"Frog05", 33, "Frog Ripped15.bmp"},
        {"Alligator01", 3, "Alligator Bite 3RX.bmp"}, {"Alligator01", 9, "Alligator Bite 3.bmp"},
        {"Eyes", 3, "Ali Eyes C.bmp"},            {"Eyes", 6, "Ali Eyes FR.bmp"},
        {"Fish02", 2, "FishSmile1.bmp"},          {"Fish02", 8, "FishSwim1RX.bmp"},
        {"Fish02", 15, "FishEatB2RX.bmp"},        {"Santa", 2, "SantaR1RX.bmp"},
        {"Santa", 5, "SantaCaneMaskRRX.bmp"},     {"GotPoints", 1, "Got 100.bmp"},
        {"Sign", 1, "NextRoundSign.bmp"},         {"TitlePage", 1, "HelpPage2.bmp"},
        {"RightEye", 0, "RightEyelid.bmp"},       {"RightEye", 1, "Pupil.bmp"},
        {"TitleQuit", 0, "ExitOff.bmp"},          {"OkButton", 1, "OK2.bmp"},
    };
    for (const CastCase& c : cases) {
        const TGraphicSprite* s = Sprite(c.sprite);
        // This is ASSERT rather than EXPECT because reading Casts past CastCount would go out of
        // bounds.
        ASSERT_LT(c.index, s->CastCount) << c.sprite;
        EXPECT_TRUE(SameName(s->Casts[c.index]->Name, c.cast))
            << c.sprite << " cast " << c.index << " is " << s->Casts[c.index]->Name << ", not " << c.cast;
    }
}

struct GroupCase {
    TSpriteGroup** group;
    const char* name;
    int count;
    const char* first;
    const char* last;
};

// Each group must exist, have its name and size, begin and end with the given sprites, and keep
// its members in rising SceneIndex order. The spikes' group runs from Spike05 down to Spike00,
// since Spike05 sits earlier in the scene.
TEST_F(GameSceneTest, SevenGroupsHoldTheirFamiliesInSceneOrder)
{
    EnterGame();
    const GroupCase cases[] = {
        {&SkyGroup, "SkyGroup", 20, "Sky00", "Sky19"},
        {&WeedsGroup, "WeedsGroup", 10, "Weeds00", "Weeds09"},
        {&FrogIconGroup, "FrogIconGroup", 10, "FrogIcon00", "FrogIcon09"},
        {&SpikeGroup, "SpikeGroup", 6, "Spike05", "Spike00"},
        {&BirdGroup, "BirdGroup", 5, "Bird00", "Bird04"},
        {&FrogGroup, "FrogGroup", 10, "Frog00", "Frog09"},
        {&FishGroup, "FishGroup", 2, "Fish01", "Fish02"},
    };
    for (const GroupCase& c : cases) {
        const TSpriteGroup* g = *c.group;
        ASSERT_NE(g, nullptr) << c.name;
        EXPECT_STREQ(g->Name, c.name);
        ASSERT_EQ(g->Count, c.count) << c.name;
        EXPECT_STREQ(g->Members[0]->Name, c.first) << c.name;
        EXPECT_STREQ(g->Members[c.count - 1]->Name, c.last) << c.name;
        // Starts at 1 because each member is compared with the one before it.
        for (int i = 1; i < g->Count; ++i)
            EXPECT_GT(g->Members[i]->SceneIndex, g->Members[i - 1]->SceneIndex) << c.name << " member " << i;
    }
}

TEST_F(GameSceneTest, TheFrogGroupHoldsTheTenFrogsAndNotTheIcons)
{
    EnterGame();
    ASSERT_EQ(FrogGroup->Count, 10);
    for (int i = 0; i < FrogGroup->Count; ++i) {
        const std::string name = "Frog0" + std::to_string(i);
        EXPECT_EQ(FrogGroup->Members[i]->Name, name);
        // The member must be the very sprite the scene holds under that name, not just one with
        // the same name.
        EXPECT_EQ(FrogGroup->Members[i], Sprite(name.c_str()));
    }
}

// What a sequence does in all: its steps, how far it moves the sprite and
// how long it lasts.
struct SequenceCase {
    const char* sprite;
    int sequence;
    int loops;
    int steps;
    int dx, dy;
    int ms;
};

// Summing every step's dx, dy and duration gives each sequence's net move and total time. For
// example, the seven steps of Frog04's sequence 0 add up to 70 pixels right, 0 down and 210 ms.
TEST_F(GameSceneTest, FrameSequencesMoveAndLastAsDesigned)
{
    EnterGame();
    const SequenceCase cases[] = {
        {"FrogIcon07", 0, 1000000, 5, 0, 0, 2500},
        {"Spike03", 0, 1, 3, 0, 0, 201},
        {"Spike03", 1, 1, 3, 0, 0, 201},
        // The arm swings for 105 ms, holds for 800 and returns.
        {"TheCatapult", 0, 1, 9, 0, 0, 1005},
        {"Bird03", 0, 1, 4, 0, 0, 360},
        {"Bird03", 1, 1, 4, 0, 0, 360},
        // Onto the catapult: 70 pixels to the right in 210 ms, no net height change.
        {"Frog04", 0, 1, 7, 70, 0, 210},
        // Off the target: 280 pixels in 210 ms.
        {"Frog04", 1, 1, 7, 280, 0, 210},
        {"Frog04", 2, 1, 11, 0, 47, 1845},
        {"Frog04", 3, 1, 11, -33, 47, 1845},
        {"Frog04", 4, 1, 11, 33, 47, 1845},
        // Treading water ends where it began, so it can repeat.
        {"Frog04", 5, 1, 9, 0, 0, 3800},
        {"Frog04", 6, 1, 2, 0, 0, 3250},
        // Torn apart in 2200 ms.
        {"Frog04", 7, 1, 15, 0, 3, 2200},
        // The idle bob ends where it began: 5500 ms.
        {"Alligator01", 0, 1, 9, 0, 0, 5500},
        {"Alligator01", 1, 1, 5, 0, 0, 1220},
        {"Alligator01", 2, 1, 5, 0, 0, 1220},
        {"Fish01", 0, 1, 26, 36, 0, 1590},
        {"Fish02", 1, 1, 26, -36, 0, 1590},
        {"RightArm", 0, 1, 6, 0, 0, 180},
    };
    for (const SequenceCase& c : cases) {
        const TGraphicSprite* s = Sprite(c.sprite);
        // This is ASSERT rather than EXPECT because indexing past SequenceCount would go out of
        // bounds.
        ASSERT_LT(c.sequence, s->SequenceCount) << c.sprite;
        const SpriteSequence* q = s->Sequences[c.sequence];
        EXPECT_EQ(q->Loops, c.loops) << c.sprite << " " << c.sequence;
        EXPECT_EQ(q->StepCount, c.steps) << c.sprite << " " << c.sequence;
        // The step array must have room for at least StepCount steps.
        EXPECT_GE(q->Capacity, q->StepCount) << c.sprite << " " << c.sequence;
        int dx = 0, dy = 0, ms = 0;
        for (int i = 0; i < q->StepCount; ++i) {
            dx += q->Steps[i].dx;
            dy += q->Steps[i].dy;
            ms += q->Steps[i].duration;
            // Every step's frame must either index one of the sprite's casts or be 255, the frame
            // that is no picture.
            EXPECT_TRUE(q->Steps[i].frame < s->CastCount || q->Steps[i].frame == 255) << c.sprite << " step " << i;
        }
        EXPECT_EQ(dx, c.dx) << c.sprite << " " << c.sequence;
        EXPECT_EQ(dy, c.dy) << c.sprite << " " << c.sequence;
        EXPECT_EQ(ms, c.ms) << c.sprite << " " << c.sequence;
    }
    // The spikes come out 1, 2, 3 and go in 1, 0 and a frame that is no picture.
    const SpriteSequence* out = Sprite("Spike00")->Sequences[SpikeSeq::Extend];
    const SpriteSequence* in = Sprite("Spike00")->Sequences[SpikeSeq::Retract];
    // The vectors are wrapped in extra parentheses so their braces are not read as extra macro
    // arguments.
    EXPECT_EQ((std::vector<int>{out->Steps[0].frame, out->Steps[1].frame, out->Steps[2].frame}),
              (std::vector<int>{1, 2, 3}));
    EXPECT_EQ((std::vector<int>{in->Steps[0].frame, in->Steps[1].frame, in->Steps[2].frame}),
              (std::vector<int>{1, 0, 255}));
}

// The nineteen sounds the Game scene registers for itself. Click.wav is not among them and is
// checked on its own.
const char* const kSceneSounds[] = {
    "Boingy.wav",  "FrogCroak.wav", "FrogUh.wav",  "newsplat.wav", "splash.wav",      "doorslam.wav", "evilmoan.wav",
    "Alligator.wav", "Buzzer.wav",  "GameOvr.wav", "Spikes.wav",   "BirdGrab.wav",    "Woohoo.wav",   "Bubbles.wav",
    "BirdDie.wav", "ShortBoingy.wav", "BepBeep.wav", "Twitch2.wav", "Light.wav",
};

// Looks a sound up by name in the stage's sound table; when `keep` is given, it also reports that
// slot's keep flag. It needs a stage with a sound manager.
bool Registered(const char* name, bool* keep = nullptr)
{
    const TSoundMgr* soundMgr = TheStage->SoundMgr;
    for (int i = 0; i < soundMgr->SoundCount; ++i) {
        const SoundSlot& slot = soundMgr->Sounds[i];
        if (slot.Sound && SameName(slot.Sound->Name, name)) {
            if (keep) *keep = slot.Keep;
            return true;
        }
    }
    return false;
}

TEST_F(GameSceneTest, NineteenSoundsAreRegisteredAtEveryStartAndReleasedAtItsEnd)
{
    EnterGame();
    // Two passes: the first checks the start made by EnterGame, the second the start made by the
    // RestartGame at the end of the first pass.
    for (int start = 0; start < 2; ++start) {
        for (const char* name : kSceneSounds) {
            // Starts at the opposite of the expected value, so a lookup that never sets it fails
            // the check below.
            bool keep = true;
            EXPECT_TRUE(Registered(name, &keep)) << name << " at start " << start;
            EXPECT_FALSE(keep) << name;
        }
        bool keep = false;
        // Click.wav carries the keep flag, unlike the scene's own sounds.
        EXPECT_TRUE(Registered("Click.wav", &keep));
        EXPECT_TRUE(keep);
        // Leaving the scene frees them; the next start registers them again.
        GoTo("About");
        for (const char* name : kSceneSounds) EXPECT_FALSE(Registered(name)) << name << " after the scene stopped";
        RestartGame();
    }
}

// ---- Clouds --------------------------------------------------------------------

struct CloudCase {
    const char* name;
    int interval;  // ms per pixel
};

// Makes gtest print the cloud's name when a case fails.
void PrintTo(const CloudCase& c, std::ostream* os) { *os << c.name; }

class CloudTest : public GameTest, public ::testing::WithParamInterface<CloudCase> {};

TEST_P(CloudTest, DriftsRightAndComesRound130PixelsBeforeTheLeftEdge)
{
    const CloudCase c = GetParam();
    EnterGame();
    TGraphicSprite* cloud = Sprite(c.name);
    const int y = cloud->Position.Y;
    const int startX = cloud->Position.X;
    // Ten pixels at `interval` ms each, plus 20 ms of slack. Cloud1 has 820 ms at 80 ms per pixel,
    // which allows 10 or 11 pixels depending on where the first step falls.
    Run(c.interval * 10 + 20);
    EXPECT_GE(cloud->Position.X - startX, 10);
    EXPECT_LE(cloud->Position.X - startX, 11);
    EXPECT_EQ(cloud->Position.Y, y);

    // Put it just short of the far side of its round: 130 pixels past the edge.
    cloud->MoveTo(800 + 130 - 3, y);
    int widest = cloud->Position.X;
    // Records the largest x seen while waiting for the wrap, which must come within five pixels'
    // time plus 30 ms, for example 430 ms for Cloud1.
    ASSERT_TRUE(RunUntil(
        [&] {
            widest = std::max(widest, cloud->Position.X);
            return cloud->Position.X < 0;
        },
        c.interval * 5 + 30));
    // The step that brings it onto its bounds' last column puts it round at once.
    EXPECT_EQ(widest, 800 + 130 - 2);
    EXPECT_EQ(cloud->Position, (TPoint{-130, y}));
    // About four pixels' time after the wrap; since the wrap fell at an unknown phase, 3 to 5
    // pixels are accepted.
    Run(c.interval * 4 + 20);
    EXPECT_GE(cloud->Position.X, -130 + 3);
    EXPECT_LE(cloud->Position.X, -130 + 5);
    EXPECT_EQ(cloud->Position.Y, y);
}

// Cloud1 moves one pixel every 80 ms and Cloud2 every 120 ms; the test name is the cloud's name.
INSTANTIATE_TEST_SUITE_P(Clouds, CloudTest, ::testing::Values(CloudCase{"Cloud1", 80}, CloudCase{"Cloud2", 120}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Layout on a small screen ----------------------------------------------

struct Screen {
    int width, height;
    int excessWidth, excessHeight;
};

// Makes gtest print the screen size when a case fails.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class LayoutTest : public GameTest, public ::testing::WithParamInterface<Screen> {};

// Each sprite's Home is compared with its recorded place less the excess on the edges it clings
// to. On a 640x480 screen the excess is 160 by 120, so a sprite recorded at (700, 500) must end up
// at (540, 380).
TEST_P(LayoutTest, SpritesAgainstTheRightAndBottomEdgesMoveByTheWholeExcess)
{
    const Screen s = GetParam();
    EnterGame(s.width, s.height);
    const TPoint excess{s.excessWidth, s.excessHeight};
    for (const char* name : {"Target", "Hint2", "Alligator01", "GotPoints"}) {
        const TPoint r = RecordedPlace(name);
        EXPECT_EQ(Sprite(name)->Home, (TPoint{r.X - excess.X, r.Y - excess.Y})) << name;
    }
    // The alligator's eyes go with it.
    const TPoint eyes = RecordedPlace("Eyes");
    // For Eyes it is Position that is checked, since the eyes follow the alligator.
    EXPECT_EQ(Sprite("Eyes")->Position, (TPoint{eyes.X - excess.X, eyes.Y - excess.Y}));
    // The catapult and the frogs stay at the left, on the bottom.
    for (const char* name : {"TheCatapult", "Frog00", "Platform"}) {
        const TPoint r = RecordedPlace(name);
        // These keep their recorded x and move only up.
        EXPECT_EQ(Sprite(name)->Home, (TPoint{r.X, r.Y - excess.Y})) << name;
    }
    // The score board keeps to the top right corner.
    const TPoint board = RecordedPlace("ScoreBoard");
    // The board moves left only, keeping its recorded y.
    EXPECT_EQ(Sprite("ScoreBoard")->Home, (TPoint{board.X - excess.X, board.Y}));
}

TEST_P(LayoutTest, TheBoardsTextsTakeTheirShiftOncePerRun)
{
    const Screen s = GetParam();
    EnterGame(s.width, s.height);
    // The positions taken here, after the first start, are what each restart must reproduce:
    // moving the texts again would push them off the board.
    const TRect board = StageRectOf("ScoreBoard");
    const TPoint round = Sprite("RoundTextr1")->Position;
    const TPoint score = Sprite("ScoreTextr1")->Position;
    for (const char* name : {"RoundTextr1", "ScoreTextr1"}) {
        const TRect text = StageRectOf(name);
        EXPECT_TRUE(text.Left >= board.Left && text.Right <= board.Right && text.Top >= board.Top &&
                    text.Bottom <= board.Bottom)
            << name << " is not on the board";
    }
    for (int start = 0; start < 2; ++start) {
        RestartGame();
        EXPECT_EQ(Sprite("RoundTextr1")->Position, round) << "after restart " << start;
        EXPECT_EQ(Sprite("ScoreTextr1")->Position, score) << "after restart " << start;
        // The board's y stays 30 whatever the excess.
        EXPECT_EQ(Sprite("ScoreBoard")->Home, (TPoint{RecordedPlace("ScoreBoard").X - s.excessWidth, 30}));
    }
}

TEST_P(LayoutTest, TheTitlePagesPartsKeepTheirPlacesOnThePage)
{
    const Screen s = GetParam();
    EnterGame(s.width, s.height);
    const TPoint page = Sprite("TitlePage")->Home;
    const bool excess = s.excessWidth > 0 || s.excessHeight > 0;
    // On a small screen the page sits lower before it is centred.
    const TPoint expected = excess ? TPoint{400 - s.excessWidth / 2, 284 - s.excessHeight / 2} : RecordedPlace("TitlePage");
    EXPECT_EQ(page, expected);
    const TPoint recordedPage = RecordedPlace("TitlePage");
    for (const char* part : {"TitlePlay", "TitleRules", "TitleQuit", "OkButton", "LeftArm", "RightArm", "LeftLeg",
                             "RightLeg", "LeftEye", "RightEye"}) {
        const TPoint r = RecordedPlace(part);
        const TPoint home = Sprite(part)->Home;
        // Each part keeps the same offset from the page that the records give, so the title page
        // moves as one piece.
        EXPECT_EQ((TPoint{home.X - page.X, home.Y - page.Y}), (TPoint{r.X - recordedPage.X, r.Y - recordedPage.Y}))
            << part;
    }
    for (const char* button : {"TitlePlay", "TitleRules", "TitleQuit"}) {
        const TRect r = StageRectOf(button);
        // The window shows 800 - ew by 600 - eh of the stage, for example 640 by 480 on the
        // smallest screen.
        EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= 800 - s.excessWidth && r.Bottom <= 600 - s.excessHeight)
            << button << " is not wholly inside the window";
    }
}

// The excess is 800 and 600 less the screen size; 1024x768 is larger, so it gets none.
INSTANTIATE_TEST_SUITE_P(Screens, LayoutTest,
                         ::testing::Values(Screen{700, 500, 100, 100}, Screen{640, 480, 160, 120},
                                           Screen{1024, 768, 0, 0}),
                         [](const auto& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

// On exactly 800x600 there is no excess, so Home must equal the record. Sprites that keep their
// own position are skipped, and so are Frog01 to Frog09 (the 'I' test lets FrogIcon sprites
// through).
TEST_F(GameSceneTest, WithoutAnExcessEverySpriteStaysWhereItWasMadeOrRecorded)
{
    EnterGame(800, 600);
    for (int i = 0; i < Scene()->SpriteCount; ++i) {
        const TGraphicSprite* s = Scene()->Sprites[i];
        if (s->KeepsPosition) continue;
        // Each round puts every frog where Frog00 waits.
        if (std::strncmp(s->Name, "Frog", 4) == 0 && std::strcmp(s->Name, "Frog00") != 0 && s->Name[4] != 'I')
            continue;
        EXPECT_EQ(s->Home, RecordedPlace(s->Name)) << s->Name;
    }
    // Sky sprites sit 40 pixels apart starting at x 20, so Sky19 is at 780; weeds sit 80 apart
    // starting at 40, so Weeds09 is at 760.
    EXPECT_EQ(Sprite("Sky00")->Home, (TPoint{20, 300}));
    EXPECT_EQ(Sprite("Sky19")->Home, (TPoint{20 + 40 * 19, 300}));
    EXPECT_EQ(Sprite("Weeds09")->Home, (TPoint{40 + 80 * 9, 496}));
}

// ---- Keys and clicks during play ---------------------------------------------

class PlayKeysTest : public GameTest {
protected:
    // Past the title page: play has begun.
    void EnterPlay(int screenWidth = 1024, int screenHeight = 768)
    {
        // Space turns the title page, and 20 ms of steps let the scene take the key before
        // TitleShowing is checked.
        EnterGame(screenWidth, screenHeight);
        Key(VK_SPACE);
        Run(20);
        ASSERT_FALSE(TitleShowing);
    }
};

TEST_F(PlayKeysTest, EscapeLeavesForTheEndScreen)
{
    EnterPlay();
    // Checked first, so the Escape below is what makes the request.
    EXPECT_FALSE(SceneRequested("Exit"));
    Key(VK_ESCAPE);
    EXPECT_TRUE(SceneRequested("Exit"));
}

TEST_F(PlayKeysTest, TheQuitButtonLeavesForTheEndScreen)
{
    EnterPlay();
    // The mark leaves out sounds played before the click, so the first name after it must be
    // Click.wav.
    const size_t mark = SoundMark();
    ClickSprite("Quit");
    Run(20);
    EXPECT_TRUE(SceneRequested("Exit"));
    EXPECT_EQ(SoundNamesSince(mark).at(0), "Click.wav");
}

// While the round-end sign waits, a key or a background click only takes it away.
struct DismissCase {
    const char* label;
    uint16_t key;  // 0: a click on the background
};

void PrintTo(const DismissCase& c, std::ostream* os) { *os << c.label; }

class SignDismissTest : public PlayKeysTest, public ::testing::WithParamInterface<DismissCase> {};

TEST_P(SignDismissTest, OnlyDismissesTheSign)
{
    EnterPlay();
    // The sign is set up directly rather than by playing to the end of a round.
    SignShowing = true;
    if (GetParam().key)
        Key(GetParam().key);
    else
        Click(400, 150);
    // The 20 steps give the scene frames in which to take the key or click.
    Run(20);
    EXPECT_FALSE(SignShowing);
    EXPECT_FALSE(SceneRequested("Exit"));
    EXPECT_STREQ(SceneName(), "Game");
    // The next Escape leaves.
    Key(VK_ESCAPE);
    EXPECT_TRUE(SceneRequested("Exit"));
}

// Keys stands for any key, with 'A' as an ordinary one; key 0 means a click.
INSTANTIATE_TEST_SUITE_P(Keys, SignDismissTest,
                         ::testing::Values(DismissCase{"Escape", VK_ESCAPE}, DismissCase{"Space", VK_SPACE},
                                           DismissCase{"Enter", VK_RETURN}, DismissCase{"A", 'A'},
                                           DismissCase{"Click", 0}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(PlayKeysTest, ReleasingTheFiguresKeysClearsTheirHeldFlags)
{
    EnterPlay();
    struct {
        uint16_t key;
        bool* held;
    } cases[] = {{VK_RIGHT, &RightHeld}, {VK_LEFT, &LeftHeld}, {VK_SHIFT, &ShiftHeld}};
    for (auto& c : cases) {
        // All three flags are set before each release, so the sum below shows whether exactly one
        // was cleared.
        RightHeld = LeftHeld = ShiftHeld = true;
        KeyUp(c.key);
        EXPECT_FALSE(*c.held) << c.key;
        // Each true counts as 1 when added, so 2 means only the released key's flag went false.
        EXPECT_EQ(RightHeld + LeftHeld + ShiftHeld, 2) << "releasing " << c.key << " cleared another flag";
    }
    RightHeld = LeftHeld = ShiftHeld = true;
    // A key that is not one of the figure's keys must leave all three flags set.
    KeyUp('A');
    EXPECT_TRUE(RightHeld && LeftHeld && ShiftHeld);
}

TEST_F(PlayKeysTest, AGameStartResetsTheGameValues)
{
    EnterPlay();
    // The values are changed by hand so the restart has something to reset.
    Score = 125;
    CheatMark = true;
    SliderInterval = 21;
    const int32_t firstStamp = GameStamp;
    RestartGame();
    EXPECT_EQ(Score, 0);
    EXPECT_FALSE(CheatMark);
    EXPECT_EQ(SliderInterval, 30);
    // The stamp lies between 1 and 999999 and differs between two starts of the same run, even
    // though the seed is the same.
    EXPECT_GE(GameStamp, 1);
    EXPECT_LE(GameStamp, 999999);
    EXPECT_GE(firstStamp, 1);
    EXPECT_NE(GameStamp, firstStamp);
    // Every spike begins the new game in its retracted frame.
    for (int i = 0; i < SpikeGroup->Count; ++i) EXPECT_EQ(SpikeGroup->Members[i]->CurrentCast, SpikeFrame::Retracted);
}

}  // namespace
