// The server's command line and the decoding of the name form.
#include "server/Options.h"
#include "server/Registration.h"
#include "server/ScoreServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// ParseServerOptions takes an argc/argv pair whose first entry is the program's name, so one is
// put in front of the test's arguments. `args` is taken by value, so the caller's list is left
// alone. For example, {"--db", "x"} reaches the parser as three entries.
bool Parse(std::vector<const char*> args, ServerOptions* options, std::string* problem)
{
    args.insert(args.begin(), "lilyfling-scores");
    return ParseServerOptions(static_cast<int>(args.size()), args.data(), options, problem);
}

// The same `options` goes through several parses, and each block checks only the fields its own
// arguments set. Both forms, "--opt value" and "--opt=value", are used.
TEST(ServerOptions, DefaultsAndEveryFormOfTheOptions)
{
    ServerOptions options;
    std::string problem;
    ASSERT_TRUE(Parse({}, &options, &problem));
    // These are the defaults with no arguments: the loopback host, port 8650, an empty database
    // string and no help.
    EXPECT_EQ(options.host, "127.0.0.1");
    EXPECT_EQ(options.port, 8650);
    EXPECT_EQ(options.database, "");
    EXPECT_FALSE(options.help);

    ASSERT_TRUE(Parse({"--listen", "0.0.0.0:80", "--db=/tmp/t.sqlite", "--help"}, &options, &problem));
    EXPECT_EQ(options.host, "0.0.0.0");
    EXPECT_EQ(options.port, 80);
    EXPECT_EQ(options.database, "/tmp/t.sqlite");
    EXPECT_TRUE(options.help);

    // A bracketed IPv6 host is stored without its brackets. Port 0 is accepted, and the database
    // text is kept verbatim, query string included.
    ASSERT_TRUE(Parse({"--listen=[::1]:0", "--db", "postgresql://h/db?x=1"}, &options, &problem));
    EXPECT_EQ(options.host, "::1");
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.database, "postgresql://h/db?x=1");

    // --public-name may be given more than once; the values are kept in order and a bracketed
    // address loses its brackets. --idle-exit counts minutes, so 15 is stored as 900 seconds.
    ASSERT_TRUE(Parse({"--public-name", "scores.example.org", "--public-name=[fd00::1]", "--idle-exit", "15",
                       "--version"},
                      &options, &problem));
    EXPECT_EQ(options.publicNames, (std::vector<std::string>{"scores.example.org", "fd00::1"}));
    EXPECT_EQ(options.idleExitSeconds, 15 * 60);
    EXPECT_TRUE(options.version);

    // Proofs: required beyond loopback unless told otherwise.
    ServerOptions proofs;
    ASSERT_TRUE(Parse({"--proof-workers", "4", "--proof-cpu=30", "--proof-checker", "/usr/lib/x/check"}, &proofs,
                      &problem));
    EXPECT_EQ(proofs.proofWorkers, 4);
    EXPECT_EQ(proofs.proofCpuSeconds, 30);
    EXPECT_EQ(proofs.proofChecker, "/usr/lib/x/check");
    // Setting the proof worker, CPU and checker options does not by itself require proofs while
    // the server listens on the default loopback address.
    EXPECT_FALSE(ProofsRequired(proofs));
    struct {
        std::vector<const char*> args;
        bool required;
    } requirements[] = {
        {{}, false},
        {{"--listen", "[::1]:8650"}, false},
        {{"--listen", "127.0.0.2:8650"}, false},
        {{"--listen", "0.0.0.0:8650"}, true},
        {{"--listen", "[::]:8650"}, true},
        {{"--listen", "192.168.1.5:8650"}, true},
        {{"--listen", "0.0.0.0:8650", "--accept-unproved"}, false},
        {{"--require-proof"}, true},
        {{"--accept-unproved", "--require-proof"}, true},
        {{"--require-proof", "--accept-unproved"}, false},
    };
    for (const auto& r : requirements) {
        ServerOptions one;
        ASSERT_TRUE(Parse(r.args, &one, &problem)) << problem;
        // The last argument labels a failing row; the empty row prints nothing.
        EXPECT_EQ(ProofsRequired(one), r.required) << (r.args.empty() ? "" : r.args.back());
    }

    // Tests set the idle time in seconds.
    setenv("LILYFLING_SCORES_IDLE_EXIT_SECONDS", "3", 1);
    // The environment variable overrides --idle-exit and is read as seconds, not minutes: "3"
    // gives 3 even though the command line says 15 minutes.
    ServerOptions fromEnvironment;
    EXPECT_TRUE(Parse({"--idle-exit", "15"}, &fromEnvironment, &problem));
    EXPECT_EQ(fromEnvironment.idleExitSeconds, 3);
    setenv("LILYFLING_SCORES_IDLE_EXIT_SECONDS", "03", 1);
    // A leading zero in the variable makes the whole parse fail, the same rule the command-line
    // numbers follow.
    EXPECT_FALSE(Parse({}, &fromEnvironment, &problem));
    // It is removed so later tests in this process see no override.
    unsetenv("LILYFLING_SCORES_IDLE_EXIT_SECONDS");
}

