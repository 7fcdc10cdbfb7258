// The end screen as a game leads to it: left from the title page, after a
// game, with the hidden figure called up; and a new game from its play button.
#include <string>

#include <cstdio>

#include "platform/Platform.h"
#include "scenes/GameValues.h"
#include "score/ScoreCheck.h"
#include "shell/app/Form.h"
#include "stage/Stage.h"
#include "sprites/Sprite.h"
#include "tests/endscenes/EndScenesFixture.h"
#include "web/Settings.h"

namespace {

class AfterGameTest : public EndScenesTest {
protected:
    bool In(const char* scene) const { return std::string(SceneName()) == scene; }

    void ReachEndScreen()
    {
        ASSERT_TRUE(RunUntil([this] { return In("Exit"); }, 200)) << fatal;
    }

    // The address this game must send: its values and their checks under the
    // game's key, computed by the check's own unit.
    Pieces Due(bool cheat) const
    {
        ScoreKey key;
        EXPECT_TRUE(ParseScoreKey(ScoreKeyText(), &key));
        auto check = [&](int32_t value) { return cheat ? "-1" : std::to_string(ScoreCheck(value, GameStamp, key)); };
        return Expected(std::to_string(Score), std::to_string(GameStamp), check(Score), std::to_string(Round),
                        check(Round));
    }
};

TEST_F(AfterGameTest, AGameLeftFromTheTitlePageShowsZeroAndSendsItsStamp)
{
    EnterGame();
    ASSERT_TRUE(Shows("TitleQuit"));
    ClickSprite("TitleQuit");
    ReachEndScreen();
    EXPECT_EQ(Score, 0);
    EXPECT_EQ(Round, 1);
    EXPECT_GT(GameStamp, 0);
    EXPECT_LE(GameStamp, 999999);
    EXPECT_TRUE(ShowsText("ScorePadTextr2", "00000"));
    std::string base;
    Pieces pieces = Register(base);
    EXPECT_EQ(base, RegistrationBase());
    EXPECT_EQ(pieces, Due(false));
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_EQ(pieces[1].second, "0");
    EXPECT_EQ(pieces[4].second, "1");
}

TEST_F(AfterGameTest, ARoundLostWithOneBullsEyeSendsWhatThePlayScored)
{
    EnterPlay();
    // Two 25s, one bull's-eye and seven frogs short of the target.
    PlayRound({Speed::OnTarget, Speed::OnTarget, Speed::BullsEye, Speed::Short, Speed::Short, Speed::Short,
               Speed::Short, Speed::Short, Speed::Short, Speed::Short});
    ASSERT_EQ(Score, 150);
    Key(VK_SPACE);  // dismisses the game-over sign
    ASSERT_TRUE(RunUntil([this] { return In("Exit"); }, 400)) << fatal;
    EXPECT_TRUE(ShowsText("ScorePadTextr2", "00150"));
    std::string base;
    Pieces pieces = Register(base);
    EXPECT_EQ(pieces, Due(false));
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_EQ(pieces[1].second, "150");
    EXPECT_EQ(pieces[4].second, "1");
}

struct PlayedCase {
    const char* name;
    int32_t score, round;
    bool cheat;
    uint16_t leaveKey;  // 0: the Quit button
};

void PrintTo(const PlayedCase& c, std::ostream* os) { *os << c.name; }

class PlayedGameTest : public AfterGameTest, public ::testing::WithParamInterface<PlayedCase> {};

// The play itself comes with its own issue; the game's values are set here as
// a played game leaves them, and the game is left as a player leaves it.
TEST_P(PlayedGameTest, TheAddressCarriesTheGamesValuesAndChecks)
{
    const PlayedCase& c = GetParam();
    EnterGame();
    Key(VK_SPACE);  // turns the title page: play begins
    Run(100);
    ASSERT_FALSE(TitleShowing);
    Score = c.score;
    Round = c.round;
    CheatMark = c.cheat;
    const int32_t stamp = GameStamp;
    if (c.leaveKey)
        Key(c.leaveKey);
    else
        ClickSprite("Quit");
    ReachEndScreen();
    char pad[8];
    std::snprintf(pad, sizeof pad, "%05d", c.score);
    EXPECT_TRUE(ShowsText("ScorePadTextr2", pad));
    std::string base;
    Pieces first = Register(base);
    EXPECT_EQ(first, Due(c.cheat));
    EXPECT_EQ(first[2].second, std::to_string(stamp));
    // Every click opens the page again, with the same address.
    EXPECT_EQ(Register(base), first);
}

INSTANTIATE_TEST_SUITE_P(Games, PlayedGameTest,
                         ::testing::Values(PlayedCase{"QuitButton", 1250, 3, false, 0},
                                           PlayedCase{"Escape", 4725, 7, false, VK_ESCAPE},
                                           PlayedCase{"WithTheHiddenFigure", 300, 2, true, 0}),
                         [](const auto& game) { return std::string(game.param.name); });

TEST_F(AfterGameTest, PlayAgainStartsANewGameWithoutTheTitlePage)
{
    EnterGame();
    ClickSprite("TitleQuit");
    ReachEndScreen();
    Score = 900;  // as if the game had scored
    const int32_t stamp = GameStamp;
    ClickOn("EndWSoundButton");
    ASSERT_TRUE(RunUntil([this] { return In("Game"); }, 200)) << fatal;
    Run(100);
    EXPECT_FALSE(Shows("TitlePage"));
    EXPECT_FALSE(TitleShowing);
    EXPECT_EQ(Score, 0);
    EXPECT_NE(GameStamp, stamp);
    EXPECT_FALSE(CheatMark);
    EXPECT_TRUE(ShowsText("ScoreTextr1", "00000"));
    EXPECT_TRUE(ShowsText("RoundTextr1", "1"));
    // The new game ends on the end screen like the first.
    Key(VK_ESCAPE);
    ReachEndScreen();
    EXPECT_TRUE(ShowsText("ScorePadTextr2", "00000"));
    std::string base;
    EXPECT_EQ(Register(base), Due(false));
}

TEST_F(AfterGameTest, EscapeOnTheEndScreenEndsTheProgramInsteadOfPlaying)
{
    EnterGame();
    ClickSprite("TitleQuit");
    ReachEndScreen();
    Key(VK_ESCAPE);
    Run(100);
    EXPECT_TRUE(platform.app.terminated);
    EXPECT_TRUE(In("Exit"));
    EXPECT_EQ(TheStage->PendingScene, nullptr);
}

}  // namespace
