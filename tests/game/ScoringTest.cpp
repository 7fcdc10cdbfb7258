// Scoring and rounds: the points on the target, the score board and the frog
// icons, the round's end with its sign, and the way on to the next round or
// to the end screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/PlayFixture.h"

namespace {

class ScoringTest : public PlayTest {
protected:
    // Counts exact matches of `name` in a list of sound names, such as the one
    // SoundNamesSince(mark) returns: a list holding "doorslam.wav" twice gives 2 for that name and
    // 0 for any name not in it.
    int Played(const std::vector<std::string>& sounds, const char* name)
    {
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), name));
    }
};

TEST_F(ScoringTest, TheBoardShowsTheScoreInFivePlacesAndTheRound)
{
    EnterPlay();
    EXPECT_TRUE(ShowsText("ScoreTextr1", "00000"));
    EXPECT_TRUE(ShowsText("RoundTextr1", "1"));
    ASSERT_TRUE(AwaitThrow());
    ThrowAndFollow(Speed::OnTarget);
    EXPECT_TRUE(ShowsText("ScoreTextr1", "00025"));
    ASSERT_TRUE(AwaitThrow());
    ThrowAndFollow(Speed::BullsEye);
    // The first throw scored 25 and the bull's-eye 100, so the score is 125, shown padded to five
    // places as "00125"; the round stays at 1.
    EXPECT_EQ(Score, 125);
    EXPECT_TRUE(ShowsText("ScoreTextr1", "00125"));
    EXPECT_TRUE(ShowsText("RoundTextr1", "1"));
}

TEST_F(ScoringTest, AFrogOnTheTargetShowsItsPointsAndHopsOff)
{
    EnterPlay();
    ASSERT_TRUE(AwaitThrow());
    const size_t mark = SoundMark();
    const Flight f = ThrowAndFollow(Speed::BullsEye);
    ASSERT_EQ(f.fate, FrogState::OnTarget);
    TGraphicSprite* frog = FrogGroup->Members[0];
    EXPECT_EQ(frog->CurrentCast, FrogFrame::Sitting);
    EXPECT_TRUE(Shows("GotPoints"));
    EXPECT_EQ(Sprite("GotPoints")->CurrentCast, PointsFrame::Got100);
    // 500 ms on the target, then a leap of 280 pixels to the right in 210 ms.
    Run(490);
    EXPECT_EQ(frog->Position, f.judged);
    ASSERT_TRUE(RunUntil([&] { return frog->UserState == FrogState::HoppedOff; }, 300));
    EXPECT_FALSE(frog->Visible);
    // The leap ends 280 pixels to the right of the judged place, with the frog hidden once it has
    // hopped off.
    EXPECT_EQ(frog->Position.X, f.judged.X + 280);
    const std::vector<std::string> sounds = SoundNamesSince(mark);
    EXPECT_EQ(Played(sounds, "doorslam.wav"), 1);
    EXPECT_EQ(Played(sounds, "Woohoo.wav"), 1);
    // The points show for 750 ms.
    Run(750 - 490 - 210);
    EXPECT_FALSE(Shows("GotPoints"));
}

TEST_F(ScoringTest, EachIconBlinksForItsFrogAndThenTellsItsFate)
{
    EnterPlay();
    for (int i = 0; i < FrogIconGroup->Count; ++i) {
        EXPECT_TRUE(FrogIconGroup->Members[i]->Visible);
        EXPECT_EQ(FrogIconGroup->Members[i]->CurrentCast, IconFrame::Waiting);
    }
    struct {
        int vx;
        int icon;
    } throws[] = {{Speed::OnTarget, IconFrame::Scored25},
                  {Speed::BullsEye, IconFrame::BullsEye},
                  {Speed::Short, IconFrame::Lost},
                  {Speed::PastTarget, IconFrame::Lost},
                  {Speed::OnSpike, IconFrame::Lost}};
    // Icon i belongs to frog i; each throw must change only its own icon, while every later icon
    // still shows Waiting.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(AwaitThrow());
        TGraphicSprite* icon = FrogIconGroup->Members[i];
        // On the catapult and in the air: frame 1 for 1500 ms, then 0 and 1 in turn.
        EXPECT_EQ(icon->QueueLength, 1);
        EXPECT_EQ(icon->SequenceQueue[0], kOnlySequence);
        ThrowAtSpeed(throws[i].vx);
        std::vector<int> frames;
        FollowFlight();
        EXPECT_EQ(icon->QueueLength, 0);
        EXPECT_EQ(icon->CurrentCast, throws[i].icon) << "frog " << i;
        for (int j = i + 1; j < FrogIconGroup->Count; ++j)
            EXPECT_EQ(FrogIconGroup->Members[j]->CurrentCast, IconFrame::Waiting);
    }
}

