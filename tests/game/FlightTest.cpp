// The catapult and the frog's flight: the slider and the throw, the arc, and
// the fate at the water line and at the wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/PlayFixture.h"
#include "tests/support/CaseNames.h"

namespace {

class FlightTest : public PlayTest {
protected:
    // The next frog ready for a throw at vx: within the round, in the next
    // round, or in a new game once the round has ended the game.
    void NextThrow(int vx)
    {
        if (!AwaitThrow(5000)) {
            ASSERT_TRUE(RunUntil([] { return SignShowing; }, 5000));
            const int round = Round;
            Key(VK_SPACE);
            ASSERT_TRUE(RunUntil([&] { return SceneRequested("Exit") || Round > round; }, 500));
            if (SceneRequested("Exit")) {
                Step();
                RestartGame();
            }
            ASSERT_TRUE(AwaitThrow());
        }
        AwaitBirdsClearOf(vx);
    }

    // Moves the target so that `edge` (one of its x) lies at x.
    void PlaceTarget(int edge, int x) { Sprite("Target")->MoveBy(x - edge, 0); }
};

constexpr TPoint kLaunch{78, 401};
constexpr int kWaterLine = 509;
constexpr int kWall = 791;

// Every speed a throw can have, from the slowest to the fastest.
TEST_F(FlightTest, TheArcOfEverySpeed)
{
    EnterPlay();
    for (int vx = 4; vx <= 56; ++vx) {
        SCOPED_TRACE("vx " + std::to_string(vx));
        NextThrow(vx);
        const Flight f = ThrowAndFollow(vx);
        ASSERT_TRUE(f.judgedInTime);
        EXPECT_EQ(f.vx, vx);
        EXPECT_EQ(f.launch, kLaunch);
        EXPECT_EQ(f.judged.X, f.predicted) << "where the flight was predicted to end";
        if (vx <= 33) {
            // The water line on the 21st step, due 630 ms after the launch
            // and taken at the first frame after that.
            ASSERT_EQ(f.steps.size(), 21u);
            EXPECT_EQ(f.judged, (TPoint{78 + 21 * vx, kWaterLine}));
            EXPECT_GT(f.judgedAt - f.launchedAt, 630u);
            EXPECT_LE(f.judgedAt - f.launchedAt, 630u + 14u);
            EXPECT_LT(f.steps[19].Y, kWaterLine);
        } else {
            // The wall no later than the water line, on the 21st step at
            // the latest; the frog comes down at it.
            size_t wall = 0;
            while (wall < f.steps.size() && f.steps[wall].X != kWall) ++wall;
            EXPECT_LT(wall, 21u);
            EXPECT_EQ(f.judged, (TPoint{kWall, kWaterLine}));
        }
    }
}

TEST_F(FlightTest, PredictLandingAgreesWithTheFlightAtEveryPower)
{
    EnterPlay();
    for (int power = 0; power <= 100; ++power) {
        SCOPED_TRACE("power " + std::to_string(power));
        NextThrow(SpeedFor(power));
        ThrowAtPower(power);
        const Flight f = FollowFlight();
        ASSERT_TRUE(f.judgedInTime);
        EXPECT_EQ(f.vx, SpeedFor(power));
        EXPECT_EQ(f.judged.X, f.predicted);
    }
}

// The slider stopped at either end of its travel, timed as a player times it.
struct EndCase {
    const char* label;
    int width, height;
    int power;
    int vx;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.label; }

class SliderEndTest : public FlightTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SliderEndTest, GivesTheSpeedOfThatEnd)
{
    const EndCase& c = GetParam();
    EnterPlay(c.width, c.height);
    ASSERT_TRUE(AwaitThrow());
    // Up the gauge, back down, and up again: the key goes down the moment
    // the slider reaches the end.
    ASSERT_TRUE(RunUntil([this, &c] { return Power() == c.power; }, 3000));
    Key(VK_RETURN);
    const Flight f = FollowFlight();
    ASSERT_TRUE(f.launched);
    EXPECT_EQ(f.vx, c.vx);
}

