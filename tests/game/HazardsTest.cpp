// The hazards: the spikes on the wall, the birds that snatch frogs out of the
// air, the fish that hunt frogs in the water, and the alligator with its eyes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/PlayFixture.h"
#include "tests/support/CaseNames.h"

namespace {

// The flight's points from the catapult's tip: after n steps of speed vx.
TPoint FlightPoint(int vx, int n) { return TPoint{78 + vx * n, 401 - 80 * n + 4 * n * (n + 1)}; }

class HazardsTest : public PlayTest {
protected:
    // Steps until the frog in play, thrown at speed vx, has taken n steps
    // of its flight.
    bool AwaitFlightSteps(int vx, int n, uint32_t limitMs = 3000)
    {
        TGraphicSprite* frog = Frog();
        return RunUntil([&] { return frog->Moving && frog->Position == FlightPoint(vx, n); }, limitMs);
    }

    int Played(size_t mark, const char* name)
    {
        const std::vector<std::string> sounds = SoundNamesSince(mark);
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), name));
    }

    TGraphicSprite* Fish(int i) const { return FishGroup->Members[i]; }

    // Play begun and the first frog thrown short of the target, splashing.
    TGraphicSprite* FirstFrogInTheWater()
    {
        EnterPlay();
        EXPECT_TRUE(AwaitThrow());
        ThrowAndFollow(Speed::Short);
        return FrogGroup->Members[0];
    }

    // Round 2 under way: Bird00 flying, the first frog on the catapult.
    void EnterRoundTwo()
    {
        EnterPlay();
        ASSERT_TRUE(AwaitThrow());
        PlayToRound(2);
        ASSERT_TRUE(RunUntil([] { return BirdGroup->Members[0]->UserState == BirdState::Flying; }, 3100));
        ASSERT_TRUE(AwaitThrow());
    }

    // Round 2 under way and a frog thrown at speed vx clear of the birds;
    // returns a sound mark taken just before the throw.
    size_t ThrowInRoundTwo(int vx)
    {
        EnterRoundTwo();
        AwaitBirdsClearOf(vx);
        const size_t mark = SoundMark();
        ThrowAtSpeed(vx);
        return mark;
    }

    // Bird00, still, where the step from `from` to `to` crosses height y,
    // and dx to the right of that.
    TGraphicSprite* BirdOnStep(TPoint from, TPoint to, int y, int dx = 0)
    {
        TGraphicSprite* bird = BirdGroup->Members[0];
        bird->MoveTo(from.X + (to.X - from.X) * (y - from.Y) / (to.Y - from.Y) + dx, y);
        bird->StopMotion();
        return bird;
    }
};

// ---- Spikes -----------------------------------------------------------------------

TEST_F(HazardsTest, TheSpikesComeOutASecondAfterPlayBegins)
{
    EnterPlay();
    const size_t mark = SoundMark();
    const TGraphicSprite* spike = Sprite("Spike03");
    Run(990);
    EXPECT_EQ(spike->CurrentCast, SpikeFrame::Retracted);
    ASSERT_TRUE(RunUntil([&] { return spike->CurrentCast != SpikeFrame::Retracted; }, 30));
    // Three pictures, 67 ms each.
    EXPECT_EQ(spike->CurrentCast, 1);
    Run(67 * 2 + 14);
    for (int i = 0; i < SpikeGroup->Count; ++i) EXPECT_EQ(SpikeGroup->Members[i]->CurrentCast, SpikeFrame::Extended);
    EXPECT_EQ(Played(mark, "Spikes.wav"), 1);
}

