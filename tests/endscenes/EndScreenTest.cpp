// The end screen: the score pad, the registration address, the facts, the
// sliding messages, the flashing button, the keys and the buttons.
#include <set>
#include <string>
#include <vector>

#include "casts/GraphicCast.h"
#include "platform/Platform.h"
#include "scenes/FastFacts.h"
#include "scenes/Scenes.h"
#include "base/Random.h"
#include "shell/app/Form.h"
#include "score/ScoreCheck.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"
#include "tests/endscenes/EndScenesFixture.h"
#include "tests/support/CaseNames.h"

namespace {

using EndScreenTest = EndScenesTest;

TEST_F(EndScreenTest, ScoreZeroInRoundOneShowsFiveZerosAndSendsZeroAndOne)
{
    StartEndScreen(0, 1, 4321);
    // The pad shows the score as five digits with leading zeros: 0 gives "00000", 3150 gives
    // "03150" and 100 gives "00100".
    EXPECT_TRUE(ShowsText("ScorePadTextr2", "00000"));
    std::string base;
    Pieces pieces = Register(base);
    EXPECT_EQ(base, RegistrationBase());
    ASSERT_EQ(pieces.size(), 6u);
    // Indices follow Expected's order. key2 (3) and roundkey (5) are left to the parameterised
    // address test.
    EXPECT_EQ(pieces[1], (std::pair<std::string, std::string>{"score", "0"}));
    EXPECT_EQ(pieces[2], (std::pair<std::string, std::string>{"key1", "4321"}));
    EXPECT_EQ(pieces[4], (std::pair<std::string, std::string>{"round", "1"}));
}

struct AddressCase {
    int32_t score, round, stamp;
    bool cheat;
    const char* key;  // LILYFLING_SCORE_KEY, or null for the built-in key
    const char* pad;
    Pieces pieces;
};

std::ostream& operator<<(std::ostream& os, const AddressCase& c)
{
    // The cheat and key suffixes keep apart cases that share score, round and stamp when they are
    // printed.
    return os << "score " << c.score << " round " << c.round << " stamp " << c.stamp << (c.cheat ? " cheated" : "")
              << (c.key ? " key " : "") << (c.key ? c.key : "");
}

class AddressTest : public EndScreenTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressTest, CarriesTheGameValuesAndTheirChecks)
{
    const AddressCase& c = GetParam();
    // Set before start-up, because the key is read when the form is made, as the key-error test
    // shows.
    if (c.key) sandbox.SetEnv("LILYFLING_SCORE_KEY", c.key);
    StartEndScreen(c.score, c.round, c.stamp, c.cheat);
    EXPECT_TRUE(ShowsText("ScorePadTextr2", c.pad));
    std::string base;
    // This compares all six pieces in order. In the cheated cases key2 and roundkey are expected
    // as "-1" whatever key is set, while score, key1 and round still go out.
    EXPECT_EQ(Register(base), c.pieces);
    EXPECT_EQ(base, RegistrationBase());
}

// The checks are known answers of the check's own tests: the same numbers
// a score server computes.
INSTANTIATE_TEST_SUITE_P(
    Games, AddressTest,
    ::testing::Values(
        AddressCase{12475, 3, 987654, false, nullptr, "12475", Expected("12475", "987654", "377404", "3", "825294")},
        AddressCase{0, 1, 1, false, nullptr, "00000", Expected("0", "1", "457176", "1", "401287")},
        AddressCase{12475, 3, 987654, false, "000102030405060708090A0B0C0D0E0F", "12475",
                    Expected("12475", "987654", "441566", "3", "322401")},
        AddressCase{12475, 3, 987654, true, nullptr, "12475", Expected("12475", "987654", "-1", "3", "-1")},
        AddressCase{100, 1, 999999, true, "000102030405060708090a0b0c0d0e0f", "00100",
                    Expected("100", "999999", "-1", "1", "-1")}),
    ByPrintedName());

TEST_F(EndScreenTest, EveryClickOpensThePageAgain)
{
    sandbox.SetEnv("LILYFLING_SCORE_SERVER", "https://scores.test/");
    StartEndScreen(250, 2, 777);
    std::string first, second;
    Pieces once = Register(first);
    Pieces again = Register(second);
    EXPECT_EQ(first, "https://scores.test/pages/scores/setscore.cfm");
    EXPECT_EQ(second, first);
    EXPECT_EQ(again, once);
    // Registering leaves the end screen where it is.
    EXPECT_STREQ(SceneName(), "Exit");
}

