// The server's command line and the decoding of the name form.
#include "server/Options.h"
#include "server/Registration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

bool Parse(std::vector<const char*> args, ServerOptions* options, std::string* problem)
{
    args.insert(args.begin(), "lilyfling-scores");
    return ParseServerOptions(static_cast<int>(args.size()), args.data(), options, problem);
}

TEST(ServerOptions, DefaultsAndEveryFormOfTheOptions)
{
    ServerOptions options;
    std::string problem;
    ASSERT_TRUE(Parse({}, &options, &problem));
    EXPECT_EQ(options.host, "127.0.0.1");
    EXPECT_EQ(options.port, 8650);
    EXPECT_EQ(options.database, "");
    EXPECT_FALSE(options.help);

    ASSERT_TRUE(Parse({"--listen", "0.0.0.0:80", "--db=/tmp/t.sqlite", "--help"}, &options, &problem));
    EXPECT_EQ(options.host, "0.0.0.0");
    EXPECT_EQ(options.port, 80);
    EXPECT_EQ(options.database, "/tmp/t.sqlite");
    EXPECT_TRUE(options.help);

    ASSERT_TRUE(Parse({"--listen=[::1]:0", "--db", "postgresql://h/db?x=1"}, &options, &problem));
    EXPECT_EQ(options.host, "::1");
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.database, "postgresql://h/db?x=1");
}

TEST(ServerOptions, MalformedCommandLinesAreRefusedWithAReason)
{
    const std::vector<std::vector<const char*>> bad = {
        {"--port", "80"}, {"--listen"},          {"--listen", "8650"},     {"--listen", "localhost:"},
        {"--listen", ":80"}, {"--listen", "h:65536"}, {"--listen", "h:-1"}, {"--listen", "::1:80"},
        {"--listen", "[::1:80"}, {"--listen", "h:80x"}, {"--db"},       {"--db="},
        {"stray"},
    };
    for (const auto& args : bad) {
        ServerOptions options;
        std::string problem;
        EXPECT_FALSE(Parse(args, &options, &problem)) << args[0] << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(problem.empty());
    }
}

TEST(ServerOptions, TheDefaultTableLivesUnderTheUsersDataFolder)
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string savedData = data ? data : "", savedHome = home ? home : "";
    setenv("XDG_DATA_HOME", "/data/here", 1);
    EXPECT_EQ(DefaultDatabasePath(), "/data/here/lilyfling/scores.sqlite");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(DefaultDatabasePath(), "/home/ann/.local/share/lilyfling/scores.sqlite");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_EQ(DefaultDatabasePath(), "");
    if (data) setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    if (home) setenv("HOME", savedHome.c_str(), 1);
}

TEST(ServerFormFields, DecodesPlusPercentAndKeepsRepeatsAndStrayPercents)
{
    FieldMap fields = ParseFormFields("name=Ann+Lee%21&x=%e2%82%AC&&empty=&bare&name=2&odd=50%&bad=%zz1");
    EXPECT_EQ(fields.count("name"), 2u);
    EXPECT_EQ(fields.find("name")->second, "Ann Lee!");
    EXPECT_EQ(fields.find("x")->second, "\xe2\x82\xac");
    EXPECT_EQ(fields.find("empty")->second, "");
    EXPECT_EQ(fields.find("bare")->second, "");
    EXPECT_EQ(fields.find("odd")->second, "50%");
    EXPECT_EQ(fields.find("bad")->second, "%zz1");
    EXPECT_EQ(ParseFormFields("a=%00b").find("a")->second, std::string("\0b", 2));
    EXPECT_TRUE(ParseFormFields("").empty());
}

}  // namespace