TEST_F(HazardsTest, TheBloodPicturesTakeTurnsAcrossRoundsAndGames)
{
    EnterPlay();
    auto bloodied = [] {
        std::vector<int> frames;
        for (int i = 0; i < SpikeGroup->Count; ++i)
            if (SpikeGroup->Members[i]->CurrentCast >= SpikeFrame::FirstBlood)
                frames.push_back(SpikeGroup->Members[i]->CurrentCast);
        return frames;
    };
    // The run's first blood is "SpikeBlood2.bmp".
    ASSERT_TRUE(AwaitThrow());
    ThrowAndFollow(Speed::OnSpike);
    EXPECT_EQ(bloodied(), std::vector<int>{5});
    EXPECT_EQ(SpikeHits, 1);
    // The next round's spikes come out clean; its first blood is the third picture.
    ASSERT_TRUE(AwaitThrow());
    PlayToRound(2);
    EXPECT_TRUE(bloodied().empty());
    ASSERT_TRUE(AwaitThrow());
    AwaitBirdsClearOf(Speed::OnSpike);
    ThrowAndFollow(Speed::OnSpike);
    EXPECT_EQ(bloodied(), std::vector<int>{6});
    // A new game goes on where the run stands: the first picture.
    Key(VK_ESCAPE);
    Step();
    RestartGame();
    ASSERT_TRUE(AwaitThrow());
    ThrowAndFollow(Speed::OnSpike);
    EXPECT_EQ(bloodied(), std::vector<int>{4});
    // A frog between two spikes bloodies both, and the turn moves on twice.
    ASSERT_TRUE(AwaitThrow());
    const size_t mark = SoundMark();
    ThrowAndFollow(Speed::OnTwoSpikes);
    EXPECT_EQ(SpikeHits, 5);
    std::vector<int> frames = bloodied();
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(frames, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(Played(mark, "newsplat.wav"), 1);
}

// ---- Birds --------------------------------------------------------------------------

// Where a flying bird is put, against the frog's next step: the step from
// the flight's point n to n + 1 of a throw at speed 20.
enum class Height { Between, AtTheEnd, AtTheStart };

struct CatchCase {
    const char* label;
    int n;
    Height height;
    int dx;  // from where the step crosses the bird's height
    bool caught;
};

void PrintTo(const CatchCase& c, std::ostream* os) { *os << c.label; }

class BirdCatchTest : public HazardsTest, public ::testing::WithParamInterface<CatchCase> {};

TEST_P(BirdCatchTest, AFlyingBirdCatchesAFrogWhoseStepCrossesItsHeightNearIt)
{
    const CatchCase& c = GetParam();
    constexpr int vx = 20;
    const size_t mark = ThrowInRoundTwo(vx);
    TGraphicSprite* frog = Frog();
    const TPoint from = FlightPoint(vx, c.n), to = FlightPoint(vx, c.n + 1);
    int y = (from.Y + to.Y) / 2;
    if (c.height == Height::AtTheEnd) y = to.Y;
    if (c.height == Height::AtTheStart) y = from.Y;
    // In place before the frog reaches the step's start, where its next
    // step is tested; it stays there, still flying.
    ASSERT_TRUE(AwaitFlightSteps(vx, c.n - 1));
    ASSERT_EQ(frog->Position, FlightPoint(vx, c.n - 1));
    TGraphicSprite* bird = BirdOnStep(from, to, y, c.dx);
    ASSERT_EQ(bird->UserState, BirdState::Flying);
    const Flight f = FollowFlight();
    if (c.caught) {
        EXPECT_EQ(bird->UserState, BirdState::Grabbing);
        EXPECT_TRUE(f.hidden);
        EXPECT_EQ(f.fate, FrogState::Flying) << "the frog was judged";
        EXPECT_EQ(frog->Position, from) << "it is taken before the step that crosses";
        EXPECT_EQ(FrogIconGroup->Members[0]->CurrentCast, IconFrame::Lost);
        EXPECT_EQ(Played(mark, "BirdGrab.wav"), 1);
    } else {
        EXPECT_EQ(bird->UserState, BirdState::Flying);
        EXPECT_EQ(f.fate, FrogState::Splashing);
        EXPECT_EQ(Played(mark, "BirdGrab.wav"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reach, BirdCatchTest,
    ::testing::Values(CatchCase{"Down29PixelsRightOfIt", 14, Height::Between, 29, true},
                      CatchCase{"Down30PixelsRightOfIt", 14, Height::Between, 30, false},
                      CatchCase{"Down29PixelsLeftOfIt", 14, Height::Between, -29, true},
                      CatchCase{"Down30PixelsLeftOfIt", 14, Height::Between, -30, false},
                      CatchCase{"Up29PixelsRightOfIt", 3, Height::Between, 29, true},
                      CatchCase{"Up30PixelsLeftOfIt", 3, Height::Between, -30, false},
                      CatchCase{"AStepEndingOnItsHeight", 14, Height::AtTheEnd, 0, true},
                      CatchCase{"AStepStartingOnItsHeight", 14, Height::AtTheStart, 0, false}),
    [](const auto& p) { return std::string(p.param.label); });

// A bird in the way of the step that would reach the wall takes the frog
// first: it is judged once, taken, and neither the wall nor a spike has a
// word in it.
struct WallCatchCase {
    const char* label;
    int vx;
};

class BirdAtTheWallTest : public HazardsTest, public ::testing::WithParamInterface<WallCatchCase> {};

TEST_P(BirdAtTheWallTest, TakesTheFrogOnTheStepThatReachesTheWallAndItIsJudgedOnce)
{
    const int vx = GetParam().vx;
    constexpr int wall = 791;
    const size_t mark = ThrowInRoundTwo(vx);
    TGraphicSprite* frog = Frog();
    // The step from n to n + 1 is the first to reach the wall.
    int n = 0;
    while (FlightPoint(vx, n + 1).X < wall) ++n;
    const TPoint from = FlightPoint(vx, n), to = FlightPoint(vx, n + 1);
    ASSERT_TRUE(AwaitFlightSteps(vx, n - 1));
    TGraphicSprite* bird = BirdOnStep(from, to, (from.Y + to.Y) / 2);
    const Flight f = FollowFlight();
    ASSERT_TRUE(f.hidden);
    EXPECT_EQ(bird->UserState, BirdState::Grabbing);
    EXPECT_EQ(f.fate, FrogState::Flying) << "the frog was judged";
    EXPECT_EQ(frog->Position, from);
    Run(2000);
    EXPECT_FALSE(frog->Visible);
    EXPECT_LT(frog->Position.X, wall) << "the frog went on to the wall";
    EXPECT_NE(frog->CurrentCast, FrogFrame::Wall);
    EXPECT_EQ(frog->UserState, FrogState::Flying);
    EXPECT_EQ(Played(mark, "BirdGrab.wav"), 1);
    EXPECT_EQ(Played(mark, "FrogUh.wav") + Played(mark, "newsplat.wav"), 0);
    EXPECT_EQ(Played(mark, "splash.wav") + Played(mark, "Alligator.wav"), 0);
    EXPECT_EQ(SpikeHits, 0);
    for (int i = 0; i < SpikeGroup->Count; ++i)
        EXPECT_LT(SpikeGroup->Members[i]->CurrentCast, SpikeFrame::FirstBlood) << "spike " << i << " bloodied";
    EXPECT_EQ(FrogIconGroup->Members[0]->CurrentCast, IconFrame::Lost);
    EXPECT_EQ(CurrentFrog, 1) << "the next frog came once";
}

INSTANTIATE_TEST_SUITE_P(Wall, BirdAtTheWallTest,
                         ::testing::Values(WallCatchCase{"OnASpike", Speed::OnSpike},
                                           WallCatchCase{"BesideTheSpikes", Speed::WallLow}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(HazardsTest, AFrogTakenByABirdNeverReachesTheWaterAndTheAlligatorGoesBackToIdling)
{
    constexpr int vx = Speed::PastTarget;
    const size_t mark = ThrowInRoundTwo(vx);
    TGraphicSprite* frog = Frog();
    TGraphicSprite* alligator = Sprite("Alligator01");
    // Past three quarters of the way the alligator lies in wait; then the
    // bird is put on the frog's way down.
    ASSERT_TRUE(AwaitFlightSteps(vx, 18));
    ASSERT_TRUE(AlligatorBusy);
    const TPoint from = FlightPoint(vx, 19), to = FlightPoint(vx, 20);
    TGraphicSprite* bird = BirdOnStep(from, to, (from.Y + to.Y) / 2);
    const Flight f = FollowFlight();
    ASSERT_TRUE(f.hidden);
    const uint32_t taken = Now();
    EXPECT_FALSE(AlligatorBusy);
    EXPECT_EQ(alligator->SequenceQueue[0], AlligatorSeq::Idle);
    EXPECT_GT(alligator->QueueLength, 0);
    // The frog stays hidden where it was taken; the next frog comes 1000 ms later.
    ASSERT_TRUE(RunUntil([] { return CurrentFrog == 1; }, 1100));
    EXPECT_GE(Now() - taken, 1000u);
    EXPECT_FALSE(frog->Visible);
    EXPECT_EQ(frog->Position, from);
    EXPECT_EQ(frog->UserState, FrogState::Flying);
    EXPECT_EQ(Played(mark, "splash.wav") + Played(mark, "Alligator.wav"), 0);
    // The bird carries it off to the left and comes back 3 to 6 s later.
    ASSERT_TRUE(RunUntil([&] { return bird->UserState == BirdState::Carrying; }, 400));
    EXPECT_LT(bird->Velocity.X, 0);
    ASSERT_TRUE(RunUntil([&] { return bird->UserState == BirdState::Resting; }, 10000));
    EXPECT_EQ(bird->Position, bird->Home);
    const uint32_t gone = Now();
    ASSERT_TRUE(RunUntil([&] { return bird->UserState == BirdState::Flying; }, 6100));
    EXPECT_GE(Now() - gone, 3000u);
}

TEST_F(HazardsTest, ABirdTurnsInTheFarHalfOfItsWay)
{
    EnterRoundTwo();
    TGraphicSprite* bird = BirdGroup->Members[0];
    std::vector<int> turns;
    int x = bird->Position.X, way = bird->Velocity.X;
    ASSERT_EQ(way, 12);
    for (int t = 0; t < 120000 && turns.size() < 12; ++t) {
        Step();
        if (bird->Velocity.X != way) {
            turns.push_back(x);
            way = bird->Velocity.X;
        }
        x = bird->Position.X;
        EXPECT_EQ(bird->CurrentCast / 10 * 10, way > 0 ? 0 : 10) << "frames for the other way";
    }
    ASSERT_EQ(turns.size(), 12u);
    int from = -50;
    for (size_t i = 0; i < turns.size(); ++i) {
        if (i % 2 == 0) {  // flying right
            const int h = (800 - from) / 2;
            EXPECT_GE(turns[i], from + h - 1) << "turn " << i;
            EXPECT_LE(turns[i], std::max(770, from + h)) << "turn " << i;
        } else {
            EXPECT_GE(turns[i], 30) << "turn " << i;
            EXPECT_LE(turns[i], 29 + from / 2) << "turn " << i;
        }
        from = turns[i];
    }
}

// ---- Fish ----------------------------------------------------------------------------

// A fish this far from where a frog comes up out of its first splash picture.
struct SplashCase {
    int d;
    bool backsOff;
};

std::ostream& operator<<(std::ostream& os, const SplashCase& c)
{
    return os << c.d << " pixels" << (c.backsOff ? " backs off" : " strikes");
}

class SplashingPreyTest : public HazardsTest, public ::testing::WithParamInterface<SplashCase> {};

TEST_P(SplashingPreyTest, AFrogStillSplashingIsNeverStruck)
{
    const SplashCase& c = GetParam();
    EnterPlay();
    ASSERT_TRUE(AwaitThrow());
    ThrowAtSpeed(Speed::Short);
    TGraphicSprite* frog = Frog();
    TGraphicSprite* fish = Fish(0);
    ASSERT_TRUE(AwaitFlightSteps(Speed::Short, 20));
    // The splash's first picture moves the frog 3 to the right.
    const int frogX = FlightPoint(Speed::Short, 21).X + 3;
    fish->MoveTo(frogX + c.d, fish->Position.Y);
    fish->StopMotion();
    Fish(1)->MoveTo(frogX + 200, Fish(1)->Position.Y);
    ASSERT_TRUE(RunUntil([&] { return frog->UserState == FrogState::Splashing; }, 100));
    ASSERT_EQ(frog->Position.X, frogX);
    if (c.backsOff) {
        EXPECT_EQ(fish->Velocity.X, 2) << "away from the frog";
        EXPECT_EQ(fish->MotionInterval, 10);
    } else {
        EXPECT_EQ(fish->Velocity.X, -2) << "towards the frog";
        EXPECT_EQ(fish->BoundsRect.Left, frogX + 52);
    }
    EXPECT_EQ(FishPrey[0], nullptr);
    bool struck = false;
    RunUntil(
        [&] {
            struck = struck || frog->UserState == FrogState::BeingEaten;
            return frog->UserState != FrogState::Splashing;
        },
        3000);
    EXPECT_FALSE(struck);
    EXPECT_EQ(frog->UserState, FrogState::TreadingWater);
}

INSTANTIATE_TEST_SUITE_P(Distances, SplashingPreyTest,
                         ::testing::Values(SplashCase{50, true}, SplashCase{53, true}, SplashCase{54, false}),
                         ByPrintedName());

TEST_F(HazardsTest, AFishWaitsWithinReachThenEatsTheFrogWhichGoesBehindTheOthers)
{
    // The second frog in the water: the first, on the target, is drawn before it.
    EnterPlay();
    ASSERT_TRUE(AwaitThrow());
    ThrowAndFollow(Speed::OnTarget);
    ASSERT_TRUE(AwaitThrow());
    ThrowAndFollow(Speed::Short);
    TGraphicSprite* frog = FrogGroup->Members[1];
    ASSERT_GT(frog->SceneIndex, FrogGroup->Members[0]->SceneIndex);
    ASSERT_TRUE(RunUntil([&] { return FishPrey[0] == frog || FishPrey[1] == frog; }, 30000));
    const int hunter = FishPrey[0] == frog ? 0 : 1;
    TGraphicSprite* fish = Fish(hunter);
    const uint32_t waiting = Now();
    EXPECT_FALSE(fish->Moving);
    EXPECT_LE(std::abs(frog->Position.X - fish->Position.X), 54);
    EXPECT_EQ(frog->SequenceQueue[0], FrogSeq::Scared);
    const bool left = frog->Position.X < fish->Position.X;
    EXPECT_EQ(fish->CurrentCast / 2 * 2, left ? 10 : 2) << "it smiles at the frog";
    const size_t mark = SoundMark();
    ASSERT_TRUE(RunUntil([&] { return frog->UserState == FrogState::BeingEaten; }, 1600));
    EXPECT_GE(Now() - waiting, 1500u);
    EXPECT_EQ(fish->SequenceQueue[0], left ? FishSeq::EatLeft : FishSeq::EatRight);
    EXPECT_EQ(frog->SequenceQueue[0], FrogSeq::TornApart);
    EXPECT_EQ(Played(mark, "evilmoan.wav"), 1);
    const int first = FrogGroup->Members[0]->SceneIndex;
    int lowest = first;
    for (int i = 0; i < FrogGroup->Count; ++i) lowest = std::min(lowest, FrogGroup->Members[i]->SceneIndex);
    EXPECT_EQ(frog->SceneIndex, lowest) << "the eaten frog is drawn first of the frogs";
    EXPECT_GT(first, frog->SceneIndex) << "the two changed places";
    // Torn apart in 2200 ms; the last picture stays.
    ASSERT_TRUE(RunUntil([&] { return frog->UserState == FrogState::Eaten; }, 2300));
    EXPECT_EQ(frog->CurrentCast, 33);
    EXPECT_TRUE(frog->Visible);
}

TEST_F(HazardsTest, TwoFishMayEatOneFrog)
{
    TGraphicSprite* frog = FirstFrogInTheWater();
    ASSERT_EQ(frog->UserState, FrogState::Splashing);
    ASSERT_TRUE(RunUntil([&] { return frog->UserState == FrogState::TreadingWater; }, 3000));
    // One fish on each side, a little beyond reach: both come and wait.
    Fish(0)->MoveTo(frog->Position.X + 60, Fish(0)->Position.Y);
    Fish(1)->MoveTo(frog->Position.X - 60, Fish(1)->Position.Y);
    PlanFish(Scene(), Fish(0));
    PlanFish(Scene(), Fish(1));
    ASSERT_TRUE(RunUntil([&] { return FishPrey[0] == frog && FishPrey[1] == frog; }, 1000));
    const size_t mark = SoundMark();
    ASSERT_TRUE(RunUntil([&] { return Fish(0)->QueueLength > 0 && Fish(1)->QueueLength > 0; }, 2000));
    EXPECT_EQ(Fish(0)->SequenceQueue[0], FishSeq::EatLeft);
    EXPECT_EQ(Fish(1)->SequenceQueue[0], FishSeq::EatRight);
    EXPECT_EQ(Played(mark, "evilmoan.wav"), 2);
    // The frog is torn apart once, not started over by the second fish.
    EXPECT_EQ(frog->UserState, FrogState::BeingEaten);
    ASSERT_TRUE(RunUntil([&] { return frog->UserState == FrogState::Eaten; }, 2300));
}

TEST_F(HazardsTest, AFishWhosePreyStillSplashesLooksAgainEvery600Ms)
{
    TGraphicSprite* frog = FirstFrogInTheWater();
    ASSERT_EQ(frog->UserState, FrogState::Splashing);
    ASSERT_TRUE(RunUntil([&] { return FishPrey[0] == frog || FishPrey[1] == frog; }, 30000));
    TGraphicSprite* fish = Fish(FishPrey[0] == frog ? 0 : 1);
    // Play never gets here by itself: the frog splashes again while the fish waits.
    frog->UserState = FrogState::Splashing;
    const uint32_t waiting = Now();
    ASSERT_TRUE(RunUntil([&] { return fish->TimerDeadlines[Slot::FishRecheck] != 0; }, 1600));
    EXPECT_GE(Now() - waiting, 1500u);
    for (int look = 0; look < 3; ++look) {
        const int32_t due = fish->TimerDeadlines[Slot::FishRecheck];
        ASSERT_TRUE(RunUntil([&] { return fish->TimerDeadlines[Slot::FishRecheck] != due; }, 700));
        EXPECT_GE(static_cast<int32_t>(Now()), due);
        EXPECT_EQ(fish->TimerDeadlines[Slot::FishRecheck] - static_cast<int32_t>(Now()), 600) << "it looks again";
        EXPECT_EQ(fish->QueueLength, 0) << "it struck a splashing frog";
    }
    frog->UserState = FrogState::TreadingWater;
    ASSERT_TRUE(RunUntil([&] { return frog->UserState == FrogState::BeingEaten; }, 700));
}

TEST_F(HazardsTest, AFrogLeftAloneIsNeverChosen)
{
    TGraphicSprite* frog = FirstFrogInTheWater();
    ASSERT_EQ(frog->UserState, FrogState::Splashing);
    // Its splash ends after another state was set.
    frog->UserState = FrogState::Waiting;
    ASSERT_TRUE(RunUntil([&] { return frog->UserState == FrogState::LeftAlone; }, 3000));
    for (int t = 0; t < 20000; ++t) {
        Step();
        ASSERT_TRUE(FishPrey[0] != frog && FishPrey[1] != frog) << "chosen after " << t << " ms";
    }
    EXPECT_EQ(frog->UserState, FrogState::LeftAlone);
}

// ---- The alligator -------------------------------------------------------------------

struct BiteCase {
    const char* label;
    int vx;
    bool targetAtLanding;  // the target's right edge moved to the landing
    int side;              // where it bites from the landing: 1 beyond it (from the right), -1 short of it
};

void PrintTo(const BiteCase& c, std::ostream* os) { *os << c.label; }

class AlligatorTest : public HazardsTest, public ::testing::WithParamInterface<BiteCase> {};

TEST_P(AlligatorTest, LiesInWaitAtThreeQuartersAndBitesSixteenPixelsFromTheLanding)
{
    const BiteCase& c = GetParam();
    EnterPlay();
    ASSERT_TRUE(AwaitThrow());
    if (c.targetAtLanding) Sprite("Target")->MoveBy(78 + 21 * c.vx - StageRectOf("Target").Right, 0);
    TGraphicSprite* alligator = Sprite("Alligator01");
    TGraphicSprite* frog = Frog();
    ThrowAtSpeed(c.vx);
    ASSERT_TRUE(RunUntil([&] { return frog->Moving; }, 1000));
    ASSERT_TRUE(AlligatorWatch);
    const int landing = PredictedLandingX;
    EXPECT_TRUE(Shows("Eyes"));
    // The step that passes three quarters of the landing's x readies it, no sooner.
    ASSERT_TRUE(RunUntil([&] { return AlligatorBusy; }, 1000));
    EXPECT_GE(frog->Position.X, landing * 3 / 4);
    EXPECT_LT(frog->Position.X - c.vx, landing * 3 / 4);
    EXPECT_FALSE(AlligatorWatch);
    const int bite = landing + 16 * c.side;
    const int home = alligator->Home.X;
    EXPECT_NEAR(alligator->Position.X, (bite + home) / 2, 1);
    EXPECT_EQ(alligator->Position.Y, alligator->Home.Y);
    EXPECT_EQ(alligator->CurrentCast, c.side > 0 ? 9 : 3) << "jaws open towards the landing";
    EXPECT_FALSE(Shows("Eyes"));
    EXPECT_EQ(alligator->QueueLength, 0);
    // It bites where the frog comes down.
    const size_t mark = SoundMark();
    const Flight f = FollowFlight();
    EXPECT_EQ(f.fate, FrogState::Bitten);
    EXPECT_EQ(alligator->Position, (TPoint{bite, alligator->Home.Y}));
    EXPECT_EQ(alligator->SequenceQueue[0], c.side > 0 ? AlligatorSeq::BiteLeft : AlligatorSeq::BiteRight);
    EXPECT_EQ(Played(mark, "Alligator.wav"), 1);
    // Four pictures of 180 ms and a rest of 500: then it bobs and creeps home.
    ASSERT_TRUE(RunUntil([] { return !AlligatorBusy; }, 1300));
    EXPECT_EQ(alligator->SequenceQueue[0], AlligatorSeq::Idle);
    EXPECT_EQ(std::abs(alligator->Position.X - bite), std::min(4, std::abs(home - bite)));
}

INSTANTIATE_TEST_SUITE_P(Landings, AlligatorTest,
                         ::testing::Values(BiteCase{"AtTheTargetsRightEdge", Speed::PastTarget, true, 1},
                                           BiteCase{"AtTheWall", Speed::WallLow, false, -1}),
                         [](const auto& p) { return std::string(p.param.label); });

// The eyes' look at a frog (dx, dy) away from them.
struct LookCase {
    int dx, dy;
    int frame;
};

TEST_F(HazardsTest, TheEyesLookTowardsTheFrog)
{
    const LookCase cases[] = {
        // Above them: straight up below about 6 degrees, then a little, half
        // and far to its side at about 26 and 56 degrees.
        {104, -1000, 3}, {105, -1000, 4}, {487, -1000, 4}, {488, -1000, 5}, {1482, -1000, 5}, {1483, -1000, 6},
        {-104, -1000, 3}, {-105, -1000, 2}, {-488, -1000, 1}, {-1483, -1000, 0}, {0, -10, 3},
        // Level with them or below: ahead within 6 pixels, else far to its side.
        {6, 0, 3}, {7, 0, 6}, {-6, 40, 3}, {-7, 40, 0}};
    EnterPlay();
    ASSERT_TRUE(AwaitThrow());
    ThrowAtSpeed(Speed::Short);
    TGraphicSprite* frog = Frog();
    TGraphicSprite* eyes = Sprite("Eyes");
    ASSERT_TRUE(RunUntil([&] { return frog->Moving; }, 1000));
    // The eyes look before the frog moves in a frame: put them where the
    // frog stands, and see what they make of it when they next look.
    for (const LookCase& c : cases) {
        const int32_t armed = eyes->TimerDeadlines[Slot::EyesFollow];
        ASSERT_NE(armed, 0);
        bool looked = false;
        for (int t = 0; t < 40 && !looked; ++t) {
            eyes->MoveTo(frog->Position.X - c.dx, frog->Position.Y - c.dy);
            Step();
            looked = eyes->TimerDeadlines[Slot::EyesFollow] != armed;
        }
        ASSERT_TRUE(looked);
        EXPECT_EQ(eyes->CurrentCast, c.frame) << "a frog (" << c.dx << ", " << c.dy << ") away";
    }
    ASSERT_TRUE(OnItsWay(frog)) << "the flight ended before every look was checked";
}

TEST_F(HazardsTest, TheEyesRestAfterAFateAndPeekBetweenThrows)
{
    EnterPlay();
    ASSERT_TRUE(AwaitThrow());
    TGraphicSprite* eyes = Sprite("Eyes");
    const Flight f = ThrowAndFollow(Speed::Short);
    ASSERT_EQ(f.fate, FrogState::Splashing);
    // They keep their last look for 500 ms, then go.
    const int frame = eyes->CurrentCast;
    Run(480);
    EXPECT_TRUE(eyes->Visible);
    EXPECT_EQ(eyes->CurrentCast, frame);
    ASSERT_TRUE(RunUntil([&] { return !eyes->Visible; }, 40));
    // 1200 ms later they peek for 300 ms, looking left, and again 1.2 to 5.2 s later.
    const uint32_t rested = Now();
    ASSERT_TRUE(RunUntil([&] { return eyes->Visible; }, 1300));
    EXPECT_GE(Now() - rested, 1200u);
    EXPECT_EQ(eyes->CurrentCast, 0);
    const uint32_t peeked = Now();
    ASSERT_TRUE(RunUntil([&] { return !eyes->Visible; }, 400));
    EXPECT_GE(Now() - peeked, 300u);
    const uint32_t hid = Now();
    ASSERT_TRUE(RunUntil([&] { return eyes->Visible; }, 5300));
    EXPECT_GE(Now() - hid, 1200u);
}

}  // namespace