TEST_F(EndScreenTest, AKeyTheCheckCannotUseStopsStartUpWithoutShowingIt)
{
    // With no StartUp here, the screen is set before the form is made.
    platform.app.screen = ScreenInfo{1024, 768, 24};
    sandbox.SetEnv("LILYFLING_SCORE_KEY", "this-is-not-a-key");
    // The key has 17 characters, and the message reports that count against the 32 needed.
    EXPECT_FATAL(new TForm1(),
                 "The score key LILYFLING_SCORE_KEY cannot be used: the key has 17 characters; it needs 32 "
                 "hexadecimal digits");
    // 32 characters but the last is 'g', so the message counts from 1 and names character 32.
    sandbox.SetEnv("LILYFLING_SCORE_KEY", "000102030405060708090a0b0c0d0e0g");
    EXPECT_FATAL(new TForm1(),
                 "The score key LILYFLING_SCORE_KEY cannot be used: character 32 of the key is not a hexadecimal "
                 "digit");
}

TEST_F(EndScreenTest, BackFromAboutOrEggTheScoreAndTheAddressAreUnchanged)
{
    StartEndScreen(3150, 5, 24680);
    std::string base;
    Pieces before = Register(base);
    for (const char* page : {"EndZUBButton", "EasterEggButton"}) {
        ClickOn(page);
        // A further 40 ms after the click's own 40 ms lets the called page start before the scene
        // is checked.
        Run(40);
        ASSERT_STRNE(SceneName(), "Exit") << page;
        // Escape on the called page returns to the end screen.
        Key(VK_ESCAPE);
        Run(40);
        ASSERT_STREQ(SceneName(), "Exit") << page;
        EXPECT_TRUE(ShowsText("ScorePadTextr2", "03150")) << page;
        EXPECT_EQ(Register(base), before) << page;
    }
}

TEST_F(EndScreenTest, EachStartPicksAFactAndTheNextOnesFollowInTableOrder)
{
    // Each start of the end screen draws its first fact from the game's
    // generator, and nothing else on these pages draws.
    std::vector<int32_t> due;
    // Draws, from the same seed, the twelve picks the end screen should make. The reseed after
    // StartUp stops any draws during start-up from shifting them.
    SeedRandom(1234);
    for (int start = 0; start < 12; ++start) due.push_back(Random(FactCount));
    StartUp();
    SeedRandom(1234);
    GoTo("Exit");
    std::vector<int32_t> picks;
    for (int start = 0; start < 12; ++start) {
        // FactIndex already points past the fact on show, so the shown one is one back, wrapped.
        // Adding FactCount keeps the operand positive: FactIndex 0 gives FactCount - 1.
        picks.push_back((FactIndex + FactCount - 1) % FactCount);
        EXPECT_TRUE(ShowsText("FastFactText", FactTexts[picks.back()])) << start;
        // Alternates between the two pages. Enter returns from them, and each return starts the
        // end screen again, which draws a new fact.
        Call(start % 2 ? "About" : "Egg");
        Key(VK_RETURN);
        Run(40);
        ASSERT_STREQ(SceneName(), "Exit");
    }
    EXPECT_EQ(picks, due);
    // More than one distinct pick rules out a constant draw passing the order check.
    EXPECT_GT(std::set<int32_t>(picks.begin(), picks.end()).size(), 1u);

    // From the last fact the next one is the first.
    FactIndex = FactCount - 1;
    // Through the sprite's timer, ShowFact shows FactTexts[FactIndex] at once and moves FactIndex
    // on, here wrapping it to 0.
    Sprite("FastFactText")->SetTimer(0, 0, &ShowFact);
    Run(40);
    EXPECT_TRUE(ShowsText("FastFactText", FactTexts[FactCount - 1]));
    for (int next : {0, 1, 2}) {
        uint32_t shownAt = Now();
        // Facts change every 12 s. The 12100 ms limit and the 40 ms slack allow for frame steps.
        ASSERT_TRUE(RunUntil([&] { return FactIndex == next + 1; }, 12100)) << next;
        EXPECT_GE(Now() - shownAt, 12000u - 40u) << next;
        EXPECT_TRUE(ShowsText("FastFactText", FactTexts[next])) << next;
    }
}

struct LeaveKey {
    uint16_t key;
    const char* name;
};

void PrintTo(const LeaveKey& c, std::ostream* os) { *os << c.name; }

class LeaveKeyTest : public EndScreenTest, public ::testing::WithParamInterface<LeaveKey> {};

TEST_P(LeaveKeyTest, EndsTheProgramInsteadOfStartingAGame)
{
    StartEndScreen(500, 2, 42);
    Run(100);
    Key(GetParam().key);
    // The keys end the program: it terminates, closes the window and queues no scene.
    EXPECT_TRUE(platform.app.terminated);
    EXPECT_TRUE(window->closed);
    EXPECT_EQ(TheStage->PendingScene, nullptr);
}

