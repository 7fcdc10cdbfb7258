// The stage: window fit, composition of update areas, the frame clock and
// scene switching.
#include "tests/engine/EngineFixture.h"

namespace {

// Start-up's window fit and the full-screen stage: the client area shrinks to
// the screen on both sides as soon as one side falls short, and that is the
// stage rectangle; the layout shift moves sprites back by half the excess.
TEST_F(EngineTest, FullScreenStageSitsCentredInTheWindowOrShrinksToTheScreen)
{
    struct Case {
        int screenW, screenH;
        TPoint excess;
        TPoint origin;
        TRect stageRect;
        TPoint centred;  // a sprite at (400, 300) after the centre shift
    };
    const Case cases[] = {
        {1024, 768, {0, 0}, {112, 84}, {0, 0, 800, 600}, {400, 300}},
        {1023, 768, {0, 0}, {111, 84}, {0, 0, 800, 600}, {400, 300}},
        {800, 600, {0, 0}, {0, 0}, {0, 0, 800, 600}, {400, 300}},
        {640, 480, {160, 120}, {0, 0}, {0, 0, 640, 480}, {320, 240}},
        {700, 600, {100, 0}, {0, 0}, {0, 0, 700, 600}, {350, 300}},
        {800, 500, {0, 100}, {0, 0}, {0, 0, 800, 500}, {400, 250}},
    };
    for (const Case& c : cases) {
        MakeStage(c.screenW, c.screenH);
        SCOPED_TRACE(std::to_string(c.screenW) + " x " + std::to_string(c.screenH));
        EXPECT_EQ((TPoint{LayoutExcess().width, LayoutExcess().height}), c.excess);
        EXPECT_EQ(LayoutExcess().any, c.excess.X > 0 || c.excess.Y > 0);
        EXPECT_EQ(stage->Origin, c.origin);
        EXPECT_EQ(stage->StageRect, c.stageRect);
        EXPECT_EQ(platform.app.window.width, c.screenW);
        EXPECT_EQ(platform.app.window.height, c.screenH);
        EXPECT_EQ(stage->Surface.Width, c.screenW);  // the client area at activation
        EXPECT_EQ(stage->StageToWindow(TRect{0, 0, 10, 10}),
                  (TRect{c.origin.X, c.origin.Y, c.origin.X + 10, c.origin.Y + 10}));
        TScene* scene = MakeScene("Fit");
        TGraphicSprite* sprite = AddSprite(scene, "S", SolidCast("s", 4, 4, kRed), 400, 300);
        sprite->LayoutShift(LayoutVariant::Centre);
        EXPECT_EQ(sprite->Position, c.centred);
        TearDown();
        stage = nullptr;
    }
}

TEST_F(EngineTest, AnimationStepsThatCannotStartAreFatal)
{
    platform.app.failStepsStart = true;
    EXPECT_FATAL(MakeStage(), "Unable to start the animation thread");
}

TEST_F(EngineTest, AStageWithoutSpriteParametersCannotBeActivated)
{
    ClearTestResources();
    EXPECT_FATAL(MakeStage(), "Unable to read stage parameters.\n");
}

TEST_F(EngineTest, MaskedCastOverOpaqueCastOverBackground)
{
    MakeStage();
    TScene* scene = MakeScene("Test");
    // A 20 x 20 red square, and over it a 10 x 10 blue ring whose white
    // centre and corners are transparent.
    AddSprite(scene, "Under", SolidCast("under", 20, 20, kRed), 100, 100);
    auto ring = [](int x, int y) { return (x == 0 || y == 0 || x == 9 || y == 9) ? kBlue : kWhite; };
    AddSprite(scene, "Over", MakeCast("over", 10, 10, ring, kMaskTransparent), 100, 100);
    stage->SetNextScene(scene, nullptr);
    Step();

    const TPoint o = stage->Origin;
    EXPECT_EQ(WindowPixel(o.X + 95, o.Y + 95), Rgb(kBlue));    // ring
    EXPECT_EQ(WindowPixel(o.X + 100, o.Y + 100), Rgb(kRed));   // hole shows the red square
    EXPECT_EQ(WindowPixel(o.X + 91, o.Y + 91), Rgb(kRed));     // red outside the ring
    EXPECT_EQ(WindowPixel(o.X + 89, o.Y + 100), Rgb(kBlack));  // background beside it
    EXPECT_EQ(WindowPixel(50, 50), platform.app.window.PixelAt(0, 0));  // the margin is never drawn
    EXPECT_FALSE(platform.app.window.painted[50 * 1024 + 50]);
}

TEST_F(EngineTest, HiddenSpriteIsErasedAndClipLimitsDrawing)
{
    MakeStage();
    TScene* scene = MakeScene("Test");
    TGraphicSprite* square = AddSprite(scene, "Square", SolidCast("sq", 20, 20, kGreen), 200, 200);
    stage->SetNextScene(scene, nullptr);
    Step();
    const TPoint o = stage->Origin;
    ASSERT_EQ(WindowPixel(o.X + 200, o.Y + 200), Rgb(kGreen));

    square->SetClipRect(200, 0, 800, 600);
    Advance(40);
    Step();
    EXPECT_EQ(WindowPixel(o.X + 195, o.Y + 200), Rgb(kBlack));
    EXPECT_EQ(WindowPixel(o.X + 205, o.Y + 200), Rgb(kGreen));

    square->Hide();
    Advance(40);
    Step();
    EXPECT_EQ(WindowPixel(o.X + 205, o.Y + 200), Rgb(kBlack));
}

TEST_F(EngineTest, NearAreasMergeAndFarAreasDoNot)
{
    MakeStage();
    stage->AddUpdateArea(TRect{0, 0, 10, 10});
    stage->AddUpdateArea(TRect{25, 0, 35, 10});  // 15 apart
    EXPECT_EQ(stage->UpdateAreaCount, 1);
    EXPECT_EQ(stage->UpdateAreas[0], (TRect{0, 0, 35, 10}));
    stage->AddUpdateArea(TRect{60, 0, 70, 10});  // 25 apart
    EXPECT_EQ(stage->UpdateAreaCount, 2);
}

TEST_F(EngineTest, TheFortyFirstUpdateAreaIsFatal)
{
    MakeStage();
    for (int i = 0; i < 40; ++i) stage->AddUpdateArea(TRect{i * 100 % 800, i / 8 * 100, i * 100 % 800 + 5, i / 8 * 100 + 5});
    ASSERT_EQ(stage->UpdateAreaCount, 40);
    EXPECT_FATAL(stage->AddUpdateArea(TRect{2000, 2000, 2005, 2005}), "Too many update areas on Stage.");
}

TEST_F(EngineTest, InvalidateStageCopiesTheStageOnce)
{
    MakeStage();
    TScene* scene = MakeScene("Test");
    TGraphicSprite* square = AddSprite(scene, "Square", SolidCast("sq", 20, 20, kGreen), 200, 200);
    stage->SetNextScene(scene, nullptr);
    Step();
    platform.app.window.copies.clear();
    stage->InvalidateStage();
    square->MoveBy(5, 0);  // lies inside the stage area: merged into it
    Advance(1);
    Step();
    ASSERT_EQ(platform.app.window.copies.size(), 1u);
    const RecordedCopy& copy = platform.app.window.copies[0];
    EXPECT_EQ((TRect{copy.x, copy.y, copy.x + copy.width, copy.y + copy.height}), (TRect{112, 84, 912, 684}));
}

TEST_F(EngineTest, FrameIntervalFollowsTheFrameRate)
{
    MakeStage();
    for (auto [fps, interval] : {std::pair{30, 33}, {67, 14}, {300, 4}}) EXPECT_EQ(TScene("S", fps, nullptr, nullptr).FrameInterval, interval);
}

int gFrames = 0;
std::vector<int32_t> gTimerTicks;

void CountFrame(TScene* scene, TGraphicSprite* sprite)
{
    ++gFrames;
    gTimerTicks.push_back(TickDeadline(0));
    sprite->SetTimer(0, 0, &CountFrame);  // due again in the next frame
}

TEST_F(EngineTest, AStepRunsAtMostThreeFramesAndWorksOffTheBacklog)
{
    MakeStage();
    TScene* scene = MakeScene("Test", 30);
    TGraphicSprite* sprite = AddSprite(scene, "Counter", SolidCast("c", 2, 2, kRed), 10, 10);
    stage->SetNextScene(scene, nullptr);
    Step();
    sprite->SetTimer(0, 0, &CountFrame);
    gFrames = 0;
    gTimerTicks.clear();

    Advance(100);  // due = 3
    Step();
    EXPECT_EQ(gFrames, 3);
    Advance(10);
    Step();
    EXPECT_EQ(gFrames, 3);

    Advance(500);  // 610 ms: 18 due, 15 behind
    std::vector<int> perStep;
    for (int i = 0; i < 6; ++i) {
        int before = gFrames;
        Step();
        perStep.push_back(gFrames - before);
    }
    EXPECT_EQ(perStep, (std::vector<int>{3, 3, 3, 3, 3, 0}));
    // The sprites are given the tick read before each frame, not the frame's ideal time.
    for (int32_t tick : gTimerTicks) EXPECT_LE(tick, static_cast<int32_t>(platform.clock.now));
    EXPECT_EQ(gTimerTicks.back(), static_cast<int32_t>(platform.clock.now));
}

TEST_F(EngineTest, LateStepsAreLogged)
{
    MakeStage();
    TScene* scene = MakeScene("Test", 30);
    stage->SetNextScene(scene, nullptr);
    CaptureDebugLog log;
    Step();  // the switch step: no scene current when lateness is checked
    EXPECT_EQ(log.text.find("Animate Stage called"), std::string::npos);
    Advance(20);
    Step();
    EXPECT_EQ(log.text.find("Animate Stage called"), std::string::npos);
    Advance(40);
    Step();
    EXPECT_NE(log.text.find("Animate Stage called at " + std::to_string(platform.clock.now) + " (40)\n"),
              std::string::npos);
}

// Steps the loop runs: a step is late by the time since it fell due (the
// tick the step before named, or the wake for input before then), however
// long the loop slept before it; the catch-up steps of a backlog, which the
// loop runs one after another, are not late again.
TEST_F(EngineTest, AStepIsLateByTheTimeSinceItFellDue)
{
    MakeStage();
    stage->SetNextScene(MakeScene("Test", 30), nullptr);
    CaptureDebugLog log;
    uint32_t due = platform.app.stepFunction(platform.app.stepArg, platform.clock.now);  // the switch
    // Runs the loop's step at `tick`; returns the lateness logged, or -1.
    auto lateAt = [&](uint32_t tick) {
        platform.clock.now = tick;
        log.text.clear();
        due = platform.app.stepFunction(platform.app.stepArg, tick);
        const std::string line = "Animate Stage called at " + std::to_string(tick) + " (";
        const size_t at = log.text.find(line);
        return at == std::string::npos ? -1 : std::stoi(log.text.substr(at + line.size()));
    };
    EXPECT_EQ(lateAt(due), -1) << "on time";
    EXPECT_EQ(lateAt(due + 32), -1) << "late by less than a frame";
    EXPECT_EQ(lateAt(due + 33), 33) << "late by a frame";
    ASSERT_GT(due - 10, platform.clock.now);
    EXPECT_EQ(lateAt(due - 10), -1) << "woken by input before it was due";
    EXPECT_EQ(lateAt(due + 500), 500) << "the main thread held up for 500 ms";
    ASSERT_EQ(due, platform.clock.now + 1) << "a backlog is worked off at once";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lateAt(due), -1) << "catch-up step " << i;
}