TEST_F(ScoringTest, EachNextFrogFollowsItsForerunnersFateBy1000Ms)
{
    EnterPlay();
    // One throw for each of three fates (target, water, alligator); each must hand on to the next
    // frog in the same 1000 ms.
    for (int vx : {Speed::OnTarget, Speed::Short, Speed::PastTarget}) {
        ASSERT_TRUE(AwaitThrow());
        const int frog = CurrentFrog;
        const Flight f = ThrowAndFollow(vx);
        ASSERT_TRUE(RunUntil([&] { return CurrentFrog == frog + 1; }, 1100));
        // The upper bound allows the next frog to come one frame late, as a timer fires in the
        // first frame at or after its time.
        EXPECT_GE(Now() - f.judgedAt, 1000u);
        EXPECT_LE(Now() - f.judgedAt, 1000u + 14u);
    }
}

// A round of ten frogs with this many bull's-eyes among them.
struct RoundCase {
    const char* label;
    int bullsEyes;
    int onTarget;  // more frogs scoring 25
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.label; }

class RoundEndTest : public ScoringTest, public ::testing::WithParamInterface<RoundCase> {};

TEST_P(RoundEndTest, TwoBullsEyesLeadToTheNextRoundAndFewerEndTheGame)
{
    const RoundCase& c = GetParam();
    EnterPlay();
    // The ten speeds: first the bull's-eyes, then the 25-point throws, then Short for the rest;
    // for "OneAndEveryOtherFrogOnTheTarget" that is one 27 and nine 25s, scoring 100 + 9 * 25 =
    // 325.
    std::vector<int> speeds(c.bullsEyes, Speed::BullsEye);
    speeds.resize(c.bullsEyes + c.onTarget, Speed::OnTarget);
    speeds.resize(10, Speed::Short);
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(AwaitThrow());
        ThrowAndFollow(speeds[i]);
    }
    // The tenth frog is thrown apart from the loop so its judgedAt times the round's end and the
    // sounds are marked from it on.
    ASSERT_TRUE(AwaitThrow());
    const size_t mark = SoundMark();
    const Flight last = ThrowAndFollow(speeds[9]);
    // 1000 ms to the next frog that is not there, 400 ms to the spikes going
    // in, 1000 ms to the sign.
    ASSERT_TRUE(RunUntil([] { return SignShowing; }, 3000));
    // 1000 + 400 + 1000 = 2400 ms; each of the three timers may fire up to one frame late, hence 3
    // * 14.
    EXPECT_GE(Now() - last.judgedAt, 2400u);
    EXPECT_LE(Now() - last.judgedAt, 2400u + 3 * 14u);
    EXPECT_EQ(CurrentFrog, 10);
    EXPECT_EQ(Score, 100 * c.bullsEyes + 25 * c.onTarget);
    // Two or more bull's-eyes take the game on to the next round; fewer end it.
    const bool next = c.bullsEyes >= 2;
    EXPECT_TRUE(Shows("Sign"));
    EXPECT_EQ(Sprite("Sign")->CurrentCast, next ? SignFrame::NextRound : SignFrame::GameOver);
    std::vector<std::string> sounds = SoundNamesSince(mark);
    EXPECT_EQ(Played(sounds, "Spikes.wav"), 1);
    EXPECT_EQ(sounds.back(), next ? "GameOvr.wav" : "Buzzer.wav");
    for (int i = 0; i < SpikeGroup->Count; ++i) EXPECT_EQ(SpikeGroup->Members[i]->CurrentCast, SpikeFrame::Retracted);

    // The sign waits as long as it takes.
    Run(20000);
    EXPECT_TRUE(Shows("Sign"));
    EXPECT_STREQ(SceneName(), "Game");
    // Twenty seconds later the round has still not moved on: only the sign's removal advances it.
    EXPECT_EQ(Round, 1);

    // Escape only takes it away, within 100 ms.
    Key(VK_ESCAPE);
    ASSERT_TRUE(RunUntil([this] { return !Shows("Sign"); }, 100 + 14));
    if (next) {
        EXPECT_FALSE(SceneRequested("Exit"));
        EXPECT_EQ(Round, 2);
        EXPECT_EQ(BullsEyes, 0);
        EXPECT_TRUE(ShowsText("RoundTextr1", "2"));
        // Only the "Two" case comes here, with 2 * 100 points carried into round 2.
        EXPECT_TRUE(ShowsText("ScoreTextr1", next ? "00200" : "00000"));
        for (int i = 0; i < FrogIconGroup->Count; ++i)
            EXPECT_EQ(FrogIconGroup->Members[i]->CurrentCast, IconFrame::Waiting);
        // The spikes come out after 1000 ms, the first frog 1600 ms after that.
        const uint32_t start = Now();
        ASSERT_TRUE(AwaitThrow(4000));
        // 1000 ms to the spikes and 1600 ms more to the first frog make 2600 ms from the sign's
        // removal.
        EXPECT_GE(Now() - start, 2600u + 210u);
        EXPECT_EQ(Sprite("Spike00")->CurrentCast, SpikeFrame::Extended);
    } else {
        // One step lets the requested scene change take effect, and the score and round survive
        // it.
        Step();
        EXPECT_STREQ(SceneName(), "Exit");
        EXPECT_EQ(Round, 1);
        EXPECT_EQ(Score, 100 * c.bullsEyes + 25 * c.onTarget);
    }
}

