#include "web/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/Fatal.h"
#include "tests/web/LaunchFixture.h"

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
    // No host: the start-up request is not made at all.
    EXPECT_STREQ(TrackHost(), "");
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

TEST_F(SettingsTest, EmptyValuesKeepTheBuildSetting)
{
    std::string host = TrackHost(), server = ScoreServer();
    setenv("LILYFLING_TRACK_HOST", "", 1);
    setenv("LILYFLING_SCORE_SERVER", "", 1);
    EXPECT_EQ(TrackHost(), host);
    EXPECT_EQ(ScoreServer(), server);
}

// An overlong setting stops the game with a message that names it; it is
// never replaced by the build setting in silence.
TEST_F(SettingsTest, OverlongValuesStopTheGame)
{
    setenv("LILYFLING_SCORE_SERVER", ("http://" + std::string(249, 's')).c_str(), 1);
    EXPECT_FATAL(ScoreServer(), "The score server LILYFLING_SCORE_SERVER cannot be used: it is longer than 255 "
                                "characters");
    EXPECT_FATAL(CheckWebSettings(), "The score server LILYFLING_SCORE_SERVER cannot be used: it is longer than 255 "
                                     "characters");
    unsetenv("LILYFLING_SCORE_SERVER");
    setenv("LILYFLING_TRACK_HOST", std::string(256, 't').c_str(), 1);
    EXPECT_FATAL(TrackHost(), "The start-up request's host LILYFLING_TRACK_HOST cannot be used: it is longer than "
                              "255 characters");
    EXPECT_FATAL(CheckWebSettings(), "The start-up request's host LILYFLING_TRACK_HOST cannot be used: it is longer "
                                     "than 255 characters");
    // 255 characters are still a setting.
    setenv("LILYFLING_TRACK_HOST", std::string(255, 't').c_str(), 1);
    EXPECT_EQ(std::string(TrackHost()), std::string(255, 't'));
}

struct ServerCase {
    const char* value;
    const char* address;  // as ScoreServer gives it, or null when refused
    const char* problem;  // the reason, for a refused value
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << IdentifierLabel(c.value); }

class ScoreServerSettingTest : public SettingsTest, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(ScoreServerSettingTest, IsAWebAddressOrStopsTheGame)
{
    const ServerCase& c = GetParam();
    char out[kMaxSetting + 8], problem[160];
    bool accepted = NormaliseScoreServer(c.value, out, sizeof out, problem, sizeof problem);
    setenv("LILYFLING_SCORE_SERVER", c.value, 1);
    if (c.address) {
        ASSERT_TRUE(accepted) << problem;
        EXPECT_STREQ(out, c.address);
        EXPECT_STREQ(ScoreServer(), c.address);
    } else {
        ASSERT_FALSE(accepted) << out;
        EXPECT_STREQ(out, "");
        EXPECT_STREQ(problem, c.problem);
        EXPECT_FATAL(CheckWebSettings(),
                     std::string("The score server LILYFLING_SCORE_SERVER cannot be used: ") + c.problem);
    }
}

constexpr const char* kBadHost = "the host is not a name, an IPv4 address or an [IPv6] address";
constexpr const char* kBadPort = "the port must be a number from 1 to 65535";
constexpr const char* kBadScheme = "it must begin with http:// or https://";

INSTANTIATE_TEST_SUITE_P(
    Values, ScoreServerSettingTest,
    ::testing::Values(
        ServerCase{"https://scores.example:8443/lily", "https://scores.example:8443/lily", nullptr},
        ServerCase{"https://scores.example:8443/lily/", "https://scores.example:8443/lily", nullptr},
        ServerCase{"http://127.0.0.1:8650", "http://127.0.0.1:8650", nullptr},
        ServerCase{"127.0.0.1:8650", "http://127.0.0.1:8650", nullptr},
        ServerCase{"http://[::1]:8650/", "http://[::1]:8650", nullptr},
        ServerCase{"http://localhost", "http://localhost", nullptr},
        ServerCase{"http://a-b.c9.example:1/x/y.z", "http://a-b.c9.example:1/x/y.z", nullptr},
        ServerCase{"http://h:65535", "http://h:65535", nullptr},
        ServerCase{"http://a b", nullptr, "character 9 is a blank"},
        ServerCase{"http://a\tb", nullptr, "character 9 is a control character"},
        ServerCase{"http://a/\x7f", nullptr, "character 10 is a control character"},
        ServerCase{"http://a/\"x\"", nullptr, "character 10 is a quote"},
        ServerCase{"http://a/'x'", nullptr, "character 10 is a quote"},
        ServerCase{"http://h/x?y", nullptr, "character 11 is '?'; the address takes no query or fragment"},
        ServerCase{"http://h/#y", nullptr, "character 10 is '#'; the address takes no query or fragment"},
        ServerCase{"--new-window=x", nullptr, kBadHost},
        ServerCase{"-x", nullptr, kBadHost},
        ServerCase{"file:///etc/passwd", nullptr, kBadScheme},
        ServerCase{"javascript://x", nullptr, kBadScheme},
        ServerCase{"HTTP://h", nullptr, kBadScheme},
        ServerCase{"mailto:x", nullptr, kBadPort},
        ServerCase{"http://", nullptr, kBadHost},
        ServerCase{"http:///x", nullptr, kBadHost},
        ServerCase{"http://user@h", nullptr, kBadHost},
        ServerCase{"http://-h", nullptr, kBadHost},
        ServerCase{"http://h-", nullptr, kBadHost},
        ServerCase{"http://a..b", nullptr, kBadHost},
        ServerCase{"http://999.1.1.1", nullptr, kBadHost},
        ServerCase{"http://1.2.3", nullptr, kBadHost},
        ServerCase{"http://[::g]", nullptr, kBadHost},
        ServerCase{"http://[::1", nullptr, kBadHost},
        ServerCase{"http://[::1]x", nullptr, kBadHost},
        ServerCase{"http://h:", nullptr, kBadPort},
        ServerCase{"http://h:0", nullptr, kBadPort},
        ServerCase{"http://h:65536", nullptr, kBadPort},
        ServerCase{"http://h:8x", nullptr, kBadPort},
        ServerCase{"http://h:123456", nullptr, kBadPort}));

TEST_F(SettingsTest, ScoreKeyComesFromTheEnvironmentWhateverItsLength)
{
    std::string built = ScoreKeyText();
    EXPECT_EQ(built.size(), 32u);
    EXPECT_EQ(built.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos) << built;
    // Even a key that cannot be right reaches the reader, which says why; an
    // empty one too, instead of the development key in silence.
    for (std::string key : {std::string(32, 'f'), std::string("abc"), std::string(300, '0'), std::string()}) {
        setenv("LILYFLING_SCORE_KEY", key.c_str(), 1);
        EXPECT_EQ(ScoreKeyText(), key);
    }
}

}  // namespace
