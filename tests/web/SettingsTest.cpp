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
    }
    void TearDown() override { SetUp(); }
};

TEST_F(SettingsTest, BuildSettingsStayInTheReservedDomainByDefault)
{
    EXPECT_TRUE(std::string(TrackHost()).ends_with(".example")) << TrackHost();
    std::string server = ScoreServer();
    EXPECT_TRUE(server.starts_with("http://") || server.starts_with("https://")) << server;
    EXPECT_TRUE(server.ends_with(".example")) << server;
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

}  // namespace
