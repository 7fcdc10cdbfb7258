// The automatic scale and the screen the engine is shown.
#include <gtest/gtest.h>

#include "platform/sdl/Scaling.h"

namespace {

constexpr PixelSize kStage{800, 600};

TEST(Scaling, AutoScaleIsTheLargestWholeFactorThatFits)
{
    struct Case {
        PixelSize area;
        int scale;
    } cases[] = {
        {{800, 600}, 1},   {{1024, 768}, 1},  {{1920, 1080}, 1}, {{1600, 1199}, 1}, {{1600, 1200}, 2},
        {{2560, 1440}, 2}, {{2560, 1600}, 2}, {{3840, 2160}, 3}, {{3200, 2400}, 4}, {{7680, 4320}, 4},
        {{640, 480}, 1},   {{0, 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoScale(c.area, kStage), c.scale) << c.area.width << " x " << c.area.height;
}

TEST(Scaling, TheEngineSeesTheAreaDividedByTheScaleButNoMoreThanItsWindow)
{
    struct Case {
        PixelSize area;
        int scale;
        PixelSize screen;
    } cases[] = {
        {{1024, 768}, 1, {800, 600}},   // the rest is margin the platform keeps
        {{2560, 1440}, 2, {800, 600}},
        {{2560, 1440}, 3, {800, 480}},  // too tall at 3: the layout shrinks as on a small screen
        {{640, 480}, 1, {640, 480}},
        {{1280, 1024}, 2, {640, 512}},
        {{700, 600}, 1, {700, 600}},
        {{1024, 768}, 0, {800, 600}},   // no scale counts as 1
    };
    for (const Case& c : cases) {
        PixelSize got = LogicalScreen(c.area, c.scale, kStage);
        EXPECT_EQ(got.width, c.screen.width) << c.area.width << " x " << c.area.height << " at " << c.scale;
        EXPECT_EQ(got.height, c.screen.height) << c.area.width << " x " << c.area.height << " at " << c.scale;
    }
}

TEST(Scaling, EveryScreenPixelOfABlockMapsToItsClientPixel)
{
    // 800 x 600 at 3 in 2560 x 1440: the client is 2400 x 1800, taller than
    // the window, so it starts at the top and its last rows are cut off.
    ClientPlacement at = PlaceClient(PixelSize{2560, 1440}, kStage, 3);
    EXPECT_EQ(at.left, 80);
    EXPECT_EQ(at.top, 0);
    EXPECT_EQ(at.visibleWidth, 800);
    EXPECT_EQ(at.visibleHeight, 480);
    EXPECT_EQ(at.WholeScale(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(at.ClientX(80 + k), 0);
        EXPECT_EQ(at.ClientX(80 + 3 * 799 + k), 799);
        EXPECT_EQ(at.ClientX(80 - 1 - k), -1);  // the margin's nearest block
        EXPECT_EQ(at.ClientY(3 * 10 + k), 10);
    }
    EXPECT_EQ(at.ClientX(80 - 4), -2);
    EXPECT_EQ(at.ClientX(0), -27);  // -80 / 3 rounded down
    EXPECT_EQ(at.ClientX(2559), 826);
}

}  // namespace
