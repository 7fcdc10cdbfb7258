/*
 * Checks the web settings the game reads from the environment: the start-up request's host, the
 * score server's address and the score key. An unset or empty variable gives the build setting,
 * and a value is read again from the environment at each call. The table cases send each value
 * through its normalise function directly, then set it and read it through the game's reader and
 * CheckWebSettings, so the check, what the game reads and the fatal message must agree. Overlong
 * or malformed host and server values stop the game, caught by EXPECT_FATAL, with a one-line
 * message naming the variable and the reason.
 */
#include "web/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "tests/support/Fatal.h"
#include "tests/web/LaunchFixture.h"

namespace {

// Removes the three variables before and after every test, so each test sees the build settings
// unless it sets a variable itself.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("LILYFLING_TRACK_HOST");
        unsetenv("LILYFLING_SCORE_SERVER");
        unsetenv("LILYFLING_SCORE_KEY");
    }
    // Clearing again afterwards keeps a value set here from reaching later tests in the same
    // process.
    void TearDown() override { SetUp(); }
};

TEST_F(SettingsTest, BuildSettingsKeepEverythingOnThisMachineByDefault)
{
    // No host: the start-up request is not made at all.
    EXPECT_STREQ(TrackHost(), "");
    // The score server built with the game, this account's own on this machine.
    EXPECT_EQ(std::string(ScoreServer()), "http://127.0.0.1:" + std::to_string(AccountScorePort()));
}

// Each account its own port, from its user id, within the range set aside.
TEST_F(SettingsTest, EachAccountHasAPortOfItsOwn)
{
    // The port is the user id modulo kAccountPorts, added to kAccountPortFirst, so two accounts
    // share a port only when their ids differ by a multiple of kAccountPorts.
    EXPECT_EQ(AccountScorePort(), kAccountPortFirst + getuid() % kAccountPorts);
    // Whatever the user id, the remainder stays below kAccountPorts, so these bounds test the
    // range constants themselves.
    EXPECT_GE(AccountScorePort(), 10000);
    EXPECT_LT(AccountScorePort(), 30000);
}

TEST_F(SettingsTest, EnvironmentOverridesAtRunTime)
{
    setenv("LILYFLING_TRACK_HOST", "track.test", 1);
    setenv("LILYFLING_SCORE_SERVER", "https://scores.test/", 1);
    // Nothing is cached: a variable set after start-up is seen at the next read.
    EXPECT_STREQ(TrackHost(), "track.test");
    // The trailing slash is dropped from the server address.
    EXPECT_STREQ(ScoreServer(), "https://scores.test");
    setenv("LILYFLING_SCORE_SERVER", "scores.test", 1);
    // An address without a scheme is read as an http one.
    EXPECT_STREQ(ScoreServer(), "http://scores.test");
}

TEST_F(SettingsTest, EmptyValuesKeepTheBuildSetting)
{
    // The build values are taken before any variable is set, since they are what an empty variable
    // must give back.
    std::string host = TrackHost(), server = ScoreServer();
    // An empty variable counts as unset, not as an empty setting.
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
    // The reader itself refuses the value; a bad setting is never passed on.
    EXPECT_FATAL(ScoreServer(), "The score server LILYFLING_SCORE_SERVER cannot be used: it is longer than 255 "
                                "characters");
    EXPECT_FATAL(CheckWebSettings(), "The score server LILYFLING_SCORE_SERVER cannot be used: it is longer than 255 "
                                     "characters");
    // Removed so that the next expected message can only come from the host.
    unsetenv("LILYFLING_SCORE_SERVER");
    // 256 characters with no scheme, one over the limit.
    setenv("LILYFLING_TRACK_HOST", std::string(256, 't').c_str(), 1);
    EXPECT_FATAL(TrackHost(), "The start-up request's host LILYFLING_TRACK_HOST cannot be used: it is longer than "
                              "255 characters");
    EXPECT_FATAL(CheckWebSettings(), "The start-up request's host LILYFLING_TRACK_HOST cannot be used: it is longer "
                                     "than 255 characters");
    // 255 characters, a host name and the longest port, are still a setting.
    std::string longest = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                          std::string(57, 'd') + ":65535";
    // 63+1+63+1+63+1+57 is 249 characters, and ":65535" brings it to exactly 255.
    setenv("LILYFLING_TRACK_HOST", longest.c_str(), 1);
    EXPECT_EQ(std::string(TrackHost()), longest);
}

