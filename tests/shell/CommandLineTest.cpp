// The game's command line: what each option sets, and the one-line fault and
// exit code 2 for everything else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/CommandLine.h"

namespace {

CommandLine Parse(std::vector<const char*> args)
{
    // Puts the program name in argv[0], as a real start would, so each case lists only its
    // options.
    args.insert(args.begin(), "lilyfling");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

using Action = CommandLine::Action;

struct GoodCase {
    std::vector<const char*> args;
    Action action;
    bool fullScreen;
    int scale;
};

TEST(CommandLine, OptionsSetModeScaleAndAction)
{
    // The cases bear out these rules. Of --window and --fullscreen the last one wins, and
    // fullscreen is the default. A later --scale replaces an earlier one, and "--" ends the
    // options. --help outranks --version, and either outranks playing, --scores and --replay,
    // while the mode and scale set before them are kept.
    const GoodCase cases[] = {
        {{}, Action::Play, true, 0},
        {{"--window"}, Action::Play, false, 0},
        {{"--fullscreen"}, Action::Play, true, 0},
        {{"--window", "--fullscreen"}, Action::Play, true, 0},  // the last one counts
        {{"--fullscreen", "--window"}, Action::Play, false, 0},
        {{"--scale", "1"}, Action::Play, true, 1},
        {{"--scale", "4"}, Action::Play, true, 4},
        {{"--scale=3"}, Action::Play, true, 3},
        {{"--scale", "02"}, Action::Play, true, 2},
        {{"--scale", "2", "--scale", "auto"}, Action::Play, true, kScaleAutoValue},
        {{"--window", "--scale=auto"}, Action::Play, false, kScaleAutoValue},
        {{"--scale", "auto", "--scale", "fit"}, Action::Play, true, kScaleFitValue},
        {{"--window", "--scale=fit"}, Action::Play, false, kScaleFitValue},
        {{"--scale", "3", "--window", "--"}, Action::Play, false, 3},
        {{"--help"}, Action::Help, true, 0},
        {{"-h"}, Action::Help, true, 0},
        {{"--version"}, Action::Version, true, 0},
        {{"--version", "--help"}, Action::Help, true, 0},
        {{"--window", "--version"}, Action::Version, false, 0},
        {{"--scores"}, Action::Scores, true, 0},
        {{"--window", "--scores"}, Action::Scores, false, 0},
        {{"--scores", "--help"}, Action::Help, true, 0},
        {{"--replay", "game.rec"}, Action::Replay, true, 0},
        {{"--window", "--scale", "1", "--replay=game.rec.gz"}, Action::Replay, false, 1},
        {{"--replay", "game.rec", "--version"}, Action::Version, true, 0},
    };
    for (const GoodCase& c : cases) {
        std::string shown;
        // The arguments are shown with any failure, so the failing case can be found in the table.
        for (const char* a : c.args) shown += std::string(a) + " ";
        SCOPED_TRACE(shown);
        CommandLine line = Parse(c.args);
        EXPECT_EQ(line.action, c.action) << line.error;
        EXPECT_EQ(line.fullScreen, c.fullScreen);
        EXPECT_EQ(line.scale, c.scale);
        EXPECT_EQ(line.error, "");
        if (c.action == Action::Replay) {
            // This is a prefix test, since one case names "game.rec.gz".
            EXPECT_EQ(line.replay.rfind("game.rec", 0), 0u);
        }
    }
}

struct BadCase {
    std::vector<const char*> args;
    const char* error;
};

TEST(CommandLine, EveryFaultIsOneLineNamingTheOption)
{
    const char* range = "give fit, auto, or a whole number from 1 to 4";
    // An expected text that ends in a space stands for that text followed by `range`, which is
    // appended below. The cases also show that the word after --scale is taken as its value even
    // when it starts with "--", and that anything after "--" is an unexpected argument.
    const BadCase cases[] = {
        {{"--fast"}, "unknown option '--fast'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--Window"}, "unknown option '--Window'"},
        {{"--fast=1"}, "unknown option '--fast'"},
        {{"--scale"}, "option '--scale' needs a value: fit, auto, or a whole number from 1 to 4"},
        {{"--scale", "0"}, "invalid value '0' for option '--scale': "},
        {{"--scale", "5"}, "invalid value '5' for option '--scale': "},
        {{"--scale", "-1"}, "invalid value '-1' for option '--scale': "},
        {{"--scale", "2x"}, "invalid value '2x' for option '--scale': "},
        {{"--scale", " 2"}, "invalid value ' 2' for option '--scale': "},
        {{"--scale", "1.5"}, "invalid value '1.5' for option '--scale': "},
        {{"--scale", "AUTO"}, "invalid value 'AUTO' for option '--scale': "},
        {{"--scale", "Fit"}, "invalid value 'Fit' for option '--scale': "},
        {{"--scale", "fit2"}, "invalid value 'fit2' for option '--scale': "},
        {{"--scale", "99999999999999999999"}, "invalid value '99999999999999999999' for option '--scale': "},
        {{"--scale="}, "invalid value '' for option '--scale': "},
        {{"--scale", "--window"}, "invalid value '--window' for option '--scale': "},
        {{"--window=yes"}, "option '--window' takes no value"},
        {{"--help=me"}, "option '--help' takes no value"},
        {{"--scores=all"}, "option '--scores' takes no value"},
        {{"--replay"}, "option '--replay' needs a recording to play"},
        {{"--replay="}, "option '--replay' needs a recording to play"},
        {{"--replay", "a.rec", "--scores"}, "options '--scores' and '--replay' exclude each other"},
        {{"play"}, "unexpected argument 'play': the game takes options only"},
        {{"-"}, "unexpected argument '-': the game takes options only"},
        {{"--", "--window"}, "unexpected argument '--window': the game takes options only"},
        // A fault wins over help and version, wherever it stands.
        {{"--help", "--fast"}, "unknown option '--fast'"},
        {{"--scale", "9", "--version"}, "invalid value '9' for option '--scale': "},
        // The first fault is the one reported.
        {{"--scale", "7", "--fast"}, "invalid value '7' for option '--scale': "},
    };
    for (const BadCase& c : cases) {
        std::string shown;
        for (const char* a : c.args) shown += std::string("[") + a + "]";
        SCOPED_TRACE(shown);
        CommandLine line = Parse(c.args);
        EXPECT_EQ(line.action, Action::Error);
        std::string expected = c.error;
        // For example, "invalid value '0' for option '--scale': " becomes that text followed by
        // "give fit, auto, or a whole number from 1 to 4".
        if (expected.back() == ' ') expected += range;
        EXPECT_EQ(line.error, expected);
        // Every fault must fit on a single line.
        EXPECT_EQ(line.error.find('\n'), std::string::npos);
    }
}

// The answers as the user sees them, through the real streams.
struct Captured {
    // The value AnswerCommandLine returned, with what it wrote to each stream below.
    int code;
    std::string out, err;
};

std::string ReadAll(FILE* file)
{
    std::string text;
    // The file was just written, so it is read from the beginning.
    std::rewind(file);
    char buffer[512];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    return text;
}

Captured Answer(const CommandLine& line)
{
    // Output already buffered must reach the real streams, not the temporary files.
    std::fflush(stdout);
    std::fflush(stderr);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    int savedOut = dup(fileno(stdout)), savedErr = dup(fileno(stderr));
    // dup2 points the standard descriptors at the temporary files; the duplicates saved above put
    // them back afterwards.
    dup2(fileno(out), fileno(stdout));
    dup2(fileno(err), fileno(stderr));
    Captured c;
    c.code = AnswerCommandLine(line);
    // These are flushed again so that everything AnswerCommandLine printed lands in the files
    // before the descriptors are restored.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, fileno(stdout));
    dup2(savedErr, fileno(stderr));
    close(savedOut);
    close(savedErr);
    c.out = ReadAll(out);
    c.err = ReadAll(err);
    std::fclose(out);
    std::fclose(err);
    return c;
}

TEST(CommandLine, AFaultPrintsItsLineAndTheUsageAndExitsWith2)
{
    Captured c = Answer(Parse({"--scale", "5"}));
    EXPECT_EQ(c.code, 2);
    EXPECT_EQ(c.out, "");
    // A fault prints "lilyfling: " and its line, then the usage line, all on standard error.
    EXPECT_EQ(c.err, std::string("lilyfling: invalid value '5' for option '--scale': give fit, auto, or a whole "
                                 "number from 1 to 4\n") +
                         UsageLine() + "\n");
    // The usage line itself must start with "Usage: lilyfling ".
    EXPECT_EQ(std::string(UsageLine()).rfind("Usage: lilyfling ", 0), 0u);
}

TEST(CommandLine, HelpAndVersionGoToStandardOutputAndExitWith0)
{
    Captured help = Answer(Parse({"--help"}));
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    // Help starts with the usage line, then names every option and the Alt+Enter key.
    EXPECT_EQ(help.out.rfind(std::string(UsageLine()) + "\n", 0), 0u) << help.out;
    for (const char* option : {"--fullscreen", "--window", "--scale fit", "--scale N", "--scale auto", "--scores", "--help",
                               "--version", "Alt+Enter"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    Captured version = Answer(Parse({"--version"}));
    EXPECT_EQ(version.code, 0);
    // LILYFLING_TEST_VERSION is a string literal, joined to the others at compile time.
    EXPECT_EQ(version.out, "lilyfling " LILYFLING_TEST_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST(CommandLine, PlayPrintsNothing)
{
    // A play action exits with 0 and prints nothing on either stream.
    Captured c = Answer(Parse({"--window"}));
    EXPECT_EQ(c.code, 0);
    EXPECT_EQ(c.out + c.err, "");
}

}  // namespace