INSTANTIATE_TEST_SUITE_P(Ends, SliderEndTest,
                         ::testing::Values(EndCase{"Top", 1024, 768, 100, 56}, EndCase{"Bottom", 1024, 768, 0, 4},
                                           EndCase{"TopOnASmallScreen", 640, 480, 100, 41},
                                           EndCase{"BottomOnASmallScreen", 640, 480, 0, 4}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(FlightTest, TheSliderIsStoppedWhereItWasAtTheKeyBetweenItsSteps)
{
    EnterPlay();
    ASSERT_TRUE(AwaitThrow());
    TGraphicSprite* slider = Slider();
    ASSERT_TRUE(RunUntil([&] { return slider->LastMotionTime == static_cast<int32_t>(Now()); }, 200));
    const int y = slider->Position.Y;
    // Two thirds of the way to its next step, up the gauge: 4 of its 6 pixels.
    Run(20);
    ASSERT_EQ(slider->Position.Y, y);
    Key(VK_SPACE);
    EXPECT_EQ(SliderLag, 20);
    EXPECT_EQ(slider->Position.Y, y - 4);
    // It stays there, and the frog flies with that power.
    const int power = Power();
    const Flight f = FollowFlight();
    EXPECT_EQ(slider->Position.Y, y - 4);
    EXPECT_EQ(f.vx, SpeedFor(power));
}

// A throw key at any other moment than while the slider runs does nothing.
struct MomentCase {
    const char* label;
    bool (*reached)(const TGraphicSprite* frog);  // the moment, once the throw was made
};

void PrintTo(const MomentCase& c, std::ostream* os) { *os << c.label; }

bool Hopping(const TGraphicSprite*) { return false; }
bool Swinging(const TGraphicSprite* frog) { return frog->Position.Y < 450 && !frog->Moving; }
bool Flying(const TGraphicSprite* frog) { return frog->Moving && frog->Position.Y < 200; }

class ThrowKeyTest : public FlightTest, public ::testing::WithParamInterface<MomentCase> {};

TEST_P(ThrowKeyTest, DoesNothingOutsideTheSlidersRun)
{
    EnterPlay();
    const MomentCase& c = GetParam();
    auto keys = [this] {
        Key(VK_SPACE);
        Key(VK_RETURN);
        Click(400, 150);
        Step();
    };
    if (c.reached == &Hopping) {
        // The frog is on its way onto the catapult; the slider does not run yet.
        ASSERT_TRUE(RunUntil([] { return CurrentFrog == 0; }, 5000));
        ASSERT_FALSE(ReadyToThrow);
        keys();
        EXPECT_FALSE(Sprite("TheCatapult")->TimerDeadlines[Slot::Fire]) << "a throw was made during the hop";
        ASSERT_TRUE(AwaitThrow());
        EXPECT_TRUE(Slider()->Moving);
        return;
    }
    ASSERT_TRUE(AwaitThrow());
    const size_t mark = SoundMark();
    ThrowAtSpeed(Speed::BullsEye);
    const int sliderY = Slider()->Position.Y;
    ASSERT_TRUE(RunUntil([&] { return c.reached(Frog()); }, 2000));
    keys();
    const Flight f = FollowFlight();
    EXPECT_EQ(f.vx, Speed::BullsEye);
    EXPECT_EQ(f.fate, FrogState::OnTarget);
    EXPECT_EQ(Slider()->Position.Y, sliderY);
    // One swing of the catapult; the next frog gets its own throw.
    Run(1500);
    std::vector<std::string> sounds = SoundNamesSince(mark);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Boingy.wav"), 1);
    EXPECT_EQ(CurrentFrog, 1);
}

INSTANTIATE_TEST_SUITE_P(Moments, ThrowKeyTest,
                         ::testing::Values(MomentCase{"WhileTheFrogHops", &Hopping},
                                           MomentCase{"WhileTheCatapultSwings", &Swinging},
                                           MomentCase{"WhileTheFrogFlies", &Flying}),
                         [](const auto& p) { return std::string(p.param.label); });

// A landing at the target's edges and at the edges of its middle third: the
// target is moved so that the edge lies exactly where the throw comes down.
enum class Fate { Water, Alligator, Points25, Points100 };

struct EdgeCase {
    const char* label;
    int vx;
    int (*edge)(const TRect& t);  // the x of the target that the landing is set against
    int offset;                   // where the landing lies from that x
    Fate fate;
    int splash;                   // the splash sequence, for a frog in the water
    // The screen; on 640 x 480 the small-screen layout moves the catapult
    // and the water line up by 120, and the target and the wall left by 160.
    int width = 1024, height = 768;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.label; }

int Left(const TRect& t) { return t.Left; }
int Right(const TRect& t) { return t.Right; }
int ThirdFromLeft(const TRect& t) { return t.Left + t.Width() / 3; }
int ThirdFromRight(const TRect& t) { return t.Right - t.Width() / 3; }

class EdgeTest : public FlightTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeTest, TheLandingCountsAsDesigned)
{
    const EdgeCase& c = GetParam();
    EnterPlay(c.width, c.height);
    ASSERT_TRUE(AwaitThrow());
    const int landing = 78 + 21 * c.vx;
    const TRect t = StageRectOf("Target");
    PlaceTarget(c.edge(t), landing - c.offset);
    ASSERT_EQ(c.edge(StageRectOf("Target")), landing - c.offset);
    const int scoreBefore = Score;
    const size_t mark = SoundMark();
    const Flight f = ThrowAndFollow(c.vx);
    ASSERT_EQ(f.judged.X, landing);
    ASSERT_EQ(f.judged.Y, f.launch.Y + kWaterLine - kLaunch.Y) << "the water line moves with the catapult";
    const TGraphicSprite* icon = FrogIconGroup->Members[0];
    const std::vector<std::string> sounds = SoundNamesSince(mark);
    auto played = [&](const char* name) { return std::count(sounds.begin(), sounds.end(), name); };
    switch (c.fate) {
    case Fate::Water:
        EXPECT_EQ(f.fate, FrogState::Splashing);
        EXPECT_EQ(Frog()->SequenceQueue[0], c.splash);
        EXPECT_EQ(icon->CurrentCast, IconFrame::Lost);
        EXPECT_EQ(played("splash.wav"), 1);
        break;
    case Fate::Alligator:
        EXPECT_EQ(f.fate, FrogState::Bitten);
        EXPECT_TRUE(f.hidden);
        EXPECT_EQ(icon->CurrentCast, IconFrame::Lost);
        EXPECT_EQ(played("Alligator.wav"), 1);
        break;
    case Fate::Points25:
    case Fate::Points100: {
        const bool bullsEye = c.fate == Fate::Points100;
        EXPECT_EQ(f.fate, FrogState::OnTarget);
        EXPECT_EQ(Score - scoreBefore, bullsEye ? 100 : 25);
        EXPECT_EQ(BullsEyes, bullsEye ? 1 : 0);
        EXPECT_EQ(icon->CurrentCast, bullsEye ? IconFrame::BullsEye : IconFrame::Scored25);
        EXPECT_EQ(Sprite("GotPoints")->CurrentCast, bullsEye ? PointsFrame::Got100 : PointsFrame::Got25);
        EXPECT_TRUE(Shows("GotPoints"));
        EXPECT_EQ(played("doorslam.wav"), 1);
        break;
    }
    }
    EXPECT_EQ(icon->QueueLength, 0) << "the icon still blinks";
}

INSTANTIATE_TEST_SUITE_P(
    Edges, EdgeTest,
    ::testing::Values(EdgeCase{"AtTheLeftEdgeIsWater", 24, &Left, 0, Fate::Water, FrogSeq::SplashLeftEdge},
                      EdgeCase{"InsideTheLeftEdgeScores", 24, &Left, 1, Fate::Points25, 0},
                      EdgeCase{"FarShortIsAPlainSplash", 8, &Left, -100, Fate::Water, FrogSeq::Splash},
                      EdgeCase{"JustShortSplashesNearTheEdge", 20, &Left, -31, Fate::Water, FrogSeq::SplashLeftEdge},
                      EdgeCase{"ThirtyTwoShortIsAPlainSplash", 20, &Left, -32, Fate::Water, FrogSeq::Splash},
                      EdgeCase{"AtTheRightEdgeIsTheAlligators", 31, &Right, 0, Fate::Alligator, 0},
                      EdgeCase{"InsideTheRightEdgeScores", 29, &Right, -1, Fate::Points25, 0},
                      EdgeCase{"AtTheLeftThirdIsABullsEye", 26, &ThirdFromLeft, 0, Fate::Points100, 0},
                      EdgeCase{"OnePixelLeftOfItScores25", 26, &ThirdFromLeft, -1, Fate::Points25, 0},
                      EdgeCase{"AtTheRightThirdIsABullsEye", 28, &ThirdFromRight, 0, Fate::Points100, 0},
                      EdgeCase{"OnePixelRightOfItScores25", 28, &ThirdFromRight, 1, Fate::Points25, 0}),
    [](const auto& p) { return std::string(p.param.label); });

// The same fates on the smallest screen the game takes.
INSTANTIATE_TEST_SUITE_P(
    SmallScreen, EdgeTest,
    ::testing::Values(EdgeCase{"OnTheTargetScores", 15, &Left, 1, Fate::Points25, 0, 640, 480},
                      EdgeCase{"InTheMiddleThirdIsABullsEye", 15, &ThirdFromLeft, 0, Fate::Points100, 0, 640, 480},
                      EdgeCase{"ShortIsASplash", 8, &Left, -100, Fate::Water, FrogSeq::Splash, 640, 480},
                      EdgeCase{"PastTheTargetIsTheAlligators", 20, &Right, 0, Fate::Alligator, 0, 640, 480}),
    [](const auto& p) { return std::string(p.param.label); });

// On 640 x 480 a throw at full power reaches the wall, 160 pixels further
// left, comes down it and is judged once at the water line, 120 pixels up.
TEST_F(FlightTest, OnASmallScreenTheWallIsReachedAndTheFrogJudgedOnce)
{
    EnterPlay(640, 480);
    ASSERT_TRUE(AwaitThrow());
    const size_t mark = SoundMark();
    const Flight f = ThrowAndFollow(SpeedFor(100));
    EXPECT_EQ(f.vx, 41);
    EXPECT_EQ(f.launch, (TPoint{kLaunch.X, kLaunch.Y - 120}));
    EXPECT_TRUE(std::any_of(f.steps.begin(), f.steps.end(), [](TPoint p) { return p.X == kWall - 160; }))
        << "the flight never reached the wall";
    EXPECT_EQ(f.judged, (TPoint{kWall - 160, kWaterLine - 120}));
    EXPECT_EQ(f.fate, FrogState::Bitten);
    Run(2000);
    const std::vector<std::string> sounds = SoundNamesSince(mark);
    auto played = [&](const char* name) { return std::count(sounds.begin(), sounds.end(), name); };
    EXPECT_EQ(played("FrogUh.wav") + played("newsplat.wav"), 1) << "the wall is met once";
    EXPECT_EQ(played("Alligator.wav"), 1);
    EXPECT_EQ(FrogIconGroup->Members[0]->CurrentCast, IconFrame::Lost);
    EXPECT_EQ(CurrentFrog, 1) << "the next frog came once";
}

// vx 34 and 35 reach the wall on the step that reaches the water line, and
// the step calls the bounds callback for each: the frog is judged once.
class WallAndWaterTest : public FlightTest, public ::testing::WithParamInterface<int> {};

TEST_P(WallAndWaterTest, AFrogsFateIsJudgedOnce)
{
    EnterPlay();
    ASSERT_TRUE(AwaitThrow());
    const size_t mark = SoundMark();
    const Flight f = ThrowAndFollow(GetParam());
    ASSERT_EQ(f.steps.size(), 21u);
    EXPECT_EQ(f.judged, (TPoint{kWall, kWaterLine}));
    EXPECT_EQ(f.fate, FrogState::Bitten);
    Run(2000);
    const std::vector<std::string> sounds = SoundNamesSince(mark);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Alligator.wav"), 1) << "the alligator bit twice";
    // Neither the wall nor a spike had a word in it.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "FrogUh.wav"), 0);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "newsplat.wav"), 0);
    EXPECT_EQ(SpikeHits, 0);
    EXPECT_EQ(FrogIconGroup->Members[0]->CurrentCast, IconFrame::Lost);
    EXPECT_EQ(FrogGroup->Members[0]->UserState, FrogState::Bitten);
    EXPECT_EQ(CurrentFrog, 1) << "the next frog came once";
}

INSTANTIATE_TEST_SUITE_P(Speeds, WallAndWaterTest, ::testing::Values(Speed::WallAndWater, Speed::WallAndWater + 1),
                         ByPrintedName());

// At the wall, on a spike or beside the spikes.
struct WallCase {
    const char* label;
    int vx;
    bool spike;
};

void PrintTo(const WallCase& c, std::ostream* os) { *os << c.label; }

class WallTest : public FlightTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallTest, TheFrogComesDownTheWallAndIsJudgedAtTheWaterLine)
{
    const WallCase& c = GetParam();
    EnterPlay();
    ASSERT_TRUE(AwaitThrow());
    TGraphicSprite* frog = Frog();
    const size_t mark = SoundMark();
    ThrowAtSpeed(c.vx);
    ASSERT_TRUE(RunUntil([&] { return frog->Position.X == kWall; }, 2000));
    const uint32_t atWall = Now();
    const int y = frog->Position.Y;
    EXPECT_EQ(frog->CurrentCast, FrogFrame::Wall);
    EXPECT_FALSE(frog->Cycling);
    const std::vector<std::string> sounds = SoundNamesSince(mark);
    EXPECT_EQ(sounds.back(), c.spike ? "newsplat.wav" : "FrogUh.wav");
    if (c.spike) {
        EXPECT_EQ(frog->UserState, FrogState::Impaled);
        // The first blood of the run.
        int bloodied = 0;
        for (int i = 0; i < SpikeGroup->Count; ++i)
            bloodied += SpikeGroup->Members[i]->CurrentCast == SpikeFrame::FirstBlood + 1;
        EXPECT_EQ(bloodied, 1);
        // It hangs there for 1200 ms, then drops slowly: 45 ms steps and one
        // pixel per step more each second step.
        ASSERT_TRUE(RunUntil([&] { return frog->Position.Y != y; }, 2000));
        EXPECT_GE(Now() - atWall, 1200u);
        EXPECT_LE(Now() - atWall, 1200u + 45u + 2 * 14u);
        EXPECT_EQ(frog->MotionInterval, 45);
        EXPECT_EQ(frog->Gravity, 1000);
    } else {
        EXPECT_EQ(frog->UserState, FrogState::SlidingDown);
        ASSERT_TRUE(RunUntil([&] { return frog->Position.Y != y; }, 100));
        EXPECT_EQ(frog->MotionInterval, 30);
        EXPECT_EQ(frog->Gravity, 8000);
    }
    // Down at the wall, beyond the target: the alligator's.
    ASSERT_TRUE(RunUntil([&] { return !OnItsWay(frog); }, 5000));
    EXPECT_EQ(frog->Position, (TPoint{kWall, kWaterLine}));
    EXPECT_EQ(frog->UserState, FrogState::Bitten);
    EXPECT_EQ(SoundNamesSince(mark).back(), "Alligator.wav");
}