// Any tick may be due: a frame due at tick 0, after the clock's wrap, is due
// like any other and not taken for "nothing due".
TEST_F(EngineTest, AStepDueAtTickZeroAfterTheWrapRunsOnTime)
{
    platform.clock.now = 0xFFFFFFFFu - 32;
    MakeStage();
    stage->SetNextScene(MakeScene("Test", 30), nullptr);
    EXPECT_EQ(platform.app.stepFunction(platform.app.stepArg, platform.clock.now), 0u);
}

// What each step tells the loop about the next: the loop sleeps until
// then, so a frame, a switch or a redraw it names late never runs on
// time.
TEST_F(EngineTest, EachStepNamesTheTickTheNextOneHasWorkAt)
{
    MakeStage();
    const int32_t start = static_cast<int32_t>(platform.clock.now);
    Step();  // before activation: nothing is due
    EXPECT_EQ(NextStepDueTime, start + kIdleStepIntervalMs);

    TScene* scene = MakeScene("Test", 30);
    stage->SetNextScene(scene, nullptr);
    EXPECT_EQ(stage->NextStepDue(start), start);  // the switch waits for a step
    Step();
    EXPECT_EQ(NextStepDueTime, start + 33);  // the scene's first frame

    Advance(20);
    stage->AddUpdateArea(TRect{0, 0, 10, 10});
    EXPECT_EQ(stage->NextStepDue(start + 20), start + 20);  // a redraw is due at once
    Step();
    EXPECT_EQ(NextStepDueTime, start + 33);

    Advance(13 + 5 * 33);  // six frames due: three run, three left behind
    Step();
    EXPECT_EQ(NextStepDueTime, start + 4 * 33);
    Step();
    Step();
    EXPECT_EQ(NextStepDueTime, start + 7 * 33);
}

