// The hidden figure: called up and put away with Ctrl+X, steered with the
// arrows and Shift held and released on the virtual clock, its climb and
// fall, the target it stands on or bounces off, and the marked game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "scenes/Scenes.h"
#include "stage/Stage.h"
#include "tests/game/PlayFixture.h"

namespace {

constexpr int kControlStep = 200;  // ms
// A timer fires in the first frame of the scene at or after its time.
constexpr int kFrame = 15;

bool InJumpPose(const TGraphicSprite* santa)
{
    return santa->CurrentCast == SantaFrame::JumpRight || santa->CurrentCast == SantaFrame::JumpLeft;
}

// The value after `key` in a registration address ("&key2=" ...).
std::string Query(const std::string& address, const std::string& key)
{
    const size_t at = address.find(key);
    if (at == std::string::npos) return "(missing)";
    const size_t from = at + key.size();
    return address.substr(from, address.find('&', from) - from);
}

bool Has(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Address()
{
    char address[kScoreAddressSize];
    BuildScoreAddress(address, sizeof address);
    return address;
}

class SantaTest : public PlayTest {
protected:
    // As the keyboard gives it: Ctrl down, X down and up, Ctrl up.
    void CtrlX()
    {
        KeyDown(VK_CONTROL, ssCtrl);
        Key('X', ssCtrl);
        KeyUp(VK_CONTROL);
    }

    // Called up during play and standing at (x, y), once the play has made
    // its own sounds: the spikes out and the first frog on the catapult.
    void ShowAt(int x, int y)
    {
        EnterPlay();
        ASSERT_TRUE(RunUntil([this] { return ReadyToThrow && !platform.waveOut.playing; }, 5000));
        CtrlX();
        ASSERT_TRUE(Santa()->Visible);
        Santa()->MoveTo(x, y);
    }

    // Every key let go, the figure put away and called up again, at (x, y).
    void CallUpAgainAt(int x, int y)
    {
        for (uint16_t key : {VK_SHIFT, VK_LEFT, VK_RIGHT}) KeyUp(key);
        if (Santa()->Visible) CtrlX();
        CtrlX();
        Santa()->MoveTo(x, y);
    }

    TGraphicSprite* Santa() const { return Sprite("Santa"); }
    TPoint At() const { return Santa()->Position; }
    void CheckCtrlX(const std::function<void()>& press);
    void CheckPutAway();
    bool Standing() const { return Santa()->Visible && !Santa()->Moving; }

    // Steps `ms` milliseconds; before each step `each` may press keys (it is
    // given the time since the call). Returns the times at which the figure
    // took its jump pose.
    std::vector<int> JumpPoses(int ms, const std::function<void(int)>& each = nullptr)
    {
        std::vector<int> poses;
        int shown = Santa()->CurrentCast;
        auto look = [&](int t) {
            const int now = Santa()->CurrentCast;
            if (InJumpPose(Santa()) && now != shown) poses.push_back(t);
            shown = now;
        };
        for (int t = 0; t < ms; ++t) {
            if (each) {
                each(t);
                look(t);
            }
            Step();
            look(t + 1);
        }
        return poses;
    }

    // Steps until the figure has come to rest (or `limitMs` passed) and
    // returns every place it moved to, in order.
    std::vector<TPoint> PathUntilStanding(int limitMs)
    {
        std::vector<TPoint> path{At()};
        for (int t = 0; t < limitMs && !Standing(); ++t) {
            Step();
            if (!(At() == path.back())) path.push_back(At());
        }
        return path;
    }

    // Steps until a sound starts; returns its name and leaves the clock there.
    std::string NextSound(int limitMs)
    {
        const size_t mark = SoundMark();
        for (int t = 0; t < limitMs; ++t) {
            Step();
            const std::vector<std::string> names = SoundNamesSince(mark);
            if (!names.empty()) return names.front();
        }
        return "(none)";
    }
};

// ---- Ctrl+X and the marked game ---------------------------------------------

// Ctrl+X, then again: called up facing left at its home with the game
// marked, then put away with the mark kept.
void SantaTest::CheckCtrlX(const std::function<void()>& press)
{
    ASSERT_FALSE(Santa()->Visible);
    EXPECT_FALSE(CheatMark);
    const size_t mark = SoundMark();
    press();
    EXPECT_TRUE(Santa()->Visible);
    EXPECT_EQ(At(), RecordedPlace("Santa"));
    EXPECT_EQ(Santa()->CurrentCast, SantaFrame::Left);
    EXPECT_FALSE(SantaFacesRight);
    EXPECT_TRUE(CheatMark);
    Run(100);
    EXPECT_TRUE(Has(SoundNamesSince(mark), "BepBeep.wav"));
    EXPECT_TRUE(Standing()) << "it rests until Shift is held";

    press();
    EXPECT_FALSE(Santa()->Visible);
    EXPECT_TRUE(CheatMark) << "putting the figure away keeps the mark";
}

TEST_F(SantaTest, CtrlXDuringPlayCallsTheFigureUpAndMarksTheGame)
{
    EnterPlay();
    Key('X');
    EXPECT_FALSE(Santa()->Visible) << "X without Ctrl";
    CheckCtrlX([this] { CtrlX(); });
}

TEST_F(SantaTest, CtrlXCallsTheFigureUpEvenWhileTheTitlePageIsUp)
{
    EnterGame();
    ASSERT_TRUE(TitleShowing);
    bool titleWasUp = false;
    // The X with Ctrl held, as it arrives while the page is up (the page
    // turns with it: every key turns it).
    CheckCtrlX([this, &titleWasUp] {
        titleWasUp = titleWasUp || TitleShowing;
        KeyDown('X', ssCtrl);
        KeyUp('X', ssCtrl);
    });
    EXPECT_TRUE(titleWasUp);
}

TEST_F(SantaTest, CalledUpAgainItComesBackHomeAtRest)
{
    ShowAt(300, 300);
    KeyDown(VK_SHIFT, ssShift);
    Run(500);
    ASSERT_TRUE(Santa()->Moving);
    CtrlX();
    EXPECT_FALSE(Santa()->Moving);
    KeyUp(VK_SHIFT);
    CtrlX();
    EXPECT_EQ(At(), RecordedPlace("Santa"));
    Run(1000);
    EXPECT_EQ(At(), RecordedPlace("Santa"));
}

TEST_F(SantaTest, TheMarkedGameRegistersWithMinusOneForBothChecksUntilTheNextGame)
{
    EnterPlay();
    EXPECT_NE(Query(Address(), "&key2="), "-1") << "an unmarked game";
    CtrlX();
    CtrlX();
    Key(VK_ESCAPE);
    ASSERT_TRUE(RunUntil([this] { return std::string(SceneName()) == "Exit"; }, 100));

    const std::string marked = Address();
    EXPECT_EQ(Query(marked, "&key2="), "-1") << marked;
    EXPECT_EQ(Query(marked, "&roundkey="), "-1") << marked;
    EXPECT_EQ(Query(marked, "&key1="), std::to_string(GameStamp)) << marked;

    RestartGame();
    EXPECT_FALSE(CheatMark);
    EXPECT_NE(Query(Address(), "&key2="), "-1");
    EXPECT_NE(Query(Address(), "&roundkey="), "-1");
}

// ---- Keys -------------------------------------------------------------------

TEST_F(SantaTest, ShiftPushesUpAndTheArrowsSideways)
{
    struct Case {
        const char* keys;
        std::vector<uint16_t> held;
        int wayX;  // -1 left, 0 straight, 1 right
        int facing;
    };
    const Case cases[] = {
        {"Shift", {VK_SHIFT}, 0, SantaFrame::Left},
        {"Shift, Right", {VK_SHIFT, VK_RIGHT}, 1, SantaFrame::Right},
        {"Shift, Left", {VK_SHIFT, VK_LEFT}, -1, SantaFrame::Left},
        {"Left, Right, Shift", {VK_LEFT, VK_RIGHT, VK_SHIFT}, 0, SantaFrame::Right},
        {"Right, Left, Shift", {VK_RIGHT, VK_LEFT, VK_SHIFT}, 0, SantaFrame::Left},
    };
    EnterPlay();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        CallUpAgainAt(400, 300);
        for (uint16_t key : c.held) KeyDown(key, key == VK_SHIFT ? ssShift : 0);
        Run(650);
        const TPoint at = At();
        EXPECT_LT(at.Y, 300 - 20) << "it climbs";
        EXPECT_EQ(at.X > 400, c.wayX > 0) << at.X;
        EXPECT_EQ(at.X < 400, c.wayX < 0) << at.X;
        Run(100);  // out of the jump pose
        EXPECT_EQ(Santa()->CurrentCast, c.facing);
    }
}

TEST_F(SantaTest, WithoutShiftTheArrowsOnlyTurnTheFigure)
{
    ShowAt(400, 300);
    const TPoint start = At();
    KeyDown(VK_RIGHT);
    EXPECT_EQ(Santa()->CurrentCast, SantaFrame::Right);
    EXPECT_TRUE(SantaFacesRight);
    Run(700);
    KeyUp(VK_RIGHT);
    KeyDown(VK_LEFT);
    EXPECT_EQ(Santa()->CurrentCast, SantaFrame::Left);
    EXPECT_FALSE(SantaFacesRight);
    Run(700);
    KeyUp(VK_LEFT);
    EXPECT_EQ(At(), start);
    EXPECT_TRUE(Standing());
}

TEST_F(SantaTest, HeldKeysThatRepeatActOnce)
{
    ShowAt(400, 500);
    // The keyboard repeats a held key every 33 ms.
    const std::vector<int> poses = JumpPoses(1000, [this](int t) {
        if (t % 33 == 0) KeyDown(VK_SHIFT, ssShift);
        if (t >= 300 && t % 33 == 0) KeyDown(VK_RIGHT);
    });
    // Shift at 0 and Right at 330 act at once; the repeats leave the rhythm alone.
    ASSERT_GE(poses.size(), 5u);
    EXPECT_EQ(poses[0], 0);
    EXPECT_GE(poses[1], kControlStep);
    EXPECT_LE(poses[1], kControlStep + kFrame);
    EXPECT_EQ(poses[2], 330);
    for (size_t i = 3; i < poses.size(); ++i) {
        EXPECT_GE(poses[i] - poses[i - 1], kControlStep) << "pose " << i;
        EXPECT_LE(poses[i] - poses[i - 1], kControlStep + kFrame) << "pose " << i;
    }
}

TEST_F(SantaTest, AFirstPressActsAtOnceAndRestartsTheRhythm)
{
    ShowAt(400, 500);
    KeyDown(VK_SHIFT, ssShift);
    Run(350);
    // The control steps came at 0 and about 200, each pose shown for 100 ms;
    // the next step would be due at about 400.
    const std::vector<int> poses = JumpPoses(500, [this](int t) {
        if (t == 0) KeyDown(VK_LEFT);
    });
    ASSERT_GE(poses.size(), 3u);
    EXPECT_EQ(poses[0], 0);
    EXPECT_GE(poses[1], kControlStep);
    EXPECT_LE(poses[1], kControlStep + kFrame);
    EXPECT_GE(poses[2] - poses[1], kControlStep);
    EXPECT_LT(At().X, 400);
}

TEST_F(SantaTest, ShiftHeldBeforeTheFigureShowsLiftsItAtTheNextControlStep)
{
    EnterPlay();
    KeyDown(VK_SHIFT, ssShift);
    Run(1000);
    CtrlX();
    const TPoint home = At();
    // The control steps ran while it was away, so no new press is needed.
    EXPECT_TRUE(RunUntil([&] { return At().Y < home.Y; }, kControlStep + kFrame + 40));
}

// ---- Climb and fall -----------------------------------------------------------

TEST_F(SantaTest, TheClimbStopsAtTheTopAndTheFigureFallsFromRestAtMost14PixelsAStep)
{
    EnterPlay();
    CtrlX();
    const int x = At().X;
    KeyDown(VK_SHIFT, ssShift);
    ASSERT_TRUE(RunUntil([this] { return At().Y <= Santa()->BoundsRect.Top; }, 10000));
    KeyUp(VK_SHIFT);
    EXPECT_EQ(At().Y, 0);
    EXPECT_EQ(Santa()->GetVelocity(), (TPoint{0, 0})) << "the climb stops at the top";

    const size_t mark = SoundMark();
    const std::vector<TPoint> path = PathUntilStanding(5000);
    // From rest, gravity of 0.4 pixel a step gives 0, 0, 1, 1, 2, 2, 2, 3 ...
    ASSERT_GE(path.size(), 4u);
    EXPECT_EQ(path[1].Y, 1);
    EXPECT_EQ(path[2].Y, 2);
    EXPECT_EQ(path[3].Y, 4);
    int fastest = 0;
    for (size_t i = 1; i + 1 < path.size(); ++i) {
        fastest = std::max(fastest, path[i].Y - path[i - 1].Y);
        EXPECT_EQ(path[i].X, x) << "it falls straight down";
    }
    EXPECT_EQ(fastest, 14);
    // Straight down from its home it comes back onto the target.
    EXPECT_TRUE(Standing());
    EXPECT_LE(StageRectOf("Santa").Bottom, StageRectOf("Target").Top + 4);
    EXPECT_TRUE(Has(SoundNamesSince(mark), "doorslam.wav"));
}

TEST_F(SantaTest, FrictionStopsTheSidewaysDriftBeforeItLandsOnTheBottom)
{
    ShowAt(300, 400);
    KeyDown(VK_SHIFT, ssShift);
    Run(600);
    KeyDown(VK_RIGHT);
    KeyUp(VK_RIGHT);
    KeyUp(VK_SHIFT);
    const size_t mark = SoundMark();
    const std::vector<TPoint> path = PathUntilStanding(5000);
    ASSERT_TRUE(Standing());
    int last = 1000;
    size_t stoppedAt = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        const int dx = path[i].X - path[i - 1].X;
        EXPECT_GE(dx, 0);
        EXPECT_LE(dx, last) << "step " << i;
        last = dx;
        if (dx > 0) stoppedAt = i + 1;
    }
    EXPECT_LT(stoppedAt + 5, path.size()) << "still drifting when it landed";
    EXPECT_GT(At().X, 320);
    // It stands on the bottom of its bounds, its boots on the stage's edge.
    EXPECT_EQ(At().Y, Santa()->BoundsRect.Bottom - 1);
    EXPECT_EQ(StageRectOf("Santa").Bottom, 600);
    EXPECT_TRUE(Has(SoundNamesSince(mark), "doorslam.wav"));
}

