// The title page at the first game of a run, the rules page, the eyes that
// blink and follow the pointer, the twitching limbs, and the two hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/app/Form.h"
#include "stage/Stage.h"
#include "tests/game/GameFixture.h"
#include "tests/support/CaseNames.h"

namespace {

// Names of the three title buttons; ExpectTitleUp requires each to show and ExpectRulesUp requires
// each to be hidden.
const char* const kTitleButtons[] = {"TitlePlay", "TitleRules", "TitleQuit"};
// The four limbs, in the order the twitch test uses to index its firstTwitch vector.
const char* const kLimbs[] = {"LeftArm", "RightArm", "LeftLeg", "RightLeg"};
// The two eyes; on the title page each must be on its Pupil frame, which is how the tests tell an
// open eye from a blinking one.
const char* const kEyes[] = {"LeftEye", "RightEye"};

// Adds checks for the three states the title page can be in (title up, rules up, both gone) and a
// timing helper on top of GameTest.
class TitlePageTest : public GameTest {
protected:
    // Everything of both pages is hidden and the page no longer takes keys.
    void ExpectPagesGone()
    {
        EXPECT_FALSE(TitleShowing);
        // Covers the page sprite, its buttons, the rules page's OkButton, the limbs and the eyes;
        // streaming the name makes a failure say which sprite still shows.
        for (const char* name : {"TitlePage", "TitlePlay", "TitleRules", "TitleQuit", "OkButton", "LeftArm",
                                 "RightArm", "LeftLeg", "RightLeg", "LeftEye", "RightEye"})
            EXPECT_FALSE(Shows(name)) << name;
    }

    // The title page is up: the page sprite on its Title frame, all buttons, limbs and open eyes
    // shown, and the rules page's OkButton hidden.
    void ExpectTitleUp()
    {
        EXPECT_TRUE(TitleShowing);
        EXPECT_TRUE(Shows("TitlePage"));
        // One sprite serves both pages and switches cast frame between Title and Rules, so it
        // shows in both states.
        EXPECT_EQ(Sprite("TitlePage")->CurrentCast, TitleFrame::Title);
        for (const char* name : kTitleButtons) EXPECT_TRUE(Shows(name)) << name;
        for (const char* name : kLimbs) EXPECT_TRUE(Shows(name)) << name;
        for (const char* name : kEyes) {
            EXPECT_TRUE(Shows(name)) << name;
            // Calling this while a blink shows the Lid frame would fail, so callers use it only
            // right after a page change.
            EXPECT_EQ(Sprite(name)->CurrentCast, EyeFrame::Pupil) << name << " should be open";
        }
        EXPECT_FALSE(Shows("OkButton"));
    }

    // The rules page is up: the same page sprite on its Rules frame with only OkButton among the
    // controls, and the limbs and eyes hidden.
    void ExpectRulesUp()
    {
        EXPECT_TRUE(TitleShowing);
        EXPECT_TRUE(Shows("TitlePage"));
        EXPECT_EQ(Sprite("TitlePage")->CurrentCast, TitleFrame::Rules);
        EXPECT_TRUE(Shows("OkButton"));
        for (const char* name : kTitleButtons) EXPECT_FALSE(Shows(name)) << name;
        for (const char* name : kLimbs) EXPECT_FALSE(Shows(name)) << name;
        for (const char* name : kEyes) EXPECT_FALSE(Shows(name)) << name;
    }

    // A button click is taken in the scene's next frame; its click sound
    // (37 ms, at a priority no key's click can cut) has ended 60 ms later.
    void ClickButton(const char* name)
    {
        ClickSprite(name);
        Run(60);
    }