// The pacer the stage starts: the message loop calls it on the main thread,
// and each call returns the tick the step it ran named as next due, a tick
// on at the soonest, so a backlog of frames is worked off tick by tick.
TEST_F(EngineTest, TheLoopRunsEachStepAtTheTickTheLastOneNamed)
{
    MakeStage();
    ASSERT_EQ(platform.app.stepsStarted, 1);
    ASSERT_NE(platform.app.stepFunction, nullptr);
    auto loopStep = [this] { return platform.app.stepFunction(platform.app.stepArg, platform.clock.now); };
    const uint32_t start = platform.clock.now;
    EXPECT_EQ(loopStep(), start + kIdleStepIntervalMs);
    EXPECT_EQ(StepDueTime, static_cast<int32_t>(start));

    stage->SetNextScene(MakeScene("Test", 30), nullptr);
    EXPECT_EQ(loopStep(), start + 33);  // the scene's first frame
    Advance(33 + 5 * 33);               // six frames due: three run
    EXPECT_EQ(loopStep(), platform.clock.now + 1);
    EXPECT_EQ(StepDueTime, static_cast<int32_t>(start + 33)) << "the first frame's tick, not the wake's";
}

int gPrepared = 0;
int gStarted = 0;
void CountPrepare(TScene*, bool) { ++gPrepared; }
void CountStart(TScene*) { ++gStarted; }