TEST_F(SantaTest, ItBouncesOffTheSidesOfTheStage)
{
    ShowAt(700, 400);
    KeyDown(VK_SHIFT, ssShift);
    KeyDown(VK_RIGHT);
    int rightmost = 0;
    bool cameBack = false;
    for (int t = 0; t < 3000 && !cameBack; ++t) {
        Step();
        rightmost = std::max(rightmost, StageRectOf("Santa").Right);
        cameBack = rightmost >= 800 && Santa()->Velocity.X < 0;
    }
    EXPECT_TRUE(cameBack);
    EXPECT_EQ(rightmost, 800);
}

// ---- The target -----------------------------------------------------------------

TEST_F(SantaTest, ComingDownOnTheTargetMoreThan12PixelsInsideBothEndsItStands)
{
    ShowAt(400, 300);
    const TRect t = StageRectOf("Target");
    int stood = 0, bounced = 0;
    // Dropped from rest from just above the target at every x across it and
    // beyond its ends; where it meets the target is what counts.
    for (int x = t.Left - 20; x < t.Right + 20; ++x) {
        SCOPED_TRACE("dropped at x " + std::to_string(x));
        Santa()->StopMotion();
        Santa()->MoveTo(x, 478);
        SantaJump(Santa(), 0, 0);
        const std::string sound = NextSound(1500);
        const int met = At().X;
        if (sound == "doorslam.wav" && At().Y > 500) continue;  // beside the target, on the bottom
        if (sound == "doorslam.wav") {
            ++stood;
            EXPECT_GE(met, t.Left + 12);
            EXPECT_LT(met, t.Right - 12);
            EXPECT_TRUE(Standing());
            Run(300);
            EXPECT_EQ(At().X, met);
        } else {
            ++bounced;
            ASSERT_EQ(sound, "ShortBoingy.wav");
            EXPECT_TRUE(met < t.Left + 12 || met >= t.Right - 12) << "met at x " << met;
            // A motion restarted within a step moves first two steps later.
            Run(100);
            EXPECT_EQ(At().X < met, met < 649) << "it bounces away from the target";
        }
    }
    EXPECT_GT(stood, 100);
    EXPECT_GT(bounced, 20);
}