    // How long from now until done() holds, stepping; -1 when not within the limit.
    int MsUntil(const std::function<bool()>& done, uint32_t limitMs)
    {
        // Reads the clock before stepping so the result is elapsed virtual time; for example,
        // called at 1000 ms with done() first true at 1180 ms, it returns 180.
        const uint32_t from = Now();
        // -1 marks a timeout, so a lower-bound check on the result also catches a condition that
        // never held.
        return RunUntil(done, limitMs) ? static_cast<int>(Now() - from) : -1;
    }
};

// ---- The title page ------------------------------------------------------------

TEST_F(TitlePageTest, TheFirstStartOfARunShowsTheTitlePage)
{
    // The first game start of the run, so GameStarts is 1, the title page is up and neither hint
    // has appeared yet.
    EnterGame();
    ExpectTitleUp();
    EXPECT_FALSE(Shows("Hint1a"));
    EXPECT_FALSE(Shows("Hint2"));
    EXPECT_EQ(GameStarts, 1);
    // The page and its parts stand where the layout records put them.
    for (const char* name : {"TitlePage", "TitlePlay", "LeftLeg", "RightEye"})
        EXPECT_EQ(Sprite(name)->Position, RecordedPlace(name)) << name;
}

// One key press with its shift state; the label names the instantiated case and is what PrintTo
// prints.
struct KeyCase {
    const char* label;
    uint16_t key;
    TShiftState shift;
};

// Lets gtest print the label in failure messages instead of the struct's bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.label; }

class TitleKeyTest : public TitlePageTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TitleKeyTest, EveryKeyTurnsTheTitlePageWithAClick)
{
    EnterGame();
    // SoundNamesSince(mark) lists only sounds played after this point, so the check sees just what
    // the key caused.
    const size_t mark = SoundMark();
    Key(GetParam().key, GetParam().shift);
    // No step runs between key and check: a key turns the page at once, whereas a click waits for
    // the next frame (see the background-click test).
    ExpectPagesGone();
    // Exactly one Click.wav: the page turn plays no other sound.
    EXPECT_EQ(SoundNamesSince(mark), std::vector<std::string>{"Click.wav"});
    // Escape included: the page turns, play begins, nothing leaves the scene.
    Run(100);
    EXPECT_EQ(fatal, "");
    EXPECT_FALSE(SceneRequested("Exit"));
    EXPECT_STREQ(SceneName(), "Game");
}

