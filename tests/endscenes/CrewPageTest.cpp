// The hidden crew page: the fly-in, the info lines and their voices, the
// green pictures, the pizza and leaving.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "tests/endscenes/EndScenesFixture.h"

namespace {

using Names = std::vector<std::string>;

// The fly-in order. Index i also selects homes[i] and offsets[i] below, and the CrewInfo and
// CrewGreen casts: Tove 2, Quillan 3, Orsol 0, Pell 1.
const char* const kPortraits[] = {"Orsol", "Pell", "Tove", "Quillan", "Sorrel", "Wendal"};

// Each test starts on the crew page, reached through EasterEggButton, with startTime set to when
// the scene became Egg and earlier sounds discarded.
class CrewPageTest : public EndScenesTest {
protected:
    void SetUp() override
    {
        EndScenesTest::SetUp();
        StartEndScreen(0, 1, 1);
        ClickSprite("EasterEggButton");
        // Off the return button, which lies where the egg was.
        PointAway();
        ASSERT_TRUE(RunUntil([this] { return std::string(SceneName()) == "Egg"; }, 100));
        // Every fly-in time below is measured from here.
        startTime = Now();
        NewSounds();
    }

    // Runs until every portrait has landed and the page answers.
    void Land()
    {
        // This runs to 1800 after the start, by which every portrait must be at its Home. Gaps of
        // up to 240 allow the sixth portrait to start as late as 1200. The sounds are then
        // cleared.
        Run(startTime + 1800 - Now());
        for (const char* name : kPortraits) ASSERT_EQ(Sprite(name)->Position, Sprite(name)->Home) << name;
        NewSounds();
    }

    uint32_t startTime = 0;
};

TEST_F(CrewPageTest, PortraitsFlyInTwoHundredMillisecondsApartAndSnapIntoPlace)
{
    // A glide runs from home plus offset to home: Orsol from (400, 548) to (400, 308), Pell from
    // (50, 8) to (370, 248).
    const TPoint homes[] = {{400, 308}, {370, 248}, {430, 248}, {460, 308}, {400, 368}, {340, 308}};
    const TPoint offsets[] = {{0, 240}, {-320, -240}, {320, -240}, {-320, 0}, {320, 0}, {-320, 240}};
    // First visible time per portrait, -1 until then; the loop runs in steps of 1, so each time is
    // exact to the step.
    std::vector<int64_t> shownAt(6, -1);
    Names sounds;
    while (Now() < startTime + 1800) {
        for (int i = 0; i < 6; ++i) {
            TGraphicSprite* portrait = Sprite(kPortraits[i]);
            if (portrait->Visible && shownAt[i] < 0) {
                shownAt[i] = Now() - startTime;
                EXPECT_EQ(portrait->GlideFrom, (TPoint{homes[i].X + offsets[i].X, homes[i].Y + offsets[i].Y}));
                EXPECT_EQ(portrait->GlideTo, homes[i]);
            }
        }
        for (const std::string& s : NewSounds()) sounds.push_back(s);
        Run(1);
    }
    // Orsol must appear at 0, and each later portrait 200 to 240 after the one before.
    EXPECT_EQ(shownAt[0], 0);
    for (int i = 1; i < 6; ++i) {
        EXPECT_GE(shownAt[i] - shownAt[i - 1], 200) << kPortraits[i];
        EXPECT_LE(shownAt[i] - shownAt[i - 1], 240) << kPortraits[i];
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Sprite(kPortraits[i])->Position, homes[i]) << kPortraits[i];
        EXPECT_FALSE(Sprite(kPortraits[i])->Gliding) << kPortraits[i];
    }
    // One Snap.wav per portrait, and no other sound during the fly-in.
    EXPECT_EQ(sounds, Names(6, "Snap.wav"));
}

TEST_F(CrewPageTest, PointingOrClickingDuringTheFlyInDoesNothing)
{
    // At 700 Orsol is already out, but while the fly-in runs neither pointing nor clicking shows
    // anything, and only Snap.wav may sound.
    Run(700);
    PointAt("Orsol");
    Run(40);
    ClickOn("Orsol");
    Run(40);
    EXPECT_FALSE(Sprite("CrewInfo")->Visible);
    EXPECT_FALSE(Sprite("CrewGreen")->Visible);
    for (const std::string& s : NewSounds()) EXPECT_EQ(s, "Snap.wav");
}

TEST_F(CrewPageTest, PointingShowsTheInfoLineAndLeavingHidesIt)
{
    Land();
    PointAt("Tove");
    Run(40);
    EXPECT_TRUE(Sprite("CrewInfo")->Visible);
    EXPECT_EQ(Sprite("CrewInfo")->CurrentCast, 2);
    // The pointed portrait's button also switches to cast 1.
    EXPECT_EQ(Button("Tove")->CurrentCast, 1);
    // From one portrait straight to the next keeps the newer line.
    PointAt("Quillan");
    Run(40);
    EXPECT_TRUE(Sprite("CrewInfo")->Visible);
    EXPECT_EQ(Sprite("CrewInfo")->CurrentCast, 3);
    PointAt("Orsol");
    Run(40);
    EXPECT_EQ(Sprite("CrewInfo")->CurrentCast, 0);
    PointAway();
    Run(40);
    EXPECT_FALSE(Sprite("CrewInfo")->Visible);
}