TEST_F(SantaTest, TheMarginIs12PixelsAtEachEnd)
{
    ShowAt(400, 300);
    const TRect t = StageRectOf("Target");
    // Where it meets the target, dropped at each x, exactly at the margin.
    struct Case {
        int met;
        bool stands;
    };
    for (const Case c : {Case{t.Left + 11, false}, Case{t.Left + 12, true}, Case{t.Right - 13, true},
                         Case{t.Right - 12, false}}) {
        bool found = false;
        for (int x = c.met - 3; x <= c.met + 3 && !found; ++x) {
            Santa()->StopMotion();
            Santa()->MoveTo(x, 478);
            SantaJump(Santa(), 0, 0);
            const std::string sound = NextSound(1500);
            if (At().X != c.met) continue;
            found = true;
            EXPECT_EQ(sound, c.stands ? "doorslam.wav" : "ShortBoingy.wav") << "met at x " << c.met;
        }
        EXPECT_TRUE(found) << "no drop meets the target at x " << c.met;
    }
}

TEST_F(SantaTest, FromTheSideOrFromBelowItBouncesOffTheTarget)
{
    struct Case {
        const char* way;
        TPoint from;
        TPoint push;
    };
    EnterPlay();
    const TPoint target = Sprite("Target")->Position;
    for (const Case& c : {Case{"from the left side", {540, 520}, {8, 0}},
                          Case{"from the right side", {760, 520}, {-8, 0}},
                          Case{"from below, left", {556, 564}, {6, -3}},
                          Case{"from below, right", {742, 564}, {-6, -3}},
                          // Well inside both ends, but under the target's middle.
                          Case{"from below, in the middle", {target.X, target.Y + 4}, {0, -1}}}) {
        SCOPED_TRACE(c.way);
        CallUpAgainAt(c.from.X, c.from.Y);
        SantaJump(Santa(), c.push.X, c.push.Y);
        EXPECT_EQ(NextSound(1000), "ShortBoingy.wav");
        // Sideways it bounces back the way it came; under the middle it is
        // pushed down and out of the target.
        if (c.push.X != 0) {
            EXPECT_EQ(Santa()->Velocity.X < 0, c.push.X > 0) << "it bounces back";
        } else {
            EXPECT_GT(StageRectOf("Santa").Top, StageRectOf("Target").Top);
        }
    }
}

