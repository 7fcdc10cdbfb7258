/*
 * Drives play from the test side: it enters play, turns a wanted throw speed into a slider power
 * and height, throws, and follows the flight while recording each step and the point where the
 * frog's fate was judged. Before a throw it predicts the frog's path from the flight constants and
 * each bird's x along it, waiting until no bird could be near a crossing. PlayToRound chains these
 * into whole rounds of two bull's-eyes each.
 */
#include "tests/game/PlayFixture.h"

#include <algorithm>
#include <cstdlib>

#include "stage/Layout.h"

namespace {

// What the flight's constants give: the lift onto the arm, the launch speed
// upward, gravity per step, the steps' interval, and the throw's delays.
constexpr TPoint kLift{30, -100};
// Each step adds acc / 1000 to this, so step n falls by -80 + 8n: the first rises 72, the second
// 64, which gives FlightPoint's -80n + 4n(n + 1).
constexpr int kLaunchVy = -80;
constexpr int kGravity = 8000;
constexpr uint32_t kStepMs = 30;
// Together with kFrameMs and kStepMs this gives when the frog reaches path point k after the key:
// point 0 at 529 ms, point 3 at 619 ms.
constexpr uint32_t kThrowToLaunchMs = 515;
constexpr uint32_t kFrameMs = 14;

constexpr int kCatchReach = 30;
constexpr int kBirdSpeed = 12;
constexpr int kBirdStepMs = 100;
// Room for a step of the bird more or less, and for the frames' timing.
constexpr int kBirdMargin = 3 * kBirdSpeed;

// Where the frog followed was when its bounds callback judged its fate: the
// fate may move it on within the same frame (a splash's first picture).
TPoint judgedAt;
bool judged = false;

void JudgeAndNote(TScene* scene, TGraphicSprite* frog)
{
    // Compared before and after FrogAtEdge so that only the call that ends the flight is noted, at
    // the position from before the fate moved the frog.
    const bool before = OnItsWay(frog);
    const TPoint at = frog->Position;
    FrogAtEdge(scene, frog);
    if (before && !OnItsWay(frog)) {
        judged = true;
        judgedAt = at;
    }
}

}  // namespace

void PlayTest::EnterPlay(int screenWidth, int screenHeight, uint32_t seed)
{
    EnterGame(screenWidth, screenHeight, seed);
    Key(VK_SPACE);
    Step();
    ASSERT_FALSE(TitleShowing);
}

bool PlayTest::AwaitThrow(uint32_t limitMs) { return RunUntil([] { return ReadyToThrow; }, limitMs); }

TGraphicSprite* PlayTest::Frog() const
{
    EXPECT_GE(CurrentFrog, 0);
    // The clamp keeps the index in range, so a negative CurrentFrog is reported by the expectation
    // instead of reading outside the group.
    return FrogGroup->Members[std::clamp(CurrentFrog, 0, FrogGroup->Count - 1)];
}

int PlayTest::SpeedFor(int power)
{
    const int full = LayoutExcess().any ? 41 : 56;
    // With full speed 56, power 50 gives 28; no power gives less than 4.
    return std::max(power * full / 100, 4);
}

int PlayTest::PowerFor(int vx)
{
    // Several powers can round to one speed; the lowest is taken.
    for (int p = 0; p <= 100; ++p)
        if (SpeedFor(p) == vx) return p;
    ADD_FAILURE() << "no power throws with speed " << vx;
    return 0;
}

int PlayTest::SliderYFor(int power) const
{
    const TRect& b = Slider()->BoundsRect;
    std::vector<int> ys;
    // Heights 10 pixels beyond the slider are scanned because the power is clamped there, and the
    // middle matching height is kept, away from the rounding edges.
    for (int y = b.Top - 10; y <= b.Bottom + 10; ++y) {
        const int p = std::clamp((b.Bottom - y) * 100 / (b.Bottom - b.Top), 0, 100);
        if (p == power) ys.push_back(y);
    }
    if (ys.empty()) {
        ADD_FAILURE() << "no slider height gives power " << power;
        return b.Bottom;
    }
    return ys[ys.size() / 2];
}

void PlayTest::ThrowAtPower(int power, uint16_t key)
{
    ASSERT_TRUE(ReadyToThrow) << "no frog is ready to throw";
    TGraphicSprite* slider = Slider();
    // Just after a step the slider has no lag to make up for.
    ASSERT_TRUE(RunUntil([&] { return slider->LastMotionTime == static_cast<int32_t>(Now()); }, 200));
    slider->MoveTo(slider->Position.X, SliderYFor(power));
    ASSERT_EQ(Power(), power);
    Key(key);
    ASSERT_FALSE(ReadyToThrow) << "the key did not throw";
    ASSERT_EQ(Power(), power) << "the throw moved the slider";
}

