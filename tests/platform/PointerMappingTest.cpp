// The pointer at every scale, in full screen and in the window, with and
// without a layout excess: a screen pixel reaches the stage as the stage pixel
// whose enlarged block it lies in. The real start-up runs on the headless
// platform, shown the screen the SDL platform would report, and the pointer
// goes through the SDL window's mapping into the form.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/Headless.h"
#include "platform/sdl/Scaling.h"
#include "stage/Layout.h"
#include "base/Threads.h"
#include "shell/app/Form.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"
#include "tests/support/Fatal.h"

namespace {

constexpr PixelSize kStage{800, 600};

struct Case {
    PixelSize display;
    int scale;
    bool fullScreen;
    PixelSize client;  // the stage the game ends up with
};

class PointerMappingTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        const Case& c = GetParam();
        PixelSize screen = LogicalScreen(c.display, c.scale, kStage);
        platform.app.screen = ScreenInfo{screen.width, screen.height, 24};
        form = new TForm1();
        AnimateStage();  // starts the Intro
        ASSERT_EQ(TheStage->Window->ClientWidth(), c.client.width);
        ASSERT_EQ(TheStage->Window->ClientHeight(), c.client.height);
        // The SDL window: the display in full screen, the enlarged client otherwise.
        PixelSize window = c.fullScreen ? c.display : PixelSize{c.client.width * c.scale, c.client.height * c.scale};
        placement = PlaceClient(window, c.client, c.scale);
        // Where stage pixel (0, 0) must show: centred on the display, or at
        // the window's corner.
        stageLeft = c.fullScreen ? (c.display.width - c.client.width * c.scale) / 2 : 0;
        stageTop = c.fullScreen ? (c.display.height - c.client.height * c.scale) / 2 : 0;
    }

    void TearDown() override
    {
        delete TheStage;
        TheStage = nullptr;
        SetEngineStage(nullptr);
        SetLayoutExcess(0, 0);
    }

    // Where a press on screen pixel (x, y) is recorded on the stage.
    TPoint PressAt(int x, int y)
    {
        form->MouseDown(mbLeft, ssLeft, placement.ClientX(x), placement.ClientY(y));
        TPoint p = TheStage->PressPosition;
        TheStage->PressPosition = TPoint{-1, -1};
        return p;
    }

    // The screen pixel at (dx, dy) within the block of stage pixel (sx, sy).
    int ScreenX(int sx, int dx = 0) const { return stageLeft + sx * GetParam().scale + dx; }
    int ScreenY(int sy, int dy = 0) const { return stageTop + sy * GetParam().scale + dy; }

    HeadlessPlatform platform;
    CatchFatalErrors fatal;
    TForm1* form = nullptr;
    ClientPlacement placement;
    int stageLeft = 0, stageTop = 0;
};

// One start-up per case, so both checks share it.
TEST_P(PointerMappingTest, EveryScreenPixelOfABlockIsItsStagePixelAndALogoIsHitAtItsEnlargedPlace)
{
    const Case& c = GetParam();
    const int s = c.scale, last = s - 1;
    const int right = c.client.width - 1, bottom = c.client.height - 1;
    EXPECT_EQ(PressAt(ScreenX(0), ScreenY(0)), (TPoint{0, 0}));
    EXPECT_EQ(PressAt(ScreenX(0, last), ScreenY(0, last)), (TPoint{0, 0}));
    EXPECT_EQ(PressAt(ScreenX(1), ScreenY(1)), (TPoint{1, 1}));
    EXPECT_EQ(PressAt(ScreenX(right), ScreenY(bottom)), (TPoint{right, bottom}));
    EXPECT_EQ(PressAt(ScreenX(right, last), ScreenY(bottom, last)), (TPoint{right, bottom}));
    EXPECT_EQ(PressAt(ScreenX(123, last), ScreenY(45)), (TPoint{123, 45}));
    // The margin around a full-screen stage lies outside it, block by block.
    if (stageLeft > 0) {
        EXPECT_EQ(PressAt(stageLeft - 1, ScreenY(10)).X, -1);
    }
    if (stageTop > 0) {
        EXPECT_EQ(PressAt(ScreenX(10), stageTop - 1).Y, -1);
    }
    if (stageLeft + c.client.width * s < c.display.width) {
        EXPECT_EQ(PressAt(ScreenX(right, s), ScreenY(10)).X, c.client.width);
    }

    // The logo's centre, moved up and left by half the excess on a small screen.
    const LayoutExcessValues& excess = LayoutExcess();
    int x = 400 - excess.width / 2, y = 265 - excess.height / 2;
    int sx = ScreenX(x, GetParam().scale / 2), sy = ScreenY(y, GetParam().scale / 2);
    TGraphicSprite* logo = TheStage->CurrentScene->FindSprite("LargeLogo");
    ASSERT_TRUE(logo->Visible);
    platform.app.window.Click(placement.ClientX(sx), placement.ClientY(sy));
    for (int ms = 0; ms < 40 && logo->Visible; ++ms) {
        platform.clock.Advance(1);
        AnimateStage();
    }
    EXPECT_FALSE(logo->Visible) << "clicked screen (" << sx << ", " << sy << ")";
}

std::string Name(const testing::TestParamInfo<Case>& info)
{
    const Case& c = info.param;
    return "Screen" + std::to_string(c.display.width) + "x" + std::to_string(c.display.height) + "Scale" +
           std::to_string(c.scale) + (c.fullScreen ? "FullScreen" : "Window");
}

// Each display and scale in both modes; the client is what the start-up
// makes of the screen the platform reports.
std::vector<Case> Cases()
{
    struct Display {
        PixelSize display;
        int scale;
        PixelSize client;
    } displays[] = {
        {{1024, 768}, 1, {800, 600}},
        {{2560, 1440}, 1, {800, 600}},
        {{2560, 1440}, 2, {800, 600}},
        {{2560, 1440}, 3, {800, 480}},   // excess 0 x 120
        {{2560, 1440}, 4, {640, 360}},   // excess 160 x 240
        {{3840, 2160}, 3, {800, 600}},
        {{3840, 2160}, 4, {800, 540}},   // excess 0 x 60
        {{640, 480}, 1, {640, 480}},     // excess 160 x 120
        {{1280, 1024}, 2, {640, 512}},   // excess 160 x 88
    };
    std::vector<Case> cases;
    for (const Display& d : displays)
        for (bool fullScreen : {true, false}) cases.push_back(Case{d.display, d.scale, fullScreen, d.client});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Scales, PointerMappingTest, testing::ValuesIn(Cases()), Name);

}  // namespace