// With the label as name generator, each case shows as
// Keys/TitleKeyTest.EveryKeyTurnsTheTitlePageWithAClick/Escape and so on.
INSTANTIATE_TEST_SUITE_P(Keys, TitleKeyTest,
                         ::testing::Values(KeyCase{"Escape", VK_ESCAPE, 0}, KeyCase{"Space", VK_SPACE, 0},
                                           KeyCase{"Enter", VK_RETURN, 0}, KeyCase{"A", 'A', 0},
                                           KeyCase{"LeftArrow", VK_LEFT, 0}, KeyCase{"Shift", VK_SHIFT, ssShift},
                                           KeyCase{"F1", 112, 0}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(TitlePageTest, AClickOnTheBackgroundTurnsTheTitlePage)
{
    EnterGame();
    const size_t mark = SoundMark();
    Click(200, 450);
    ExpectTitleUp();  // the click waits for the scene's next frame
    // By 20 ms later the scene's next frame has taken the click.
    Run(20);
    ExpectPagesGone();
    EXPECT_EQ(SoundNamesSince(mark), std::vector<std::string>{"Click.wav"});
}

TEST_F(TitlePageTest, ThePlayButtonTurnsTheTitlePage)
{
    EnterGame();
    ClickButton("TitlePlay");
    ExpectPagesGone();
    // Play only turns the page; it never requests the Exit scene.
    EXPECT_FALSE(SceneRequested("Exit"));
}

TEST_F(TitlePageTest, TheTitlesExitButtonLeavesForTheEndScreen)
{
    EnterGame();
    ClickButton("TitleQuit");
    // Quit leaves before any play, so the score is still 0.
    EXPECT_TRUE(SceneRequested("Exit"));
    EXPECT_EQ(Score, 0);
}

TEST_F(TitlePageTest, ALaterStartInTheRunSkipsTheTitlePage)
{
    EnterGame();
    ClickButton("TitleQuit");
    // A second game start within the same run.
    RestartGame();
    ExpectPagesGone();
    EXPECT_EQ(GameStarts, 2);
    // Keys now reach the play, not the page.
    Key(VK_ESCAPE);
    EXPECT_TRUE(SceneRequested("Exit"));
}

// ---- The rules page ------------------------------------------------------------

TEST_F(TitlePageTest, TheRulesButtonShowsTheRulesAndOkReturns)
{
    EnterGame();
    size_t mark = SoundMark();
    ClickButton("TitleRules");
    ExpectRulesUp();
    EXPECT_EQ(SoundNamesSince(mark), std::vector<std::string>{"Click.wav"});
    // A fresh mark, so each page change is checked for exactly one click of its own.
    mark = SoundMark();
    ClickButton("OkButton");
    ExpectTitleUp();
    EXPECT_EQ(SoundNamesSince(mark), std::vector<std::string>{"Click.wav"});
    // And round again, then into play.
    ClickButton("TitleRules");
    ExpectRulesUp();
    ClickButton("OkButton");
    ClickButton("TitlePlay");
    ExpectPagesGone();
}

class RulesKeyTest : public TitlePageTest, public ::testing::WithParamInterface<KeyCase> {};

// Every key, Escape included, goes back to the title, and none requests Exit.
TEST_P(RulesKeyTest, AnyKeyOnTheRulesReturnsToTheTitle)
{
    EnterGame();
    ClickButton("TitleRules");
    ExpectRulesUp();
    const size_t mark = SoundMark();
    Key(GetParam().key, GetParam().shift);
    ExpectTitleUp();
    EXPECT_EQ(SoundNamesSince(mark), std::vector<std::string>{"Click.wav"});
    EXPECT_FALSE(SceneRequested("Exit"));
}

INSTANTIATE_TEST_SUITE_P(Keys, RulesKeyTest,
                         ::testing::Values(KeyCase{"Escape", VK_ESCAPE, 0}, KeyCase{"Space", VK_SPACE, 0},
                                           KeyCase{"Enter", VK_RETURN, 0}, KeyCase{"X", 'X', 0}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(TitlePageTest, AClickOnTheRulesBackgroundReturnsToTheTitle)
{
    EnterGame();
    ClickButton("TitleRules");
    Click(200, 450);
    // A background click on the rules page is taken in the next frame, as on the title page.
    Run(20);
    ExpectTitleUp();
}

// ---- Eyes and limbs ------------------------------------------------------------

TEST_F(TitlePageTest, ThePupilsStayCentredWhileNoPointerWasSeen)
{
    EnterGame();
    // (-1, -1) is the stage's pointer position before any pointer has been seen.
    ASSERT_EQ(TheStage->PointerPosition, (TPoint{-1, -1}));
    // Twenty checks 50 ms apart span a second, so several of the 30 ms look updates are covered; a
    // blink also leaves the eye at Home, so blinks do not break the check.
    for (int i = 0; i < 20; ++i) {
        Run(50);
        for (const char* eye : kEyes) ASSERT_EQ(Sprite(eye)->Position, Sprite(eye)->Home) << eye;
    }
}

// Both offsets are in pixels from the right eye's Home.
struct PupilCase {
    int dx, dy;          // where the pointer is, from the right eye's centre
    int pupilX, pupilY;  // where its pupil looks, from its centre
};

// This printed form identifies the case in gtest output.
std::ostream& operator<<(std::ostream& os, const PupilCase& c)
{
    return os << "pointer at " << c.dx << " " << c.dy;
}

class PupilTest : public TitlePageTest, public ::testing::WithParamInterface<PupilCase> {};

TEST_P(PupilTest, ThePupilLooksTowardThePointer)
{
    const PupilCase c = GetParam();
    EnterGame();
    TGraphicSprite* eye = Sprite("RightEye");
    const TPoint home = eye->Home;
    MoveMouse(home.X + c.dx, home.Y + c.dy);
    Run(45);  // the pupils look every 30 ms
    // A blink puts the eye on its Lid frame at Home, which would spoil the position check, and
    // when it happens depends on the random seed.
    ASSERT_EQ(eye->CurrentCast, EyeFrame::Pupil) << "the eye blinked; pick another seed";
    EXPECT_EQ(eye->Position, (TPoint{home.X + c.pupilX, home.Y + c.pupilY}));
}

// Traced by the rule below: for 7,6 the larger gives 5 and the other 6*5/7, truncated to 4; 5+4 =
// 9 exceeds 8, so each becomes four fifths, giving 4 and 3. For 2,-1 the share -5/2 truncates
// toward zero to -2, and 300,300 gives 5,5, cut to 4,4.
INSTANTIATE_TEST_SUITE_P(
    Pointers, PupilTest,
    ::testing::Values(
        // Far away along one axis: 5 pixels that way.
        PupilCase{358, 0, 5, 0}, PupilCase{-400, 0, -5, 0}, PupilCase{0, -100, 0, -5}, PupilCase{0, 300, 0, 5},
        // Far away diagonally: 4 each way, not 5.
        PupilCase{300, 300, 4, 4}, PupilCase{-300, 300, -4, 4},
        // Near: the larger offset gives 5, the other its share; more than 8 in all is cut to four fifths.
        PupilCase{7, 6, 4, 3}, PupilCase{3, 2, 5, 3}, PupilCase{2, -1, 5, -2}, PupilCase{10, 3, 5, 1},
        // On the eye itself: centred.
        PupilCase{0, 0, 0, 0}),
    ByPrintedName());

// One pointer drives both eyes, but each eye works out its direction from its own centre.
TEST_F(TitlePageTest, BothPupilsFollowAPointerThatMoves)
{
    EnterGame();
    const TPoint left = Sprite("LeftEye")->Home;
    const TPoint right = Sprite("RightEye")->Home;
    MoveMouse(790, right.Y);
    Run(45);
    EXPECT_EQ(Sprite("RightEye")->Position, (TPoint{right.X + 5, right.Y}));
    EXPECT_EQ(Sprite("LeftEye")->Position, (TPoint{left.X + 5, left.Y}));
    MoveMouse(5, right.Y);
    Run(45);
    EXPECT_EQ(Sprite("RightEye")->Position, (TPoint{right.X - 5, right.Y}));
    EXPECT_EQ(Sprite("LeftEye")->Position, (TPoint{left.X - 5, left.Y}));
    // Between the eyes each looks toward the other.
    MoveMouse((left.X + right.X) / 2, right.Y);
    Run(45);
    EXPECT_EQ(Sprite("RightEye")->Position, (TPoint{right.X - 5, right.Y}));
    EXPECT_EQ(Sprite("LeftEye")->Position, (TPoint{left.X + 5, left.Y}));
}

TEST_F(TitlePageTest, OpenEyesLookingWhereTheyLookedAreNotRedrawn)
{
    EnterGame();
    TGraphicSprite* right = Sprite("RightEye");
    MoveMouse(790, right->Home.Y);
    // Both eyes now keep one look direction, so any later redraw of an open eye would be needless.
    Run(45);
    ASSERT_EQ(right->Position, (TPoint{right->Home.X + 5, right->Home.Y}));
    // The eye rectangles are converted to window coordinates, the space the recorded copies use.
    const TRect eyes[] = {TheStage->StageToWindow(StageRectOf("LeftEye")),
                          TheStage->StageToWindow(StageRectOf("RightEye"))};
    int stepsLooked = 0;
    for (int ms = 0; ms < 1500; ++ms) {
        // Marks the copy record so that only copies made during this step are checked.
        const size_t mark = window->copies.size();
        const int frameBefore = right->CurrentCast;
        Step();
        // A blink redraws them, and so may whatever moves beside them.
        if (frameBefore != EyeFrame::Pupil || right->CurrentCast != EyeFrame::Pupil) continue;
        ++stepsLooked;
        // Every copy made while the eye stayed open must miss both eye rectangles;
        // IntersectRectInPlace returns false when the two do not overlap.
        for (size_t i = mark; i < window->copies.size(); ++i) {
            const RecordedCopy& c = window->copies[i];
            for (const TRect& eye : eyes) {
                // Recorded copies hold an origin and a size; this turns them into left, top,
                // right, bottom form for the intersection.
                TRect copy{c.x, c.y, c.x + c.width, c.y + c.height};
                EXPECT_FALSE(IntersectRectInPlace(copy, eye)) << "a copy at " << c.x << " " << c.y << " at " << ms << " ms";
            }
        }
    }
    // More than 500 open-eye steps out of 1500 show the check really ran and was not mostly
    // skipped by blinks.
    EXPECT_GT(stepsLooked, 500);
}

TEST_F(TitlePageTest, TheEyesBlinkWithALightSoundAndOpenAgain)
{
    EnterGame();
    MoveMouse(790, 138);  // the pupils look away from their centre
    TGraphicSprite* right = Sprite("RightEye");
    TGraphicSprite* left = Sprite("LeftEye");
    for (int blink = 0; blink < 3; ++blink) {
        const size_t mark = SoundMark();
        // Open for 200 to 3199 ms (plus a frame).
        const int open = MsUntil([&] { return right->CurrentCast == EyeFrame::Lid; }, 3300);
        // Later blinks follow at least 200 ms of open eyes, with 15 ms of slack for one frame.
        ASSERT_GE(open, blink == 0 ? 0 : 200 - 15) << "blink " << blink;
        // Both eyes shut in the same step.
        EXPECT_EQ(left->CurrentCast, EyeFrame::Lid);
        // Shut lids sit centred.
        EXPECT_EQ(right->Position, right->Home);
        EXPECT_EQ(left->Position, left->Home);
        const std::vector<std::string> sounds = SoundNamesSince(mark);
        // The test searches for Light.wav because limb twitches may add their own sounds in the
        // same span.
        EXPECT_NE(std::find(sounds.begin(), sounds.end(), "Light.wav"), sounds.end());
        // Lids stay shut about 200 ms, within one 15 ms frame either way.
        const int shut = MsUntil([&] { return right->CurrentCast == EyeFrame::Pupil; }, 300);
        EXPECT_GE(shut, 200 - 15);
        EXPECT_LE(shut, 200 + 15);
        EXPECT_EQ(left->CurrentCast, EyeFrame::Pupil);
    }
}

TEST_F(TitlePageTest, EachLimbTwitchesOnItsOwnWithATwitchSound)
{
    EnterGame();
    const uint32_t start = Now();
    std::vector<uint32_t> firstTwitch(4, 0);
    int twitches = 0;
    RunUntil(
        [&] {
            for (int i = 0; i < 4; ++i) {
                // A twitch shows as a non-empty animation queue on the limb; only the first one
                // per limb is recorded.
                if (!firstTwitch[i] && Sprite(kLimbs[i])->QueueLength > 0) {
                    firstTwitch[i] = Now();
                    ++twitches;
                }
            }
            return twitches == 4;
        },
        9400);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(firstTwitch[i], 0u) << kLimbs[i] << " never twitched";
        // No limb twitches within the first 300 ms after the page opened.
        EXPECT_GE(firstTwitch[i] - start, 300u) << kLimbs[i];
    }
    // Not all at once: each has its own timer.
    EXPECT_GT(*std::max_element(firstTwitch.begin(), firstTwitch.end()) -
                  *std::min_element(firstTwitch.begin(), firstTwitch.end()),
              20u);
    const std::vector<std::string> sounds = SoundNames();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "Twitch2.wav"), sounds.end());
}

TEST_F(TitlePageTest, LeavingThePageStopsTheTwitchesBlinksAndPupils)
{
    EnterGame();
    MoveMouse(790, 138);
    // Space turns the page; the following 12 s are long enough for several twitches and blinks if
    // their timers were still running.
    Key(VK_SPACE);
    const size_t mark = SoundMark();
    Run(12000);
    for (const char* name : {"LeftArm", "RightArm", "LeftLeg", "RightLeg", "LeftEye", "RightEye"}) {
        EXPECT_FALSE(Shows(name));
        // An empty queue and a Home position mean the animations were stopped and the pupils put
        // back in the centre.
        EXPECT_EQ(Sprite(name)->QueueLength, 0) << name;
        EXPECT_EQ(Sprite(name)->Position, Sprite(name)->Home) << name;
    }
    for (const std::string& name : SoundNamesSince(mark)) {
        EXPECT_NE(name, "Twitch2.wav");
        EXPECT_NE(name, "Light.wav");
    }
}

// ---- Hints ------------------------------------------------------------------------

constexpr int kFrame = 15;  // a timer fires in the scene's first frame at or after its time

TEST_F(TitlePageTest, TheHintsFollowTheTitlePageEachWithABeep)
{
    EnterGame();
    Key(VK_SPACE);
    size_t mark = SoundMark();
    // Timers never fire early, so the first hint's lower bound is exactly 3700 ms after the page
    // turn; only its upper bound allows a frame of slack.
    const int first = MsUntil([this] { return Shows("Hint1a"); }, 5000);
    EXPECT_GE(first, 3700);
    EXPECT_LE(first, 3700 + kFrame);
    EXPECT_FALSE(Shows("Hint2"));
    // The beep is the last sound played before the hint appears.
    EXPECT_EQ(SoundNamesSince(mark).back(), "BepBeep.wav");

    mark = SoundMark();
    // The second hint follows 1700 ms after the first, and the first stays up.
    const int second = MsUntil([this] { return Shows("Hint2"); }, 2000);
    EXPECT_GE(second, 1700 - kFrame);
    EXPECT_LE(second, 1700 + kFrame);
    EXPECT_TRUE(Shows("Hint1a"));
    EXPECT_EQ(SoundNamesSince(mark).back(), "BepBeep.wav");

    // Both hints go together 4300 ms after the second one appeared.
    const int gone = MsUntil([this] { return !Shows("Hint1a") && !Shows("Hint2"); }, 5000);
    EXPECT_GE(gone, 4300 - kFrame);
    EXPECT_LE(gone, 4300 + kFrame);
    // Once in a run: a later game start brings none.
    RestartGame();
    Run(10000);
    EXPECT_FALSE(Shows("Hint1a"));
}

TEST_F(TitlePageTest, AKeyDuringPlayBeforeTheFirstHintCancelsBothForTheRun)
{
    EnterGame();
    Key(VK_SPACE);
    // The key comes 2 s into play, before the first hint is due at 3700 ms.
    Run(2000);
    Key('A');
    const size_t mark = SoundMark();
    EXPECT_FALSE(RunUntil([this] { return Shows("Hint1a") || Shows("Hint2"); }, 10000));
    RestartGame();
    // The cancellation lasts for the whole run, so a restart brings no hints either.
    EXPECT_FALSE(RunUntil([this] { return Shows("Hint1a") || Shows("Hint2"); }, 10000));
    for (const std::string& name : SoundNamesSince(mark)) EXPECT_NE(name, "BepBeep.wav");
}

TEST_F(TitlePageTest, AKeyWhileTheHintsShowTakesThemAway)
{
    EnterGame();
    Key(VK_SPACE);
    ASSERT_TRUE(RunUntil([this] { return Shows("Hint2"); }, 6000));
    Key('A');
    // A key takes the hints away at once, with no step needed.
    EXPECT_FALSE(Shows("Hint1a"));
    EXPECT_FALSE(Shows("Hint2"));
}

TEST_F(TitlePageTest, TheRulesButtonSchedulesTheHints1700MsLater)
{
    EnterGame();
    // Uses ClickSprite rather than ClickButton, which would step 60 ms, so that the moment the
    // hints are scheduled can be caught.
    ClickSprite("TitleRules");
    // Within 30 ms the click is taken: the page is still up and the hints are scheduled, and
    // timing counts from here.
    ASSERT_TRUE(RunUntil([] { return TitleShowing && HintsScheduled; }, 30));
    const int first = MsUntil([this] { return Shows("Hint1a"); }, 3000);
    EXPECT_GE(first, 1700 - kFrame);
    EXPECT_LE(first, 1700 + kFrame);
    // The hints can appear while the rules page is still up.
    ExpectRulesUp();
}

TEST_F(TitlePageTest, WithALayoutExcessTheRulesButtonSchedulesNoHints)
{
    // The two sizes make a layout excess, and with one the rules button must not schedule hints.
    EnterGame(700, 500);
    ClickButton("TitleRules");
    ExpectRulesUp();
    EXPECT_FALSE(RunUntil([this] { return Shows("Hint1a"); }, 6000));
    EXPECT_FALSE(HintsScheduled);
    // Leaving the title page still brings them.
    ClickButton("OkButton");
    ClickButton("TitlePlay");
    const int first = MsUntil([this] { return Shows("Hint1a"); }, 5000);
    // The lower bound allows 60 ms more because ClickButton stepped 60 ms after the click, so the
    // page had turned before MsUntil began counting.
    EXPECT_GE(first, 3700 - 60 - kFrame);
    EXPECT_LE(first, 3700 + kFrame);
}

TEST_F(TitlePageTest, OpeningThePageAgainCancelsHintsNotYetShown)
{
    EnterGame();
    ClickButton("TitleRules");
    Run(1000);
    ClickButton("OkButton");  // back to the title: the hints due at 1700 ms are cancelled
    EXPECT_FALSE(RunUntil([this] { return Shows("Hint1a"); }, 3000));
    // They were scheduled once, so leaving the title page brings none either.
    ClickButton("TitlePlay");
    // The hints were scheduled once, and that one scheduling used up this run's hints even though
    // they never showed.
    EXPECT_FALSE(RunUntil([this] { return Shows("Hint1a"); }, 6000));
}

}  // namespace