void PlayTest::AwaitBirdsClearOf(int vx, uint32_t limitMs)
{
    // The path the frog will take, and when it will be at each point.
    std::vector<TPoint> path;
    TPoint p{Frog()->Position.X + kLift.X, Frog()->Position.Y + kLift.Y};
    path.push_back(p);
    const TRect& b = Frog()->BoundsRect;
    // The path stops at the first point below or right of the frog's bounds.
    for (int acc = kGravity; p.Y < b.Bottom && p.X < b.Right; acc += kGravity) {
        p.X += vx;
        p.Y += kLaunchVy + acc / 1000;
        path.push_back(p);
    }
    auto clear = [&] {
        for (int i = 0; i < BirdCount; ++i) {
            const TGraphicSprite* bird = BirdGroup->Members[i];
            const bool flying = bird->UserState == BirdState::Flying;
            const bool comingIn = bird->UserState == BirdState::Resting && bird->TimerDeadlines[Slot::Step];
            if (!flying && !comingIn) continue;
            const int y = bird->Position.Y;
            for (size_t k = 0; k + 1 < path.size(); ++k) {
                const TPoint s = path[k], e = path[k + 1];
                // A step crosses the bird's height when it starts strictly on one side and ends on
                // it or beyond, so a step starting on the height is skipped.
                if (!((s.Y < y && e.Y >= y) || (s.Y > y && e.Y <= y))) continue;
                const int crossX = s.X + (e.X - s.X) * (y - s.Y) / (e.Y - s.Y);
                const int at = static_cast<int>(kThrowToLaunchMs + kFrameMs + kStepMs * k);
                if (std::abs(BirdXAfter(bird, at) - crossX) < kCatchReach + kBirdMargin) return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(RunUntil(clear, limitMs)) << "the birds never left the way of a throw at " << vx;
    ASSERT_TRUE(ReadyToThrow);
}

int PlayTest::BirdXAfter(const TGraphicSprite* bird, int ms) const
{
    const int now = static_cast<int>(Now());
    int x = bird->Position.X, v = bird->Velocity.X, next = bird->NextMotionTime - now;
    TRect bounds = bird->BoundsRect;
    if (bird->UserState == BirdState::Resting) {
        // It flies in from its home, to the right.
        x = bird->Home.X;
        v = kBirdSpeed;
        // The timer's firing only starts the flight, so its first move is one step interval later.
        next = bird->TimerDeadlines[Slot::Step] - now + kBirdStepMs;
        // A resting bird is given its home as left bound and no right bound.
        bounds = TRect{x, 0, 10000, 0};
    }
    // Step by step, turning at its bounds; where it turns next is unknown,
    // so it is taken to fly on.
    for (; next < ms; next += kBirdStepMs) {
        x += v;
        if (v > 0 && x >= bounds.Right - 1) {
            x = bounds.Right - 1;
            v = -v;
            // After one turn the other bound is dropped, so at most one turn is predicted.
            bounds.Left = -10000;
        } else if (v < 0 && x <= bounds.Left) {
            x = bounds.Left;
            v = -v;
            bounds.Right = 10000;
        }
    }
    return x;
}

bool OnItsWay(const TGraphicSprite* frog)
{
    const int s = frog->UserState;
    return frog->Visible && (s == FrogState::Flying || s == FrogState::Impaled || s == FrogState::SlidingDown);
}

PlayTest::Flight PlayTest::FollowFlight(uint32_t limitMs)
{
    Flight f;
    TGraphicSprite* frog = Frog();
    // The frog counts as launched only once its motion runs through FrogMoved, not while it is
    // lifted onto the arm.
    f.launched = RunUntil([&] { return frog->Moving && frog->MovedCallback == &FrogMoved; }, limitMs);
    if (!f.launched) return f;
    f.launchedAt = Now();
    f.launch = frog->Position;
    f.vx = frog->Velocity.X;
    f.predicted = PredictedLandingX;
    TPoint last = frog->Position;
    judged = false;
    frog->BoundsCallback = &JudgeAndNote;
    f.judgedInTime = RunUntil(
        [&] {
            // A step is recorded only in the millisecond the frog moved and only when its position
            // changed.
            if (frog->LastMotionTime == static_cast<int32_t>(Now()) && !(frog->Position == last)) {
                last = frog->Position;
                f.steps.push_back(last);
            }
            return !OnItsWay(frog);
        },
        limitMs);
    f.judgedAt = Now();
    // Without a noted judgement, as when the state changed outside the bounds callback, the final
    // position stands in.
    f.judged = judged ? judgedAt : frog->Position;
    f.fate = frog->UserState;
    f.hidden = !frog->Visible;
    return f;
}

PlayTest::Flight PlayTest::ThrowAndFollow(int vx, uint16_t key)
{
    ThrowAtSpeed(vx, key);
    return FollowFlight();
}

void PlayTest::PlayRound(const std::vector<int>& speeds)
{
    for (int vx : speeds) {
        ASSERT_TRUE(AwaitThrow()) << "round " << Round << ", frog " << CurrentFrog + 1;
        AwaitBirdsClearOf(vx);
        const Flight f = ThrowAndFollow(vx);
        ASSERT_TRUE(f.judgedInTime) << "round " << Round << ", frog " << CurrentFrog + 1;
    }
    ASSERT_TRUE(RunUntil([] { return SignShowing; }, 5000)) << "round " << Round;
}

void PlayTest::PlayToRound(int round)
{
    // Stops early once a fatal failure is recorded, so a failed round does not loop.
    while (Round < round && fatal.empty()) {
        // The frogs not yet thrown, the one on the catapult among them.
        const int first = ReadyToThrow ? CurrentFrog : CurrentFrog + 1;
        // With five frogs and the first on the catapult this throws BullsEye, BullsEye2 and three
        // Short.
        std::vector<int> speeds{Speed::BullsEye, Speed::BullsEye2};
        while (static_cast<int>(speeds.size()) < FrogGroup->Count - first) speeds.push_back(Speed::Short);
        PlayRound(speeds);
        ASSERT_EQ(BullsEyes, 2) << "round " << Round;
        const int before = Round;
        Key(VK_SPACE);
        ASSERT_TRUE(RunUntil([&] { return Round > before; }, 1000));
    }
}