// ---- Birds ----------------------------------------------------------------------

class SantaBirdTest : public SantaTest {
protected:
    // Play under way with two birds taking part, as in the third round, and
    // the figure called up at (400, 300), facing left: its cane in front.
    void SetUp() override
    {
        ShowAt(400, 300);
        BirdCount = 2;
    }

    // The bird flying right at the height of the figure's middle, `depth`
    // pixels into the figure from one side (-1 its front, the cane's side;
    // +1 its back).
    TGraphicSprite* FlyInto(int index, int side, int depth)
    {
        TGraphicSprite* bird = BirdGroup->Members[index];
        bird->MoveTo(At().X + side * 120, At().Y);
        FlyBird(Scene(), bird, false);
        for (int step = 0; step < 120 && !Santa()->HitTest(bird); ++step) bird->MoveBy(-side, 0);
        EXPECT_TRUE(Santa()->HitTest(bird)) << "bird " << index << " never touched the figure";
        bird->MoveBy(-side * depth, 0);
        return bird;
    }

    bool TouchesTheCane(TGraphicSprite* bird) { return Santa()->HitTestFrame(bird, SantaFrame::CaneLeft); }
};

TEST_F(SantaBirdTest, ABirdTheCaneTouchesFallsDeadAndStaysDeadForTheRound)
{
    TGraphicSprite* bird = BirdGroup->Members[0];
    bird->MoveTo(250, 290);
    FlyBird(Scene(), bird, false);
    const size_t mark = SoundMark();
    // Moving towards the bird, cane first.
    SantaJump(Santa(), -8, 0);
    ASSERT_TRUE(RunUntil([bird] { return bird->UserState != BirdState::Flying; }, 1000));
    EXPECT_EQ(bird->UserState, BirdState::Falling);
    EXPECT_TRUE(Has(SoundNamesSince(mark), "BirdDie.wav"));
    EXPECT_GT(Santa()->Velocity.X, 0) << "the figure bounces back off the bird";

    ASSERT_TRUE(RunUntil([bird] { return bird->UserState == BirdState::Dead; }, 3000));
    EXPECT_FALSE(bird->Visible);
    Run(20000);
    EXPECT_EQ(bird->UserState, BirdState::Dead);
    EXPECT_FALSE(bird->Visible);
}