INSTANTIATE_TEST_SUITE_P(Wall, WallTest,
                         ::testing::Values(WallCase{"OnASpike", Speed::OnSpike, true},
                                           WallCase{"BesideTheSpikes", Speed::WallLow, false}),
                         [](const auto& p) { return std::string(p.param.label); });

// In the water: the splash ends where the frog treads water, bubbling.
TEST_F(FlightTest, AFrogInTheWaterTreadsWaterWhereItsSplashEnded)
{
    EnterPlay();
    ASSERT_TRUE(AwaitThrow());
    const Flight f = ThrowAndFollow(Speed::Short);
    ASSERT_EQ(f.fate, FrogState::Splashing);
    TGraphicSprite* frog = FrogGroup->Members[0];
    const size_t mark = SoundMark();
    // Three pictures of 75 ms, then frame 11 for 120 + 200 + 300 + 5 x 200.
    ASSERT_TRUE(RunUntil([&] { return frog->UserState != FrogState::Splashing; }, 3000));
    EXPECT_EQ(frog->UserState, FrogState::TreadingWater);
    // Its home now, where the treading's first picture moves it from.
    EXPECT_EQ(frog->Home, (TPoint{frog->Position.X, frog->Position.Y - 1}));
    EXPECT_EQ(frog->SequenceQueue[0], FrogSeq::Tread);
    EXPECT_EQ(SoundNamesSince(mark).back(), "Bubbles.wav");
}

}  // namespace