// Each case's name comes from its printed key name, "Escape" or "Enter".
INSTANTIATE_TEST_SUITE_P(Keys, LeaveKeyTest,
                         ::testing::Values(LeaveKey{VK_ESCAPE, "Escape"}, LeaveKey{VK_RETURN, "Enter"}),
                         [](const auto& key) { return std::string(key.param.name); });

TEST_F(EndScreenTest, OtherKeysAndShiftEnterDoNothing)
{
    StartEndScreen(500, 2, 42);
    for (uint16_t key : {uint16_t(VK_SPACE), uint16_t('X'), uint16_t(37)}) Key(key);
    // Enter with Shift is not taken as Enter, so the program stays on the end screen.
    Key(VK_RETURN, ssShift);
    Run(100);
    EXPECT_FALSE(platform.app.terminated);
    EXPECT_STREQ(SceneName(), "Exit");
    EXPECT_EQ(TheStage->PendingScene, nullptr);
}

TEST_F(EndScreenTest, MessagesSlideInTenPixelsEveryThirtyMillisecondsThenRestThreeSeconds)
{
    StartEndScreen(0, 1, 1);
    TGraphicSprite* talent = Sprite("TalentMess");
    const TPoint home = talent->Home;
    TRect clip = talent->ClipRect;
    // The first message's own rectangle at home.
    const TGraphicCast* first = talent->Casts[0];
    const TRect atHome = RectPlus(first->Bounds, Rect(home.X - first->RegistrationX, home.Y - first->RegistrationY,
                                                       home.X - first->RegistrationX, home.Y - first->RegistrationY));
    // The clip rectangle is the first message's own rectangle at home, so messages show only
    // inside it.
    EXPECT_EQ(clip, atHome);
    // The start offset is (home.X + width) / 2: for example, home.X 400 and width 200 give 300.
    EXPECT_EQ(TalentOffset, (home.X + atHome.Width()) / 2);
    const int middle = (clip.Left + clip.Right) / 2;

    // The sequence starts at message 1 and wraps from 4 back to 0.
    for (int message : {1, 2, 3, 4, 0, 1}) {
        ASSERT_EQ(talent->CurrentCast, message);
        ASSERT_EQ(talent->Position.X, home.X + TalentOffset);
        // Each step moves at most 10 pixels, and only once 30 ms have passed.
        uint32_t lastMove = Now();
        int x = talent->Position.X;
        while (talent->Position.X != middle) {
            Run(1);
            // Steps without movement are skipped, so only actual moves are timed.
            if (talent->Position.X == x) continue;
            EXPECT_LE(x - talent->Position.X, 10);
            EXPECT_GT(x - talent->Position.X, 0);
            // Moves come 30 to 70 ms apart, which allows for when the frames fall.
            EXPECT_GE(Now() - lastMove, 30u);
            EXPECT_LE(Now() - lastMove, 70u);
            lastMove = Now();
            x = talent->Position.X;
        }
        ASSERT_EQ(talent->CurrentCast, message);
        // The message rests at the middle for 3 s, then changes within the next 200 ms.
        Run(2990);
        EXPECT_EQ(talent->Position.X, middle);
        EXPECT_EQ(talent->CurrentCast, message);
        ASSERT_TRUE(RunUntil([&] { return talent->CurrentCast != message; }, 200));
    }
}

TEST_F(EndScreenTest, TheRegisterButtonFlashesInBurstsOfThreeWithTheLightSound)
{
    StartEndScreen(0, 1, 1);
    // Discards the sounds from start-up, so only the flashing's sounds are collected.
    NewSounds();
    const uint32_t start = Now();
    TButtonSprite* button = Button("BigRedButton");
    std::vector<uint32_t> lit;
    int shown = button->CurrentCast;
    std::vector<std::string> sounds;
    while (Now() < start + 9000) {
        Run(1);
        if (button->CurrentCast != shown) {
            shown = button->CurrentCast;
            // Only changes to cast 1 count as lightings. Their times are measured from the
            // screen's start.
            if (shown == 1) lit.push_back(Now() - start);
            for (const std::string& s : NewSounds()) sounds.push_back(s);
        }
    }
    // Two bursts: 1500, 2100, 2700, then 2500 ms after the third went dark.
    const std::vector<uint32_t> due = {1500, 2100, 2700, 5500, 6100, 6700};
    ASSERT_GE(lit.size(), due.size());
    for (size_t i = 0; i < due.size(); ++i) {
        EXPECT_GT(lit[i], due[i]) << i;
        // Each lighting comes strictly after its due time and at most 40 ms late.
        EXPECT_LE(lit[i], due[i] + 40) << i;
    }
    // Sounds are collected on every change, dark ones included, yet one light.wav per lighting is
    // expected, so going dark plays nothing.
    EXPECT_EQ(sounds, std::vector<std::string>(lit.size(), "light.wav"));
}