// One table row: a value, and either the text it reads as or the reason it is refused.
struct SettingCase {
    const char* value;
    const char* result;   // as the game reads the setting, or null when refused
    const char* problem;  // the reason, for a refused value
};

// gtest prints a case through this; the label is made from the value by IdentifierLabel, since
// values hold blanks, quotes and control characters.
void PrintTo(const SettingCase& c, std::ostream* os) { *os << IdentifierLabel(c.value); }

// One setting with its check, what the game reads, its variable and the
// beginning of its refusal.
struct CheckedSetting {
    // Writes the value as the game reads it into out, or the reason into problem, and returns
    // whether the value was accepted.
    bool (*normalise)(const char* value, char* out, size_t outSize, char* problem, size_t problemSize);
    // The run-time reader, which takes the value from the environment.
    const char* (*read)();
    const char* variable;
    const char* refusal;
};

// Holds the check and the run-time path to one verdict: the value goes through normalise directly,
// then, once set in the environment, through the reader or CheckWebSettings.
void CheckSetting(const CheckedSetting& setting, const SettingCase& c)
{
    // out has a few bytes more than kMaxSetting, so the buffer itself never cuts short a value at
    // the limit.
    char out[kMaxSetting + 8], problem[160];
    bool accepted = setting.normalise(c.value, out, sizeof out, problem, sizeof problem);
    // Set only after normalise has run, so the reader and CheckWebSettings below see the same
    // value.
    setenv(setting.variable, c.value, 1);
    if (c.result) {
        // On refusal the case stops here and prints the reason, since out is then meaningless.
        ASSERT_TRUE(accepted) << problem;
        EXPECT_STREQ(out, c.result);
        EXPECT_STREQ(setting.read(), c.result);
    } else {
        // On a wrong acceptance, what was produced is printed; a refused value must leave out
        // empty.
        ASSERT_FALSE(accepted) << out;
        EXPECT_STREQ(out, "");
        EXPECT_STREQ(problem, c.problem);
        // The fatal message is the setting's fixed refusal followed directly by the reason, on one
        // line.
        EXPECT_FATAL(CheckWebSettings(), std::string(setting.refusal) + c.problem);
    }
}

// Derives from SettingsTest so the variables are cleared around every case.
class ScoreServerSettingTest : public SettingsTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(ScoreServerSettingTest, IsAWebAddressOrStopsTheGame)
{
    CheckSetting({&NormaliseScoreServer, &ScoreServer, "LILYFLING_SCORE_SERVER",
                  "The score server LILYFLING_SCORE_SERVER cannot be used: "},
                 GetParam());
}

// Reasons shared by many refused values in both tables.
constexpr const char* kBadHost = "the host is not a name, an IPv4 address or an [IPv6] address";
constexpr const char* kBadPort = "the port must be a number from 1 to 65535";
constexpr const char* kBadScheme = "it must begin with http:// or https://";