TEST_F(EngineTest, SceneRequestsTakeEffectAtTheNextStepAndTheLastOneWins)
{
    MakeStage();
    TScene* a = MakeScene("Alpha");
    TScene* b = MakeScene("Beta");
    stage->StartScene("alpha");
    stage->StartScene("BETA");
    EXPECT_EQ(stage->CurrentScene, nullptr);
    Step();
    EXPECT_EQ(stage->CurrentScene, b);
    EXPECT_NE(stage->CurrentScene, a);
}

TEST_F(EngineTest, StartingTheCurrentSceneAgainResetsItsSprites)
{
    MakeStage();
    gPrepared = gStarted = 0;
    TScene* scene = MakeScene("Game", 67, &CountPrepare, &CountStart);
    TGraphicSprite* sprite = AddSprite(scene, "Frog", SolidCast("f", 4, 4, kGreen), 50, 60);
    stage->StartScene("Game");
    Step();
    sprite->MoveTo(300, 300);
    sprite->UserState = 7;
    stage->StartScene("Game");
    Step();
    EXPECT_EQ(gPrepared, 2);
    EXPECT_EQ(gStarted, 2);
    EXPECT_EQ(sprite->Position, (TPoint{50, 60}));
    EXPECT_EQ(sprite->UserState, 0);
    EXPECT_TRUE(scene->PreparedBefore);
}

