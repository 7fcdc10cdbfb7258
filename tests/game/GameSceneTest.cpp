// The Game scene as it is built and laid out, and how keys and clicks reach it.
#include <gtest/gtest.h>

#include "tests/game/GameFixture.h"

namespace {

class GameSceneTest : public GameTest {};

TEST_F(GameSceneTest, TheIntroLeadsIntoTheGameScene)
{
    EnterGame();
    EXPECT_EQ(fatal, "");
    EXPECT_EQ(Scene()->SpriteCount, 93);
}

}  // namespace
