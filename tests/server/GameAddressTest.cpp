// The registration address from both ends: what the game's end screen opens
// is what the score server takes, with the same key setting on both sides.
#include "scenes/GameValues.h"
#include "scenes/Scenes.h"
#include "server/Options.h"
#include "server/Registration.h"
#include "web/Settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Game {
    int32_t score, round, stamp;
    bool cheat;
};

int ReadGameAddress(const ScoreKey& key, Registration* read)
{
    char address[kScoreAddressSize];
    BuildScoreAddress(address, sizeof address);
    std::string text = address;
    std::string expected = std::string(ScoreServer()) + kRegistrationPath + "?";
    EXPECT_TRUE(text.starts_with(expected)) << text;
    std::string problem;
    int status = ReadRegistration(ParseFormFields(text.substr(text.find('?') + 1)), key, read, &problem);
    EXPECT_TRUE(status == 200 || !problem.empty());
    return status;
}

TEST(ServerAndGame, TheServerTakesEveryAddressTheGameBuildsWithTheSameKeySetting)
{
    ScoreKey key;
    ASSERT_TRUE(ParseScoreKey(ScoreKeySetting(), &key));
    const Game games[] = {
        {0, 1, 1, false},            // left at once from the title page
        {1250, 3, 987654, false},
        {999999975, 40000, 999999, false},
        {4250, 7, 42, true},         // the hidden figure was called up
    };
    for (const Game& game : games) {
        SCOPED_TRACE(game.score);
        Score = game.score;
        Round = game.round;
        GameStamp = game.stamp;
        CheatMark = game.cheat;
        Registration read;
        ASSERT_EQ(ReadGameAddress(key, &read), 200);
        EXPECT_EQ(read.score, game.score);
        EXPECT_EQ(read.round, game.round);
        EXPECT_EQ(read.stamp, game.stamp);
        EXPECT_EQ(read.ranked, !game.cheat);
    }
}

TEST(ServerAndGame, AServerWithAnotherKeyRefusesTheGamesAddress)
{
    ScoreKey other;
    ASSERT_TRUE(ParseScoreKey("ffeeddccbbaa99887766554433221100", &other));
    Score = 1250;
    Round = 3;
    GameStamp = 987654;
    CheatMark = false;
    Registration read;
    EXPECT_EQ(ReadGameAddress(other, &read), 403);
}

}  // namespace