TEST_F(SantaBirdTest, ABirdTouchedElsewhereOnlyBouncesTheFigureOff)
{
    TGraphicSprite* bird = BirdGroup->Members[0];
    bird->MoveTo(480, 290);
    FlyBird(Scene(), bird, false);
    const size_t mark = SoundMark();
    // Backwards into the bird, the cane behind.
    SantaJump(Santa(), 10, 0);
    ASSERT_TRUE(RunUntil([this] { return Santa()->Velocity.X <= 0; }, 1000));
    EXPECT_LT(Santa()->Velocity.X, 0) << "the figure bounces back off the bird";
    EXPECT_TRUE(Has(SoundNamesSince(mark), "ShortBoingy.wav"));
    EXPECT_FALSE(Has(SoundNamesSince(mark), "BirdDie.wav"));
    EXPECT_EQ(bird->UserState, BirdState::Flying);
    EXPECT_TRUE(bird->Visible);
}

TEST_F(SantaBirdTest, TwoBirdsTouchedInOneStepAreBothTested)
{
    // One deep in the figure's back, one just touching its cane: pushed clear
    // of the first, the figure still touches the second.
    TGraphicSprite* behind = FlyInto(0, +1, 10);
    TGraphicSprite* ahead = FlyInto(1, -1, 2);
    ASSERT_FALSE(TouchesTheCane(behind));
    ASSERT_TRUE(TouchesTheCane(ahead));
    const size_t mark = SoundMark();
    SantaJump(Santa(), 0, -3);
    // Both in the figure's first step.
    ASSERT_TRUE(RunUntil([&] { return !SoundNamesSince(mark).empty(); }, 200));
    EXPECT_EQ(ahead->UserState, BirdState::Falling);
    EXPECT_EQ(behind->UserState, BirdState::Flying);
    EXPECT_EQ(SoundNamesSince(mark), (std::vector<std::string>{"ShortBoingy.wav", "BirdDie.wav"}));
}