TEST_F(EngineTest, CalledSceneReturnsToItsCallerWhichStartsAnew)
{
    MakeStage();
    gPrepared = gStarted = 0;
    TScene* exitScene = MakeScene("Exit", 30, &CountPrepare, &CountStart);
    TScene* about = MakeScene("About");
    stage->StartScene("Exit");
    Step();
    stage->CallScene("About");
    Step();
    EXPECT_EQ(about->ReturnScene, exitScene);
    EXPECT_TRUE(about->ReturnToCaller());
    Step();
    EXPECT_EQ(stage->CurrentScene, exitScene);
    EXPECT_EQ(exitScene->ReturnScene, nullptr);
    EXPECT_EQ(gStarted, 2);
    EXPECT_FATAL(exitScene->ReturnToCaller(), "Unknown return scene from Exit");
}

TEST_F(EngineTest, RegistryHoldsTwentyScenesAndFindsTheLastMatch)
{
    MakeStage();
    TScene* first = MakeScene("Twin");
    TScene* second = MakeScene("twin");
    EXPECT_EQ(stage->FindScene("TWIN"), 1);
    (void)first;
    (void)second;
    for (int i = 2; i < 20; ++i) MakeScene("Filler");
    MakeScene("TwentyFirst");
    EXPECT_EQ(stage->SceneCount, 20);
    EXPECT_EQ(stage->FindScene("TwentyFirst"), -1);
    EXPECT_FATAL(stage->StartScene("TwentyFirst"), "Unable to find and start scene TwentyFirst");
}

TEST_F(EngineTest, SceneLogsItsStartAndEnd)
{
    MakeStage();
    MakeScene("Intro");
    MakeScene("Game");
    CaptureDebugLog log;
    stage->StartScene("Intro");
    Step();
    stage->StartScene("Game");
    Step();
    size_t start = log.text.find("Start of Scene Intro:\n");
    size_t end = log.text.find("End of Scene Intro:\n");
    size_t next = log.text.find("Start of Scene Game:\n");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    ASSERT_NE(next, std::string::npos);
    EXPECT_LT(start, end);
    EXPECT_LT(end, next);
}

TEST_F(EngineTest, FindSpriteIsCaseInsensitiveAndFatalWhenMissing)
{
    MakeStage();
    TScene* scene = MakeScene("Game");
    TGraphicSprite* first = AddSprite(scene, "Frog", SolidCast("f", 4, 4, kGreen), 1, 1);
    AddSprite(scene, "FROG", SolidCast("g", 4, 4, kGreen), 1, 1);
    EXPECT_EQ(scene->FindSprite("frog"), first);
    EXPECT_FATAL(scene->FindSprite("Toad"), "Game Scene is unable to locate sprite Toad");
}

TEST_F(EngineTest, SwapSpritesChangesTheDrawingOrder)
{
    MakeStage();
    TScene* scene = MakeScene("Game");
    TGraphicSprite* a = AddSprite(scene, "A", SolidCast("a", 10, 10, kRed), 100, 100);
    TGraphicSprite* b = AddSprite(scene, "B", SolidCast("b", 10, 10, kBlue), 100, 100);
    stage->SetNextScene(scene, nullptr);
    Step();
    const TPoint o = stage->Origin;
    EXPECT_EQ(WindowPixel(o.X + 100, o.Y + 100), Rgb(kBlue));
    scene->SwapSprites(a, b);
    EXPECT_EQ(a->SceneIndex, 1);
    EXPECT_EQ(scene->Sprites[0], b);
    Advance(1);
    Step();
    EXPECT_EQ(WindowPixel(o.X + 100, o.Y + 100), Rgb(kRed));
    stage->UpdateAreaCount = 0;
    scene->SwapSprites(a, a);
    EXPECT_EQ(stage->UpdateAreaCount, 0);
}

}  // namespace

namespace {

TEST_F(EngineTest, ADeletedStageIsNoLongerTheEngineStage)
{
    MakeStage();
    ASSERT_EQ(EngineStage(), stage);
    delete stage;
    stage = nullptr;
    EXPECT_EQ(EngineStage(), nullptr);
    AnimateStage();  // finds no stage and does nothing
}

}  // namespace
