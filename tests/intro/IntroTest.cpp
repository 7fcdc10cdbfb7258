// The first start-up and the Intro scene, on the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/Headless.h"
#include "resources/PackedResources.h"
#include "stage/Layout.h"
#include "base/Threads.h"
#include "shell/app/Form.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"
#include "tests/support/Fatal.h"

namespace {

// Builds the form on a headless platform, steps the stage by hand and measures every time from the
// moment the Intro scene started.
class IntroTest : public ::testing::Test {
protected:
    void Start(int screenWidth = 1024, int screenHeight = 768)
    {
        // The screen has to be set before TForm1 is constructed, since the constructor checks its
        // colour depth (see LowColourDesktopIsRefused).
        platform.app.screen = ScreenInfo{screenWidth, screenHeight, 24};
        form = new TForm1();
        window = &platform.app.window;
        Step();  // the first step starts the pending Intro scene
        // Taken after the first step, so RunUntil's times count from the scene's start.
        startTime = platform.clock.now;
        ASSERT_NE(TheStage->CurrentScene, nullptr);
        ASSERT_EQ(std::string(TheStage->CurrentScene->Name), "Intro");
    }

    void TearDown() override
    {
        // Clears the global stage, the engine's stage pointer and the layout excess so that none
        // of them carries over into the next test.
        delete TheStage;
        TheStage = nullptr;
        SetEngineStage(nullptr);
        SetLayoutExcess(0, 0);
    }

    void Step() { AnimateStage(); }

    // Runs one step per millisecond until `ms` after the scene's start, or
    // until the program asks for the Game scene. Returns the time of that
    // request, or 0 when there was none.
    uint32_t RunUntil(uint32_t ms)
    {
        while (platform.clock.now < startTime + ms) {
            platform.clock.Advance(1);
            Step();
            const TScene* next = TheStage->PendingScene;
            // PendingScene holds a requested switch that the next step performs, so the loop stops
            // at the request, before the switch.
            if (next) {
                EXPECT_EQ(std::string(next->Name), "Game");
                return platform.clock.now - startTime;
            }
        }
        return 0;
    }

    TGraphicSprite* Logo(const char* name) { return TheStage->CurrentScene->FindSprite(name); }