// Each of these command lines must fail and also leave a reason in `problem`. The rows cover: an
// unknown option, a missing value, a listen address without a host or port, an unbracketed IPv6
// address, a port above 65535 or with a leading zero, and idle, worker and CPU counts out of range
// at either end. They also cover a public name with a blank, port or slash, a value given to a
// flag, and a checker path that is relative or empty.
TEST(ServerOptions, MalformedCommandLinesAreRefusedWithAReason)
{
    const std::vector<std::vector<const char*>> bad = {
        {"--port", "80"}, {"--listen"},          {"--listen", "8650"},     {"--listen", "localhost:"},
        {"--listen", ":80"}, {"--listen", "h:65536"}, {"--listen", "h:-1"}, {"--listen", "::1:80"},
        {"--listen", "[::1:80"}, {"--listen", "h:80x"}, {"--db"},       {"--db="},
        {"stray"}, {"--idle-exit", "0"}, {"--idle-exit", "-1"}, {"--idle-exit", "010"}, {"--idle-exit", "10081"},
        {"--idle-exit"}, {"--public-name", ""}, {"--public-name", "a b"}, {"--public-name", "host:8650"},
        {"--public-name", "a/b"}, {"--require-proof=yes"}, {"--proof-workers", "0"}, {"--proof-workers", "65"},
        {"--proof-cpu", "0"}, {"--proof-cpu", "3601"}, {"--proof-checker", "relative/path"}, {"--proof-checker="},
    };
    for (const auto& args : bad) {
        ServerOptions options;
        std::string problem;
        // The first one or two arguments name the failing case.
        EXPECT_FALSE(Parse(args, &options, &problem)) << args[0] << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(problem.empty());
    }
}

// The default table goes under XDG_DATA_HOME only when that is absolute, otherwise under HOME's
// .local/share, otherwise nowhere (an empty string). setenv changes the whole process, so both
// variables are saved first.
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
    // Only variables that were set before are restored; ones that were unset stay unset after the
    // unsetenv calls above.
    if (data) setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    if (home) setenv("HOME", savedHome.c_str(), 1);
}

// ParseFormFields turns '+' into a blank and decodes percent escapes written in either case. It
// keeps repeated names, gives a name without '=' an empty value, and leaves a '%' that is not
// followed by two hex digits as it is.
TEST(ServerFormFields, DecodesPlusPercentAndKeepsRepeatsAndStrayPercents)
{
    FieldMap fields = ParseFormFields("name=Ann+Lee%21&x=%e2%82%AC&&empty=&bare&name=2&odd=50%&bad=%zz1");
    EXPECT_EQ(fields.count("name"), 2u);
    // Of the two "name" entries, find returns the first.
    EXPECT_EQ(fields.find("name")->second, "Ann Lee!");
    EXPECT_EQ(fields.find("x")->second, "\xe2\x82\xac");
    EXPECT_EQ(fields.find("empty")->second, "");
    EXPECT_EQ(fields.find("bare")->second, "");
    EXPECT_EQ(fields.find("odd")->second, "50%");
    EXPECT_EQ(fields.find("bad")->second, "%zz1");
    // %00 decodes to a real NUL byte, so the expected value is built with an explicit length of 2.
    EXPECT_EQ(ParseFormFields("a=%00b").find("a")->second, std::string("\0b", 2));
    EXPECT_TRUE(ParseFormFields("").empty());
}

