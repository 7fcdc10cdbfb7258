// The play field's pictures measured where the game puts them: the target's
// width against the landing spots, the frog on the target, the spikes against
// a frog at the wall and the slider's travel in the gauge.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ArtStage.h"
#include "graphics/Geometry.h"
#include "base/Threads.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

namespace {

// The flight: launched from the catapult's tip at 80 pixels per step upward,
// 8 pixels per step of gravity, within a frog's bounds (22, -inf, 792, 510).
constexpr TPoint kLaunch{78, 401};
constexpr int kWaterLineY = 509;
constexpr int kWallX = 791;
constexpr int kMinSpeed = 4;
constexpr int kMaxSpeed = 56;  // power 100 x 56 / 100
constexpr int kSpinFrames[] = {3, 4, 5};
constexpr int kWallFrame = 6;
constexpr int kSpikeOut = 3;

// Where a throw of horizontal speed vx first leaves the frog's bounds, with
// the physics' arithmetic: x and y after the step, clamped into the bounds.
TPoint FlightEnd(int vx)
{
    int x = kLaunch.X, y = kLaunch.Y, acc = 8000;
    while (x < kWallX + 1 && y < kWaterLineY + 1) {
        x += vx;
        y += -80 + acc / 1000;
        acc += 8000;
    }
    return TPoint{std::min(x, kWallX), std::min(y, kWaterLineY)};
}

std::string List(const std::vector<int>& values)
{
    std::ostringstream out;
    for (int v : values) out << v << " ";
    return out.str();
}

class PlayField : public ArtStage {
protected:
    void SetUp() override
    {
        ArtStage::SetUp();
        scene = StartScene("Game", {"Gauge", "Slider", "Target", "Spike05", "Spike04", "Spike03", "Spike02",
                                    "Spike01", "Spike00", "Frog00"});
        target = scene->FindSprite("Target");
        frog = scene->FindSprite("Frog00");
    }

    TRect StageRect(TGraphicSprite* s)
    {
        TRect r;
        EXPECT_TRUE(s->GetStageRect(r)) << s->Name << " is off the stage";
        return r;
    }

    // The landing x of every throw that reaches the water line.
    std::vector<int> Landings()
    {
        std::vector<int> xs;
        for (int vx = kMinSpeed; vx <= kMaxSpeed; ++vx) {
            TPoint end = FlightEnd(vx);
            if (end.Y == kWaterLineY && end.X < kWallX) xs.push_back(end.X);
        }
        return xs;
    }

    std::vector<TGraphicSprite*> Spikes()
    {
        std::vector<TGraphicSprite*> spikes;
        for (const char* name : {"Spike05", "Spike04", "Spike03", "Spike02", "Spike01", "Spike00"}) {
            spikes.push_back(scene->FindSprite(name));
            spikes.back()->SetFrame(kSpikeOut);
        }
        return spikes;
    }