INSTANTIATE_TEST_SUITE_P(BullsEyes, RoundEndTest,
                         ::testing::Values(RoundCase{"Two", 2, 0}, RoundCase{"One", 1, 0},
                                           RoundCase{"OneAndEveryOtherFrogOnTheTarget", 1, 9},
                                           RoundCase{"None", 0, 0}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(ScoringTest, AClickOnTheBackgroundTakesTheSignAway)
{
    EnterPlay();
    std::vector<int> speeds{Speed::BullsEye, Speed::BullsEye2};
    speeds.resize(10, Speed::Short);
    // Two bull's-eyes and eight Short throws: PlayRound returns with the next-round sign up.
    PlayRound(speeds);
    Click(400, 150);
    // The click, like Escape, takes the sign away within 100 ms; two frames of lateness are
    // allowed.
    ASSERT_TRUE(RunUntil([] { return Round == 2; }, 100 + 2 * 14));
    EXPECT_FALSE(Shows("Sign"));
    // The click only moves the game on: no frog of the new round is thrown by it.
    EXPECT_FALSE(ReadyToThrow) << "the click threw";
}

// Ten rounds, two bull's-eyes each: the birds and the slider of each round.
TEST_F(ScoringTest, LaterRoundsBringMoreBirdsAndAFasterSlider)
{
    EnterPlay();
    // One interval per round for rounds 1 to 11: 30 ms through round 5, then 3 ms less each round
    // down to 15 at round 10, kept at 15 in round 11.
    const int intervals[] = {30, 30, 30, 30, 30, 27, 24, 21, 18, 15, 15};
    for (int round = 1; round <= 11; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(Round, round);
        EXPECT_EQ(SliderInterval, intervals[round - 1]);
        // Round 1 has no birds, each later round one more, up to five from round 6 on.
        EXPECT_EQ(BirdCount, std::min(round - 1, 5));
        // The birds that take part are waiting to fly in, 3 s apart.
        for (int i = 0; i < BirdGroup->Count; ++i) {
            const TGraphicSprite* bird = BirdGroup->Members[i];
            if (i >= BirdCount) {
                EXPECT_FALSE(bird->Visible) << bird->Name;
                // A bird not taking part has no step deadline set.
                EXPECT_FALSE(bird->TimerDeadlines[Slot::Step]) << bird->Name;
            } else if (CurrentFrog == -1) {
                EXPECT_EQ(bird->TimerDeadlines[Slot::Step] - static_cast<int32_t>(Now()), 3000 + 3000 * i) << bird->Name;
            }
        }
        if (round == 2) {
            // Bird00 flies in 3 s after the round's start.
            const uint32_t start = Now();
            ASSERT_TRUE(RunUntil([] { return BirdGroup->Members[0]->UserState == BirdState::Flying; }, 3100));
            EXPECT_GE(Now() - start, 3000u);
            EXPECT_LE(Now() - start, 3000u + 14u);
            EXPECT_TRUE(BirdGroup->Members[0]->Visible);
        }
        ASSERT_TRUE(AwaitThrow());
        EXPECT_EQ(Slider()->MotionInterval, intervals[round - 1]);
        // Round 11 is only checked up to its first throw, not played.
        if (round == 11) break;
        PlayToRound(round + 1);
        // Playing ten rounds through must raise no fatal error.
        ASSERT_TRUE(fatal.empty()) << fatal;
    }
    // A new game starts again at 30 ms, with no birds.
    Key(VK_ESCAPE);
    // Escape ends the game; one step carries the scene away before the restart.
    Step();
    RestartGame();
    EXPECT_EQ(Round, 1);
    EXPECT_EQ(SliderInterval, 30);
    EXPECT_EQ(BirdCount, 0);
    EXPECT_TRUE(ShowsText("RoundTextr1", "1"));
    ASSERT_TRUE(AwaitThrow());
    EXPECT_EQ(Slider()->MotionInterval, 30);
}

TEST_F(ScoringTest, FrogsWaitWhereTheFirstFrogWaitedAtTheRunsFirstRound)
{
    EnterPlay();
    const TPoint start = FrogStart;
    EXPECT_EQ(start, RecordedPlace("Frog00"));
    for (int i = 0; i < FrogGroup->Count; ++i) EXPECT_EQ(FrogGroup->Members[i]->Home, start);
    Key(VK_ESCAPE);
    Step();
    RestartGame();
    EXPECT_EQ(FrogStart, start);
    ASSERT_TRUE(AwaitThrow());
    // The frog in play sits 70 pixels to the right of where every frog waits, at the same height.
    EXPECT_EQ(Frog()->Position, (TPoint{start.X + 70, start.Y}));
}

}  // namespace