// HostAllowed checks a Host header against the server's settings. A port must be present and equal
// to the listening port, written without a leading zero, except that port 80 may be left out.
// Names are compared without regard to case. A wildcard listener accepts any address literal and
// localhost but no unknown names. Host names in `hostNames` count only when listening beyond
// loopback, as the last row shows. A public name is accepted without a port or with 443.
TEST(ServerHost, OnlyTheServersOwnNamesAreAnswered)
{
    ScoreServiceSettings loopback;  // 127.0.0.1:8650
    ScoreServiceSettings wildcard;
    wildcard.listenHost = "0.0.0.0";
    ScoreServiceSettings named;
    named.listenHost = "192.0.2.7";
    named.publicNames = {"Scores.Example.org"};
    ScoreServiceSettings web;
    web.port = 80;
    ScoreServiceSettings classroom;  // [::]:8650, as on a classroom's network
    classroom.listenHost = "::";
    classroom.hostNames = {"classroom-pc", "classroom-pc.local"};
    ScoreServiceSettings loopbackNamed;
    loopbackNamed.hostNames = classroom.hostNames;
    struct {
        const ScoreServiceSettings& settings;
        const char* host;
        bool allowed;
    } cases[] = {
        {loopback, "127.0.0.1:8650", true},     {loopback, "localhost:8650", true},
        {loopback, "LocalHost:8650", true},     {loopback, "[::1]:8650", true},
        {loopback, "127.0.0.1", false},         {loopback, "127.0.0.1:8651", false},
        {loopback, "127.0.0.1:08650", false},   {loopback, "127.0.0.2:8650", false},
        {loopback, "evil.example:8650", false}, {loopback, "", false},
        {loopback, ":8650", false},             {loopback, "[::1:8650", false},
        {loopback, "127.0.0.1:8650:1", false},  {loopback, "127.0.0.1:", false},
        {wildcard, "192.0.2.7:8650", true},     {wildcard, "[fd00::1]:8650", true},
        {wildcard, "localhost:8650", true},     {wildcard, "evil.example:8650", false},
        {wildcard, "192.0.2.7:80", false},      {named, "192.0.2.7:8650", true},
        {named, "scores.example.org", true},    {named, "scores.example.org:443", true},
        {named, "localhost:8650", false},       {named, "192.0.2.8:8650", false},
        {web, "127.0.0.1", true},               {web, "localhost:80", true},
        {classroom, "classroom-pc:8650", true}, {classroom, "Classroom-PC.local:8650", true},
        {classroom, "127.0.0.1:8650", true},    {classroom, "[fd00::7]:8650", true},
        {classroom, "classroom-pc:8651", false}, {classroom, "other-pc:8650", false},
        {classroom, "classroom-pc.evil.example:8650", false},
        {loopbackNamed, "classroom-pc:8650", false},
    };
    // A failure shows the host and the listen address of its case.
    for (const auto& c : cases) {
        EXPECT_EQ(HostAllowed(c.host, c.settings), c.allowed) << c.host << " on " << c.settings.listenHost;
    }
}

// With 10 tries a minute, one try comes back every 6 seconds. After 10 spends at `now` the retry
// is 6 s, at +5 s it is 1 s, and at +6 s one try is free. Spending that try empties the budget
// again, and by +120 s it is full. Address "b" has its own budget throughout.
TEST(ServerBudget, TriesComeBackOneByOneOverTheMinute)
{
    AddressBudget budget(10, std::chrono::seconds(60));
    auto now = AddressBudget::Clock::now();
    int retry = -1;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(budget.Available("a", now, &retry)) << i;
        budget.Spend("a", now);
    }
    EXPECT_FALSE(budget.Available("a", now, &retry));
    EXPECT_EQ(retry, 6);
    EXPECT_TRUE(budget.Available("b", now, &retry));
    EXPECT_FALSE(budget.Available("a", now + std::chrono::seconds(5), &retry));
    EXPECT_EQ(retry, 1);
    EXPECT_TRUE(budget.Available("a", now + std::chrono::seconds(6), &retry));
    budget.Spend("a", now + std::chrono::seconds(6));
    EXPECT_FALSE(budget.Available("a", now + std::chrono::seconds(6), &retry));
    EXPECT_TRUE(budget.Available("a", now + std::chrono::seconds(120), &retry));
}

// Only the score changes between cases. Any leading zero, sign, blank, exponent or hex prefix
// gives status 400, while "0" itself is read and gives 200.
TEST(ServerNumbers, LeadingZerosAndSignsAreRefused)
{
    ScoreKey key{};
    for (const char* score : {"012345", "00", "+5", "-5", " 5", "5 ", "1e3", "0x10"}) {
        FieldMap fields = {{"game", "lilyheave"}, {"score", score}, {"key1", "1"}, {"key2", "-1"},
                           {"round", "1"},        {"roundkey", "-1"}};
        Registration game;
        std::string problem;
        EXPECT_EQ(ReadRegistration(fields, key, &game, &problem), 400) << score;
    }
    FieldMap zero = {{"game", "lilyheave"}, {"score", "0"}, {"key1", "1"}, {"key2", "-1"}, {"round", "1"}, {"roundkey", "-1"}};
    Registration game;
    std::string problem;
    EXPECT_EQ(ReadRegistration(zero, key, &game, &problem), 200) << problem;
}

}  // namespace