    HeadlessPlatform platform;
    CatchFatalErrors fatal;
    TForm1* form = nullptr;
    HeadlessWindow* window = nullptr;
    uint32_t startTime = 0;
};

TEST_F(IntroTest, LogosShowForTwoSecondsThenGameIsRequestedHalfASecondLater)
{
    CaptureDebugLog log;
    Start();
    EXPECT_TRUE(Logo("LargeLogo")->Visible);
    EXPECT_TRUE(Logo("AggrLogo")->Visible);
    EXPECT_EQ(Logo("LargeLogo")->Position, (TPoint{400, 265}));
    EXPECT_EQ(Logo("AggrLogo")->Position, (TPoint{400, 335}));
    // Nothing is requested before 1990 ms, and the logos still show.
    EXPECT_EQ(RunUntil(1990), 0u);
    EXPECT_TRUE(Logo("AggrLogo")->Visible);
    // Each step of the chain fires in the first 33 ms frame at or after its time.
    EXPECT_EQ(RunUntil(2070), 0u);
    EXPECT_FALSE(Logo("LargeLogo")->Visible);
    EXPECT_FALSE(Logo("AggrLogo")->Visible);
    uint32_t request = RunUntil(3000);
    EXPECT_GE(request, 2500u);
    // The Game scene is requested 2500 to 2600 ms after the start.
    EXPECT_LE(request, 2600u);
    // The next step switches to it.
    platform.clock.Advance(1);
    Step();
    EXPECT_EQ(std::string(TheStage->CurrentScene->Name), "Game");
    EXPECT_NE(log.text.find("End of Scene Intro"), std::string::npos);
    EXPECT_NE(log.text.find("Start of Scene Game"), std::string::npos);
}

TEST_F(IntroTest, AClickOnALogoHidesThemAtOnceAndPlaysTheClick)
{
    Start();
    RunUntil(1000);
    size_t playsBefore = platform.waveOut.plays.size();
    const TPoint o = TheStage->Origin;
    // The LargeLogo's stage position, offset by the stage origin into window coordinates.
    window->Click(o.X + 400, o.Y + 265);
    EXPECT_EQ(RunUntil(1040), 0u);
    EXPECT_FALSE(Logo("LargeLogo")->Visible);
    EXPECT_FALSE(Logo("AggrLogo")->Visible);
    ASSERT_EQ(platform.waveOut.plays.size(), playsBefore + 1);
    EXPECT_EQ(platform.waveOut.plays.back().data.size(), 408u);  // Click.wav
    uint32_t request = RunUntil(3000);
    // After a click at 1000 ms the request comes at 1500 to 1580 ms, about 500 ms after the click
    // instead of 2500 ms after the start.
    EXPECT_GE(request, 1500u);
    EXPECT_LE(request, 1580u);
}

TEST_F(IntroTest, AClickOnTheEmptyStageDoesNothing)
{
    Start();
    RunUntil(500);
    // A point near the stage origin, away from both logos.
    window->Click(TheStage->Origin.X + 20, TheStage->Origin.Y + 20);
    EXPECT_EQ(RunUntil(1500), 0u);
    EXPECT_TRUE(Logo("LargeLogo")->Visible);
}

TEST_F(IntroTest, RepeatedEnterPostponesTheGame)
{
    Start();
    RunUntil(300);
    window->PressKey(VK_RETURN);
    // Enter hides the logos at once, with no step in between.
    EXPECT_FALSE(Logo("AggrLogo")->Visible);
    RunUntil(700);
    window->PressKey(VK_RETURN);
    RunUntil(1100);
    window->PressKey(VK_RETURN);
    uint32_t request = RunUntil(3000);
    // The request comes about 500 ms after the last Enter at 1100 ms, not after the first.
    EXPECT_GE(request, 1600u);
    EXPECT_LE(request, 1640u);
}

TEST_F(IntroTest, ShiftEnterDoesNothing)
{
    Start();
    RunUntil(300);
    window->PressKey(VK_RETURN, ssShift);
    EXPECT_EQ(RunUntil(1500), 0u);
    EXPECT_TRUE(Logo("AggrLogo")->Visible);
}

TEST_F(IntroTest, EscapeEndsTheProgram)
{
    Start();
    RunUntil(100);
    window->PressKey(VK_ESCAPE);
    // Escape ends the program at once: the application is terminated and the window closed with no
    // further step.
    EXPECT_TRUE(platform.app.terminated);
    EXPECT_TRUE(window->closed);
}

TEST_F(IntroTest, SmallScreenShiftsTheLogosByHalfTheExcess)
{
    Start(640, 480);
    // Both logos move by 80 left and 60 up, half of an excess of 160 by 120 pixels.
    EXPECT_EQ(Logo("LargeLogo")->Position, (TPoint{320, 205}));
    EXPECT_EQ(Logo("AggrLogo")->Position, (TPoint{320, 275}));
    TRect r;
    // GetStageRect reports whether it produced a rectangle; the shifted logo must still fit within
    // the 640-pixel screen.
    ASSERT_TRUE(Logo("AggrLogo")->GetStageRect(r));
    EXPECT_GE(r.Left, 0);
    EXPECT_LE(r.Right, 640);
}

TEST_F(IntroTest, StartUpWritesItsCheckpointsInOrder)
{
    CaptureDebugLog log;
    Start();
    const std::string& t = log.text;
    // Each checkpoint is a label followed by a memory report.
    size_t creation = t.find("Beginning of Stage Creation:\n-------------- Memory Report");
    size_t activation = t.find("Activation of Stage:\n-------------- Memory Report");
    size_t intro = t.find("Start of Scene Intro:\n-------------- Memory Report");
    ASSERT_NE(creation, std::string::npos);
    ASSERT_NE(activation, std::string::npos);
    ASSERT_NE(intro, std::string::npos);
    EXPECT_LT(creation, activation);
    // The scene starts at the first step, after activation.
    EXPECT_LT(activation, intro);
}

TEST_F(IntroTest, LowColourDesktopIsRefused)
{
    platform.app.screen = ScreenInfo{1024, 768, 4};
    // At 4 bits per pixel the constructor raises a fatal error with this exact message.
    EXPECT_FATAL(new TForm1(),
                 "Your Desktop must be set to 256 (8 bpp)\n or more colors to enjoy this program.");
}

}  // namespace

namespace {

// EXPECT_EXIT runs the start-up in a child process, where the fatal error is not caught and ends
// the process with exit code 1; the parentheses are escaped because the expected message is a
// regular expression.
TEST(StartUpDeathTest, LowColourDesktopEndsWithExitCodeOne)
{
    auto startOnFourBits = [] {
        HeadlessPlatform platform;
        platform.app.screen = ScreenInfo{1024, 768, 4};
        new TForm1();
    };
    EXPECT_EXIT(startOnFourBits(), ::testing::ExitedWithCode(1), "Your Desktop must be set to 256 \\(8 bpp\\)");
}

}  // namespace