TEST_F(EndScreenTest, TheEggClucksWhenThePointerComesOverIt)
{
    StartEndScreen(0, 1, 1);
    NewSounds();
    for (int visit = 0; visit < 2; ++visit) {
        PointAt("EasterEggButton");
        Run(40);
        EXPECT_EQ(Button("EasterEggButton")->CurrentCast, 1);
        // Every visit clucks once, the second as well as the first.
        EXPECT_EQ(NewSounds(), std::vector<std::string>{"Chick2.wav"}) << visit;
            PointAway();
        Run(40);
        EXPECT_EQ(Button("EasterEggButton")->CurrentCast, 0);
        // Leaving the egg unlights it silently.
        EXPECT_TRUE(NewSounds().empty());
    }
}

TEST_F(EndScreenTest, ButtonsCallThePagesAndLeave)
{
    StartEndScreen(0, 1, 1);
    ClickOn("EndZUBButton");
    Run(40);
    ASSERT_STREQ(SceneName(), "About");
    // The About page returns to the end screen's own scene object.
    EXPECT_EQ(Scene()->ReturnScene, TheStage->Scenes[TheStage->FindScene("Exit")]);
    Key(VK_ESCAPE);
    Run(40);
    ClickOn("EasterEggButton");
    Run(40);
    ASSERT_STREQ(SceneName(), "Egg");
    Key(VK_ESCAPE);
    Run(40);
    ASSERT_STREQ(SceneName(), "Exit");
    ClickOn("EndExitButton");
    Run(40);
    // The exit button ends the program the same way the leave keys do.
    EXPECT_TRUE(platform.app.terminated);
    EXPECT_TRUE(window->closed);
}

struct ScreenCase {
    int width, height;
    // For example, 640 x 480 falls short by 160 x 120, which gives (80, 60). Screens of 800 x 600
    // or more give (0, 0).
    TPoint shift;  // half the excess over 800 x 600
};

std::ostream& operator<<(std::ostream& os, const ScreenCase& c) { return os << c.width << "x" << c.height; }

class EndScreenLayoutTest : public EndScreenTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // Where a text sprite made with these insets over `panel` must stand.
    TPoint TextPlace(const char* panel, int left, int right, int top, int bottom)
    {
        TGraphicSprite* sprite = Sprite(panel);
        TRect r = sprite->Current()->Bounds;
        r.Left += left;
        r.Right -= right;
        r.Top += top;
        r.Bottom -= bottom;
        // Applies the insets to the panel's current cast, then maps the result to stage
        // coordinates. A negative inset, as in -75, grows that edge outward.
        sprite->CastToPointerRect(sprite->Current(), r);
        return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
};

TEST_P(EndScreenLayoutTest, PanelsMoveByHalfTheExcessAndTheirTextsStayOnThemAtEveryStart)
{
    const ScreenCase& c = GetParam();
    StartUp(c.width, c.height);
    GoTo("Exit");
    // Three starts, with the pages in between, show that the layout does not drift when the screen
    // is entered again.
    for (int start = 0; start < 3; ++start) {
        EXPECT_EQ(Sprite("DaScore")->Position, (TPoint{593 - c.shift.X, 355 - c.shift.Y})) << start;
        EXPECT_EQ(Sprite("FastFact")->Position, (TPoint{222 - c.shift.X, 340 - c.shift.Y})) << start;
        EXPECT_EQ(Sprite("EasterEggButton")->Position, (TPoint{690 - c.shift.X, 487 - c.shift.Y})) << start;
        EXPECT_EQ(Sprite("ScorePadTextr2")->Position, TextPlace("DaScore", 3, 3, 75, -75)) << start;
        EXPECT_EQ(Sprite("FastFactText")->Position, TextPlace("FastFact", 2, 0, 72, 10)) << start;
        Call(start % 2 ? "Egg" : "About");
        Key(VK_ESCAPE);
        Run(40);
        ASSERT_STREQ(SceneName(), "Exit");
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, EndScreenLayoutTest,
                         ::testing::Values(ScreenCase{1024, 768, {0, 0}}, ScreenCase{800, 600, {0, 0}},
                                           ScreenCase{700, 500, {50, 50}}, ScreenCase{640, 480, {80, 60}}),
                         ByPrintedName());

}  // namespace