TEST_F(SantaBirdTest, OnlyTheBirdsTakingPartAndFlyingAreTested)
{
    // A third bird in this round, and the first one grabbing a frog.
    TGraphicSprite* notTakingPart = FlyInto(2, -1, 4);
    TGraphicSprite* grabbing = FlyInto(0, +1, 4);
    grabbing->UserState = BirdState::Grabbing;
    const size_t mark = SoundMark();
    KeyDown(VK_SHIFT, ssShift);
    Run(300);
    EXPECT_EQ(notTakingPart->UserState, BirdState::Flying);
    EXPECT_EQ(grabbing->UserState, BirdState::Grabbing);
    EXPECT_FALSE(Has(SoundNamesSince(mark), "ShortBoingy.wav"));
    EXPECT_FALSE(Has(SoundNamesSince(mark), "BirdDie.wav"));
}

// ---- Round starts and frogs -------------------------------------------------------

// What a round start leaves: the figure away at its home, facing right, its
// keys let go, and its bounds the stage less half its height at the bottom.
void SantaTest::CheckPutAway()
{
    EXPECT_FALSE(Santa()->Visible);
    EXPECT_EQ(At(), RecordedPlace("Santa"));
    EXPECT_EQ(Santa()->CurrentCast, SantaFrame::Right);
    EXPECT_TRUE(SantaFacesRight);
    EXPECT_FALSE(ShiftHeld || RightHeld || LeftHeld);
    EXPECT_EQ(Santa()->MaxFallSpeed, 14);
    const TRect picture = StageRectOf("Santa");
    EXPECT_EQ(Santa()->BoundsRect, (TRect{0, 0, 800, 600 - (picture.Bottom - picture.Top) / 2}));
}

TEST_F(SantaTest, TheFigureIsAwayWhenAGameStarts)
{
    EnterGame();
    CheckPutAway();
    EXPECT_FALSE(CheatMark);
}

TEST_F(SantaTest, EveryRoundStartPutsTheFigureAway)
{
    ShowAt(300, 300);
    KeyDown(VK_SHIFT, ssShift);
    KeyDown(VK_RIGHT);
    Run(400);
    PlayToRound(2);
    CheckPutAway();
    EXPECT_TRUE(CheatMark) << "the mark lasts the game";

    // The keys still held count again only when pressed anew.
    CtrlX();
    Run(600);
    EXPECT_TRUE(Standing());
    KeyDown(VK_SHIFT, ssShift);
    Run(100);
    EXPECT_LT(At().Y, RecordedPlace("Santa").Y);
}

TEST_F(SantaTest, AFrogLandsThroughTheFigureAsIfItWereNotThere)
{
    // Standing at its home on the target, right where a bull's-eye comes down.
    // (The stage's records are read once the stage is up.)
    ShowAt(400, 300);
    const TPoint home = RecordedPlace("Santa");
    Santa()->MoveTo(home.X, home.Y);
    const size_t mark = SoundMark();
    const Flight f = ThrowAndFollow(Speed::BullsEye);
    ASSERT_TRUE(f.judgedInTime);
    EXPECT_EQ(f.fate, FrogState::OnTarget);
    EXPECT_EQ(BullsEyes, 1);
    EXPECT_EQ(At(), home);
    EXPECT_TRUE(Standing());
    EXPECT_FALSE(Has(SoundNamesSince(mark), "ShortBoingy.wav"));
}

}  // namespace
