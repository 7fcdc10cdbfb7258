#include "web/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("LILYFLING_TRACK_HOST");
        unsetenv("LILYFLING_SCORE_SERVER");
        unsetenv("LILYFLING_SCORE_KEY");
    }
    void TearDown() override { SetUp(); }
};

TEST_F(SettingsTest, BuildSettingsKeepEverythingOnThisMachineByDefault)
{
    EXPECT_TRUE(std::string(TrackHost()).ends_with(".example")) << TrackHost();
    // The score server built with the game, at its default address.
    EXPECT_STREQ(ScoreServer(), "http://127.0.0.1:8650");
}

TEST_F(SettingsTest, EnvironmentOverridesAtRunTime)
{
    setenv("LILYFLING_TRACK_HOST", "track.test", 1);
    setenv("LILYFLING_SCORE_SERVER", "https://scores.test/", 1);
    EXPECT_STREQ(TrackHost(), "track.test");
    EXPECT_STREQ(ScoreServer(), "https://scores.test");
    setenv("LILYFLING_SCORE_SERVER", "scores.test", 1);
    EXPECT_STREQ(ScoreServer(), "http://scores.test");
}

TEST_F(SettingsTest, EmptyOrOverlongValuesKeepTheBuildSetting)
{
    std::string host = TrackHost(), server = ScoreServer();
    setenv("LILYFLING_TRACK_HOST", "", 1);
    setenv("LILYFLING_SCORE_SERVER", std::string(300, 's').c_str(), 1);
    EXPECT_EQ(TrackHost(), host);
    EXPECT_EQ(ScoreServer(), server);
}

TEST_F(SettingsTest, ScoreKeyComesFromTheEnvironmentWhateverItsLength)
{
    std::string built = ScoreKeyText();
    EXPECT_EQ(built.size(), 32u);
    EXPECT_EQ(built.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos) << built;
    setenv("LILYFLING_SCORE_KEY", "", 1);
    EXPECT_EQ(ScoreKeyText(), built);
    // Even a key that cannot be right reaches the reader, which says why.
    for (std::string key : {std::string(32, 'f'), std::string("abc"), std::string(300, '0')}) {
        setenv("LILYFLING_SCORE_KEY", key.c_str(), 1);
        EXPECT_EQ(ScoreKeyText(), key);
    }
}

}  // namespace