    TScene* scene = nullptr;
    TGraphicSprite* target = nullptr;
    TGraphicSprite* frog = nullptr;
};

TEST_F(PlayField, ThrowsLandOnTheLineThatTheTargetIsMeasuredAgainst)
{
    // The spots the target's width is drawn for: x = 78 + 21 vx for vx 4..33.
    std::vector<int> expected;
    for (int vx = kMinSpeed; vx <= 33; ++vx) expected.push_back(78 + 21 * vx);
    EXPECT_EQ(Landings(), expected);
}

TEST_F(PlayField, SevenLandingSpotsFallOnTheTargetAndTwoInItsMiddleThird)
{
    EXPECT_EQ(target->Position, (TPoint{649, 558}));
    const TRect t = StageRect(target);
    const int w = t.Width();
    std::vector<int> on, bullsEye;
    for (int x : Landings()) {
        if (t.Left < x && x < t.Right) on.push_back(x);
        if (t.Left + w / 3 <= x && x <= t.Right - w / 3) bullsEye.push_back(x);
    }
    EXPECT_EQ(on.size(), 7u) << "target x " << t.Left << ".." << t.Right << ", on it: " << List(on);
    EXPECT_EQ(bullsEye.size(), 2u) << "middle third " << t.Left + w / 3 << ".." << t.Right - w / 3 << ": "
                                   << List(bullsEye);
}

TEST_F(PlayField, AFrogOnTheTargetStandsOnItsTopSurface)
{
    // The top surface is seen from above: the feet may stand a little below
    // its far rim, but not sink into the float or hover over it.
    constexpr int kMaxSink = 10;
    const TRect t = StageRect(target);
    frog->SetFrame(0);
    int checked = 0;
    for (int x : Landings()) {
        if (x <= t.Left || x >= t.Right) continue;
        ++checked;
        frog->MoveTo(x, kWaterLineY);
        const TRect f = StageRect(frog);
        const int feet = f.Bottom - 1;
        int rim = t.Top;
        while (rim < t.Bottom && !OpaqueAt(target, x, rim)) ++rim;
        SCOPED_TRACE("landing at x " + std::to_string(x) + ", feet on row " + std::to_string(feet) +
                     ", the target's far rim on row " + std::to_string(rim));
        EXPECT_TRUE(OpaqueAt(target, x, feet + 1)) << "the frog hovers over the target";
        EXPECT_LE(feet - rim, kMaxSink) << "the frog sinks into the target";
        bool touching = false;
        for (int c = f.Left; c < f.Right; ++c) touching = touching || (OpaqueAt(frog, c, feet) && OpaqueAt(target, c, feet + 1));
        EXPECT_TRUE(touching);
    }
    EXPECT_EQ(checked, 7);
}

TEST_F(PlayField, AFrogThatHitsTheWallBesideTheSpikesOverlapsASpike)
{
    const std::vector<TGraphicSprite*> spikes = Spikes();
    // Beside the spikes: from the highest spike's place down to the lowest one's.
    const int highest = spikes.back()->Position.Y;
    const int lowest = spikes.front()->Position.Y;
    std::vector<int> beside;
    for (int vx = kMinSpeed; vx <= kMaxSpeed; ++vx) {
        TPoint end = FlightEnd(vx);
        if (end.X == kWallX && end.Y >= highest && end.Y <= lowest) beside.push_back(end.Y);
    }
    ASSERT_FALSE(beside.empty()) << "no throw reaches the wall beside the spikes";
    for (int y : beside) {
        for (int frame : {kSpinFrames[0], kSpinFrames[1], kSpinFrames[2], kWallFrame}) {
            SCOPED_TRACE("frog at the wall at y " + std::to_string(y) + " in frame " + std::to_string(frame));
            frog->MoveTo(kWallX, y);
            frog->SetFrame(frame);
            bool touched = false;
            for (TGraphicSprite* s : spikes) touched = touched || s->HitTest(frog);
            EXPECT_TRUE(touched) << "the spikes' pictures miss the frog";
            if (frame == kWallFrame) continue;
            // The game's own test at the moment of impact, on the spinning frog:
            // the frog's rectangle without 12 pixels at top and bottom against
            // each spike's without its top 15.
            TRect r = StageRect(frog);
            r.Top += 12;
            r.Bottom -= 12;
            bool impaled = false;
            for (TGraphicSprite* s : spikes) {
                TRect sr = StageRect(s);
                sr.Top += 15;
                impaled = impaled || RectsOverlap(sr, r);
            }
            EXPECT_TRUE(impaled) << "the frog would slide down between the spikes";
        }
    }
}

TEST_F(PlayField, TheSliderTravelsTheWholePowerRangeInsideTheGauge)
{
    // As the game starts it: bounds = the gauge's rectangle shrunk by 2, start
    // 8 above their bottom, 6 pixels up per step, bouncing.
    TGraphicSprite* slider = scene->FindSprite("Slider");
    TRect b = StageRect(scene->FindSprite("Gauge"));
    InflateRectOrdered(b, -2);
    slider->BoundsRect = b;
    slider->ReturnHome();
    slider->MoveTo(slider->Position.X, b.Bottom - 8);
    slider->StartMotionNoGravity(0, -6, 30, true, true);
    int low = 100, high = 0;
    // Two full runs up and down take under five seconds.
    for (int ms = 0; ms < 5000; ++ms) {
        platform.clock.Advance(1);
        AnimateStage();
        int power = (b.Bottom - slider->Position.Y) * 100 / (b.Bottom - b.Top);
        power = std::clamp(power, 0, 100);
        low = std::min(low, power);
        high = std::max(high, power);
    }
    EXPECT_EQ(low, 0) << "the slider turns back above the bottom of the scale";
    EXPECT_EQ(high, 100) << "the slider turns back below the top of the scale";
}

}  // namespace
