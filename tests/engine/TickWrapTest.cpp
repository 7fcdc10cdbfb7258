// The tick count changes sign after 24.8 days and wraps after 49.7: timers,
// sequences and scene frames keep their timing across both.
#include "tests/engine/EngineFixture.h"

namespace {

int gFired = 0;
void Fired(TScene*, TGraphicSprite*) { ++gFired; }

int gFrames = 0;
void EveryFrame(TScene*, TGraphicSprite* sprite)
{
    ++gFrames;
    sprite->SetTimer(0, 0, &EveryFrame);
}

// Each test starts its scene 40 ms before the crossing named by the parameter.
class TickWrapTest : public EngineTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override
    {
        gFired = gFrames = 0;
        platform.clock.now = GetParam() - 40;
        MakeStage();
        scene = MakeScene("Game", 30);
        sprite = AddSprite(scene, "Frog", SolidCast("f0", 10, 10, kRed), 100, 100);
        for (int i = 1; i < 4; ++i) {
            char name[4] = {'f', char('0' + i), 0};
            sprite->AddCastObject(SolidCast(name, 10, 10, kBlue));
        }
        stage->SetNextScene(scene, nullptr);
        Step();
    }

    TScene* scene = nullptr;
    TGraphicSprite* sprite = nullptr;
};

TEST_P(TickWrapTest, ATimerSetBeforeTheCrossingFiresOnTimeAfterIt)
{
    sprite->SetTimer(1, 100, &Fired);
    Run(99);
    EXPECT_EQ(gFired, 0);
    Run(40);  // the next frame at or after the due time
    EXPECT_EQ(gFired, 1);
    Run(500);
    EXPECT_EQ(gFired, 1);
}

TEST_P(TickWrapTest, ASequenceStepsOnTimeAcrossTheCrossing)
{
    int seq = sprite->StartBuildSequence(1, 3);
    sprite->AddSteps(1, 1, 3, 0, 0, 100);
    sprite->PlaySequence(seq, &Fired);
    EXPECT_EQ(sprite->CurrentCast, 1);
    Run(99);
    EXPECT_EQ(sprite->CurrentCast, 1);
    Run(40);
    EXPECT_EQ(sprite->CurrentCast, 2);
    Run(100);
    EXPECT_EQ(sprite->CurrentCast, 3);
    EXPECT_EQ(gFired, 0);
    Run(100);
    EXPECT_EQ(gFired, 1);
}

TEST_P(TickWrapTest, SceneFramesKeepTheirRateAcrossTheCrossing)
{
    sprite->SetTimer(0, 0, &EveryFrame);
    Run(330);  // ten intervals of 33 ms
    EXPECT_EQ(gFrames, 10);
    EXPECT_EQ(scene->FramesRun, 10);
}

INSTANTIATE_TEST_SUITE_P(Crossings, TickWrapTest,
                         ::testing::Values(0x80000000u,  // the change of sign
                                           0u),          // the wrap to 0
                         [](const ::testing::TestParamInfo<uint32_t>& crossing) {
                             return crossing.param == 0 ? std::string("Wrap") : std::string("Sign");
                         });

// A due time that works out at exactly 0 must not read as "not set".
TEST_F(EngineTest, ATimerDueAtTickZeroStillFires)
{
    gFired = 0;
    platform.clock.now = 0xFFFFFFFFu - 99;
    MakeStage();
    TScene* scene = MakeScene("Game", 67);
    TGraphicSprite* sprite = AddSprite(scene, "Frog", SolidCast("f", 10, 10, kRed), 100, 100);
    stage->SetNextScene(scene, nullptr);
    Step();
    sprite->SetTimer(0, 100, &Fired);
    EXPECT_NE(sprite->TimerDeadlines[0], 0);
    Run(200);
    EXPECT_EQ(gFired, 1);
}

}  // namespace
