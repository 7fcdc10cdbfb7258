// Sprite records applied at scene start, read from parameter data packed by
// the project's own packer (tests/resources/fixtures/layout).
#include "tests/engine/EngineFixture.h"

namespace {

class ApplyParmsTest : public EngineTest {
protected:
    void SetUp() override
    {
        MakeStage();
        ASSERT_NE(TheStageParms, nullptr);  // read by the stage's activation
    }
};

TEST_F(ApplyParmsTest, LastRecordWinsIgnoringCaseAndKeptSpritesStay)
{
    TScene* scene = MakeScene("One");
    TGraphicCast* cast = SolidCast("c", 8, 8, kRed);
    TGraphicSprite* cloud = AddSprite(scene, "cloud1", cast, 1, 1);
    TGraphicSprite* kept = AddSprite(scene, "Offstage", SolidCast("k", 8, 8, kRed), 7, 8);
    kept->KeepsPosition = true;
    TGraphicSprite* unknown = AddSprite(scene, "NoRecord", SolidCast("u", 8, 8, kRed), 30, 40);
    stage->StartScene("One");
    Step();

    // "Cloud1" (550, 220) in the first scene's file, "CLOUD1" (100, 200) later.
    EXPECT_EQ(cloud->Position, (TPoint{100, 200}));
    EXPECT_FALSE(cloud->Visible);
    EXPECT_EQ(cast->Mode, kMaskTransparent);
    EXPECT_EQ(cloud->ParmsOffset, (TPoint{99, 199}));
    EXPECT_EQ(kept->Position, (TPoint{7, 8}));
    EXPECT_EQ(unknown->Position, (TPoint{30, 40}));

    // Starting again puts the sprite back and keeps the first offset.
    cloud->MoveTo(400, 400);
    cloud->Show();
    stage->StartScene("One");
    Step();
    EXPECT_EQ(cloud->Position, (TPoint{100, 200}));
    EXPECT_FALSE(cloud->Visible);
    EXPECT_EQ(cloud->ParmsOffset, (TPoint{99, 199}));
}

TEST_F(ApplyParmsTest, FollowParmsOffsetMovesATextSpriteWithItsBackground)
{
    TScene* scene = MakeScene("One");
    AddSprite(scene, "Cloud1", SolidCast("c", 8, 8, kRed), 0, 0);
    TGraphicSprite* label = AddSprite(scene, "Label", SolidCast("l", 8, 8, kRed), 10, 10);
    label->KeepsPosition = true;
    stage->StartScene("One");
    Step();
    scene->FollowParmsOffset("Cloud1", "Label");
    EXPECT_EQ(label->Position, (TPoint{110, 210}));
}

}  // namespace