INSTANTIATE_TEST_SUITE_P(
    Values, ScoreServerSettingTest,
    ::testing::Values(
        SettingCase{"https://scores.example:8443/lily", "https://scores.example:8443/lily", nullptr},
        SettingCase{"https://scores.example:8443/lily/", "https://scores.example:8443/lily", nullptr},
        SettingCase{"http://127.0.0.1:8650", "http://127.0.0.1:8650", nullptr},
        SettingCase{"127.0.0.1:8650", "http://127.0.0.1:8650", nullptr},
        SettingCase{"http://[::1]:8650/", "http://[::1]:8650", nullptr},
        SettingCase{"http://localhost", "http://localhost", nullptr},
        SettingCase{"http://a-b.c9.example:1/x/y.z", "http://a-b.c9.example:1/x/y.z", nullptr},
        SettingCase{"http://h:65535", "http://h:65535", nullptr},
        SettingCase{"http://a b", nullptr, "character 9 is a blank"},
        SettingCase{"http://a\tb", nullptr, "character 9 is a control character"},
        SettingCase{"http://a/\x7f", nullptr, "character 10 is a control character"},
        SettingCase{"http://a/\"x\"", nullptr, "character 10 is a quote"},
        SettingCase{"http://a/'x'", nullptr, "character 10 is a quote"},
        SettingCase{"http://h/x?y", nullptr, "character 11 is '?'; the address takes no query or fragment"},
        SettingCase{"http://h/#y", nullptr, "character 10 is '#'; the address takes no query or fragment"},
        SettingCase{"--new-window=x", nullptr, kBadHost},
        SettingCase{"-x", nullptr, kBadHost},
        SettingCase{"file:///etc/passwd", nullptr, kBadScheme},
        SettingCase{"javascript://x", nullptr, kBadScheme},
        SettingCase{"HTTP://h", nullptr, kBadScheme},
        SettingCase{"mailto:x", nullptr, kBadPort},
        SettingCase{"http://", nullptr, kBadHost},
        SettingCase{"http:///x", nullptr, kBadHost},
        SettingCase{"http://user@h", nullptr, kBadHost},
        SettingCase{"http://-h", nullptr, kBadHost},
        SettingCase{"http://h-", nullptr, kBadHost},
        SettingCase{"http://a..b", nullptr, kBadHost},
        SettingCase{"http://999.1.1.1", nullptr, kBadHost},
        SettingCase{"http://1.2.3", nullptr, kBadHost},
        SettingCase{"http://[::g]", nullptr, kBadHost},
        SettingCase{"http://[::1", nullptr, kBadHost},
        SettingCase{"http://[::1]x", nullptr, kBadHost},
        SettingCase{"http://h:", nullptr, kBadPort},
        SettingCase{"http://h:0", nullptr, kBadPort},
        SettingCase{"http://h:65536", nullptr, kBadPort},
        SettingCase{"http://h:8x", nullptr, kBadPort},
        SettingCase{"http://h:123456", nullptr, kBadPort}));

// Checked as the score server's address is, with the same one-line refusal:
// a host and an optional port, nothing a request line or a lookup would
// read otherwise.
class TrackHostSettingTest : public SettingsTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(TrackHostSettingTest, IsAHostAndPortOrStopsTheGame)
{
    CheckSetting({&NormaliseTrackHost, &TrackHost, "LILYFLING_TRACK_HOST",
                  "The start-up request's host LILYFLING_TRACK_HOST cannot be used: "},
                 GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Values, TrackHostSettingTest,
    ::testing::Values(SettingCase{"www.lilyfling.example", "www.lilyfling.example", nullptr},
                      SettingCase{"http://www.lilyfling.example", "www.lilyfling.example", nullptr},
                      SettingCase{"127.0.0.1", "127.0.0.1", nullptr},
                      SettingCase{"127.0.0.1:8080", "127.0.0.1:8080", nullptr},
                      SettingCase{"[::1]", "[::1]", nullptr},
                      SettingCase{"http://[::1]:80", "[::1]:80", nullptr},
                      SettingCase{"a b", nullptr, "character 2 is a blank"},
                      SettingCase{"a\nb", nullptr, "character 2 is a control character"},
                      SettingCase{"h\"", nullptr, "character 2 is a quote"},
                      SettingCase{"h?x", nullptr, "character 2 is '?'; the address takes no query or fragment"},
                      SettingCase{"h/path", nullptr, "it is a host with an optional port, and no path"},
                      SettingCase{"http://h/", nullptr, "it is a host with an optional port, and no path"},
                      SettingCase{"https://h", nullptr, "it names no scheme but http://"},
                      SettingCase{"-x", nullptr, kBadHost},
                      SettingCase{"user@h", nullptr, kBadHost},
                      SettingCase{"999.1.1.1", nullptr, kBadHost},
                      SettingCase{"[::1", nullptr, kBadHost},
                      SettingCase{"h:", nullptr, kBadPort},
                      SettingCase{"h:0", nullptr, kBadPort},
                      SettingCase{"h:65536", nullptr, kBadPort}));

TEST_F(SettingsTest, ScoreKeyComesFromTheEnvironmentWhateverItsLength)
{
    std::string built = ScoreKeyText();
    // The built key is 32 hexadecimal characters.
    EXPECT_EQ(built.size(), 32u);
    EXPECT_EQ(built.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos) << built;
    // Even a key that cannot be right reaches the reader, which says why; an
    // empty one too, instead of the development key in silence.
    for (std::string key : {std::string(32, 'f'), std::string("abc"), std::string(300, '0'), std::string()}) {
        // Each key, the empty and the 300-character one included, comes back as it stands: no
        // length or character check is made here.
        setenv("LILYFLING_SCORE_KEY", key.c_str(), 1);
        EXPECT_EQ(ScoreKeyText(), key);
    }
}

}  // namespace
