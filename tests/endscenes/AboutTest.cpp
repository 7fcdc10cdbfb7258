// The About page, called from the end screen.
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "tests/endscenes/EndScenesFixture.h"

namespace {

// Before each test the fixture opens the end screen, clicks EndZUBButton and lets 40 pass, then
// asserts that the scene is About; a failed assert in SetUp stops the test before its body runs.
class AboutTest : public EndScenesTest {
protected:
    void SetUp() override
    {
        EndScenesTest::SetUp();
        StartEndScreen(1200, 2, 99);
        ClickOn("EndZUBButton");
        Run(40);
        ASSERT_STREQ(SceneName(), "About");
    }
};

TEST_F(AboutTest, ShowsItsPictures)
{
    // Entry i is checked against Sprites[i], so this order is the scene's own sprite order.
    // ReturnButton comes last, which is why the button kind is checked on Sprites[4].
    const std::vector<std::pair<const char*, TPoint>> places = {
        {"ZUBMess2", {400, 356}}, {"ZUBMessHdr", {520, 116}}, {"ZUBAddress", {360, 520}},
        {"ZUBLogo", {283, 128}},  {"ReturnButton", {680, 505}}};
    ASSERT_EQ(Scene()->SpriteCount, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(Scene()->Sprites[i]->Name, places[i].first);
        EXPECT_EQ(Scene()->Sprites[i]->Position, places[i].second) << places[i].first;
        EXPECT_TRUE(Scene()->Sprites[i]->Visible) << places[i].first;
    }
    EXPECT_EQ(Scene()->Sprites[4]->Kind, kButtonSprite);
}

TEST_F(AboutTest, EscapeAndEnterLeaveAndOtherKeysDoNothing)
{
    for (uint16_t key : {uint16_t(VK_ESCAPE), uint16_t(VK_RETURN)}) {
        // Space, 'X', 37 and 39 are sent first, and the page must still be About after 100.
        for (uint16_t other : {uint16_t(VK_SPACE), uint16_t('X'), uint16_t(37), uint16_t(39)}) Key(other);
        Run(100);
        EXPECT_STREQ(SceneName(), "About");
        Key(key);
        Run(40);
        EXPECT_STREQ(SceneName(), "Exit") << key;
        // Each pass goes back to About, so Enter is also tried from the page; the ASSERT ends the
        // loop if that fails.
        ClickOn("EndZUBButton");
        Run(40);
        ASSERT_STREQ(SceneName(), "About");
    }
}

TEST_F(AboutTest, TheReturnButtonClicksAndGoesBack)
{
    // This call throws away earlier sounds, so the second list holds only what the click and the
    // scene change played: at least one sound, and every one Click.wav.
    NewSounds();
    ClickOn("ReturnButton");
    Run(40);
    EXPECT_STREQ(SceneName(), "Exit");
    std::vector<std::string> sounds = NewSounds();
    ASSERT_FALSE(sounds.empty());
    for (const std::string& sound : sounds) EXPECT_EQ(sound, "Click.wav");
}

TEST_F(AboutTest, ItsSpritesAreMadeOnce)
{
    // The first visit's sprite pointers; each of three later visits must give the same objects in
    // the same order, so the page reuses its sprites rather than making new ones.
    std::vector<TGraphicSprite*> first(Scene()->Sprites, Scene()->Sprites + Scene()->SpriteCount);
    for (int visit = 0; visit < 3; ++visit) {
        Key(VK_ESCAPE);
        Run(40);
        ClickOn("EndZUBButton");
        Run(40);
        ASSERT_STREQ(SceneName(), "About");
        EXPECT_EQ(std::vector<TGraphicSprite*>(Scene()->Sprites, Scene()->Sprites + Scene()->SpriteCount),
                  first);
    }
}

}  // namespace