TEST_F(CrewPageTest, ThreeQuickVoicesPlayOneAfterAnotherAndASecondsPauseStartsOver)
{
    Land();
    for (const char* name : {"Orsol", "Pell", "Tove"}) {
        PointAt(name);
        Run(40);
    }
    // Three points 40 apart queue the three voices in turn; after 1000 all have played and the
    // queue is empty.
    EXPECT_EQ(SoundQueue(), (Names{"Pokea.wav", "Pokeb.wav", "Pokec.wav"}));
    Run(1000);
    EXPECT_EQ(NewSounds(), (Names{"Pokea.wav", "Pokeb.wav", "Pokec.wav"}));
    EXPECT_TRUE(SoundQueue().empty());

    // After that pause the cycle starts over at Pokea.
    PointAt("Sorrel");
    Run(40);
    EXPECT_EQ(NewSounds(), Names{"Pokea.wav"});
    // Within the second the cycle goes on.
    PointAt("Wendal");
    Run(40);
    EXPECT_EQ(SoundQueue(), (Names{"Pokea.wav", "Pokeb.wav"}));
}

TEST_F(CrewPageTest, TheTenthClickOnAPortraitShowsItsGreenPictureAndAnotherPortraitHidesIt)
{
    Land();
    // Nine clicks show nothing; the tenth shows Tove's picture and the eleventh keeps it. Pell's
    // click hides it but sets the cast to 1. Each click plays Click.wav: 9 + 1 + 1 + 1 = 12.
    for (int click = 1; click <= 9; ++click) {
        ClickOn("Tove");
        EXPECT_FALSE(Sprite("CrewGreen")->Visible) << click;
    }
    ClickOn("Tove");
    EXPECT_TRUE(Sprite("CrewGreen")->Visible);
    EXPECT_EQ(Sprite("CrewGreen")->CurrentCast, 2);  // ToveGreen.bmp
    ClickOn("Tove");
    EXPECT_TRUE(Sprite("CrewGreen")->Visible);
    ClickOn("Pell");
    EXPECT_FALSE(Sprite("CrewGreen")->Visible);
    EXPECT_EQ(Sprite("CrewGreen")->CurrentCast, 1);
    Names sounds = NewSounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Click.wav"), 12);
}

TEST_F(CrewPageTest, TheLogoDuringTheFlyInBringsThePizzaAndStopsTheArrivals)
{
    // The logo is clicked at 300, mid fly-in; every portrait hides at once and stays hidden 2000
    // later, while the pizza shows and cycles.
    Run(300);
    ClickOn("EggLogo");
    for (const char* name : kPortraits) EXPECT_FALSE(Sprite(name)->Visible) << name;
    Run(2000);
    for (const char* name : kPortraits) EXPECT_FALSE(Sprite(name)->Visible) << name;
    TGraphicSprite* pizza = Sprite("Pizza");
    EXPECT_TRUE(pizza->Visible);
    EXPECT_TRUE(pizza->Cycling);
    Names sounds = NewSounds();
    ASSERT_GE(sounds.size(), 2u);
    EXPECT_EQ(sounds[sounds.size() - 2], "Click.wav");
    EXPECT_EQ(sounds.back(), "Toga.wav");
    // The tune starts again each time it ends.
    Run(6000);
    EXPECT_EQ(NewSounds(), (Names{"Toga.wav", "Toga.wav"}));
    // The two pizza pictures take turns every 250 ms.
    int frame = pizza->CurrentCast, turns = 0;
    for (int ms = 0; ms < 1000; ++ms) {
        Run(1);
        if (pizza->CurrentCast != frame) ++turns;
        frame = pizza->CurrentCast;
    }
    EXPECT_GE(turns, 3);
    EXPECT_LE(turns, 5);
}

// A way of leaving the page: when Escape comes, and whether the pizza is dancing.
struct LeaveCase {
    const char* name;
    int atMs;       // when Escape comes, after the start
    bool pizza;     // with the pizza dancing
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class CrewPageLeaveTest : public CrewPageTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(CrewPageLeaveTest, EscapeGoesBackAndTheTuneStops)
{
    const LeaveCase& c = GetParam();
    // With the pizza the logo is clicked at once, so Escape at 400 comes while Toga.wav plays;
    // that last sound must be marked cut off.
    if (c.pizza) ClickOn("EggLogo");
    Run(c.atMs);
    Key(VK_ESCAPE);
    Run(40);
    EXPECT_STREQ(SceneName(), "Exit");
    EXPECT_FALSE(platform.waveOut.playing);
    if (c.pizza) {
        EXPECT_EQ(Sounds().back().name, "Toga.wav");
        EXPECT_TRUE(Sounds().back().cutOff);
    }
    // After leaving, 500 more must not start the tune again.
    NewSounds();
    Run(500);
    for (const std::string& s : NewSounds()) EXPECT_NE(s, "Toga.wav");
}

INSTANTIATE_TEST_SUITE_P(States, CrewPageLeaveTest,
                         ::testing::Values(LeaveCase{"FlyingIn", 100, false}, LeaveCase{"Ready", 1800, false},
                                           LeaveCase{"Pizza", 400, true}),
                         [](const auto& state) { return std::string(state.param.name); });

// The return button leaves with no run in between. The next visit starts the fly-in over: Orsol
// shows and glides, Pell is not out yet. Enter leaves as well.
TEST_F(CrewPageTest, EnterAndTheReturnButtonGoBackAndTheNextVisitFliesInAgain)
{
    Land();
    ClickOn("EggReturnButton");
    EXPECT_STREQ(SceneName(), "Exit");
    ClickOn("EasterEggButton");
    Run(40);
    ASSERT_STREQ(SceneName(), "Egg");
    EXPECT_TRUE(Sprite("Orsol")->Visible);
    EXPECT_FALSE(Sprite("Pell")->Visible);
    EXPECT_TRUE(Sprite("Orsol")->Gliding);
    Key(VK_RETURN);
    Run(40);
    EXPECT_STREQ(SceneName(), "Exit");
}

}  // namespace
