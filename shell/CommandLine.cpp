/*
 * Turns the game's arguments into a CommandLine in one pass from left to right, and answers the
 * ones that need no game. ParseCommandLine accepts options only, each value as "--name=value" or
 * as the next argument. A later --scale, --replay, --window or --fullscreen replaces an earlier
 * one, and the first bad argument ends the parse with an Error line. AnswerCommandLine then prints
 * the help, the version or the error and gives the exit code, or 0 for the actions its caller goes
 * on to carry out.
 */
#include "shell/CommandLine.h"

#include <cstdio>
#include <cstring>

namespace {

// The values --scale takes, as its messages say them.
const std::string kScaleValues = "fit, auto, or a whole number from 1 to " + std::to_string(kMaxScale);

// Printed at the head of the help and after every error.
constexpr const char* kUsage =
    "Usage: lilyfling [--fullscreen | --window] [--scale fit | --scale auto | --scale N] [--scores | --replay FILE]"
    " [--help] [--version]";

// The scale's value: "fit" (kScaleFitValue), "auto" (kScaleAutoValue) or a
// whole number from 1 to kMaxScale. Returns false for anything else.
bool ParseScale(const char* text, int* scale)
{
    // The comma expression stores the value and returns true in one statement.
    if (std::strcmp(text, "fit") == 0) return *scale = kScaleFitValue, true;
    if (std::strcmp(text, "auto") == 0) return *scale = kScaleAutoValue, true;
    // An empty value, such as from "--scale=", is refused.
    if (!*text) return false;
    for (const char* at = text; *at; ++at)
        if (*at < '0' || *at > '9') return false;
    // Leading zeros say nothing; what is left must be one digit in range.
    while (*text == '0' && text[1]) ++text;
    // A second digit left after the zeros fails at once, so "10" is refused. The check compares
    // against one digit, so it holds only while kMaxScale is 9 or less.
    if (text[1] || *text < '1' || *text > '0' + kMaxScale) return false;
    *scale = *text - '0';
    return true;
}

// An Error line whose message AnswerCommandLine prints before the usage.
CommandLine Fault(std::string message)
{
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = std::move(message);
    return line;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    bool help = false, version = false, scores = false, optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" or any word not starting with a dash is refused, and so is every argument
        // after "--", since the game takes no operands.
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0')
            return Fault(std::string("unexpected argument '") + arg + "': the game takes options only");
        if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        // "--name=value" is the same as "--name value".
        const char* equals = std::strncmp(arg, "--", 2) == 0 ? std::strchr(arg, '=') : nullptr;
        std::string name = equals ? std::string(arg, equals - arg) : std::string(arg);
        const char* inlineValue = equals ? equals + 1 : nullptr;

        if (name == "--scale") {
            const char* value = inlineValue;
            if (!value) {
                if (i + 1 >= argc) return Fault("option '--scale' needs a value: " + kScaleValues);
                // The next argument is taken as the value whatever it is, so "--scale --window" is
                // refused as an invalid scale.
                value = argv[++i];
            }
            int scale = 0;
            if (!ParseScale(value, &scale))
                return Fault(std::string("invalid value '") + value +
                             "' for option '--scale': give " + kScaleValues);
            line.scale = scale;
            continue;
        }
        if (name == "--replay") {
            const char* value = inlineValue;
            if (!value) {
                if (i + 1 >= argc) return Fault("option '--replay' needs a recording to play");
                value = argv[++i];
            }
            // Refuses an empty name such as "--replay=".
            if (!*value) return Fault("option '--replay' needs a recording to play");
            line.replay = value;
            continue;
        }
        bool* flag = nullptr;
        // The last of --window and --fullscreen given decides the mode.
        bool fullScreen = line.fullScreen;
        if (name == "--help" || name == "-h")
            flag = &help;
        else if (name == "--version")
            flag = &version;
        else if (name == "--scores")
            flag = &scores;
        else if (name == "--window")
            fullScreen = false;
        else if (name == "--fullscreen")
            fullScreen = true;
        else
            return Fault("unknown option '" + name + "'");
        // A value is refused for every option here, even the screen options, which change only the
        // local copy before this check.
        if (inlineValue) return Fault("option '" + name + "' takes no value");
        if (flag) *flag = true;
        line.fullScreen = fullScreen;
    }
    // Help wins over version, and both win over everything else. "--help --scores --replay x"
    // prints the help and does not complain that the last two exclude each other.
    if (help)
        line.action = CommandLine::Action::Help;
    else if (version)
        line.action = CommandLine::Action::Version;
    else if (scores && !line.replay.empty())
        return Fault("options '--scores' and '--replay' exclude each other");
    else if (scores)
        line.action = CommandLine::Action::Scores;
    else if (!line.replay.empty())
        line.action = CommandLine::Action::Replay;
    // Without help, version, --scores or --replay, the action stays as the CommandLine was made.
    return line;
}

const char* UsageLine() { return kUsage; }

const char* HelpText()
{
    // Built once on the first call. The returned pointer stays valid for the rest of the program.
    static const std::string text = std::string(kUsage) +
                                    "\n"
                                    "Fling frogs from a catapult onto a floating target.\n"
                                    "\n"
                                    "  --fullscreen    cover the screen, the stage in its middle (the default)\n"
                                    "  --window        play in a window that can be resized and maximised\n"
                                    "  --scale fit     show the stage as large as the screen or window allows, its\n"
                                    "                  shape kept, sharp at any factor (the default)\n"
                                    "  --scale auto    the largest whole factor at which the stage fits the screen\n"
                                    "  --scale N       show every stage pixel as N x N screen pixels, N from 1 to 4;\n"
                                    "                  a factor too large for the screen becomes the largest that fits\n"
                                    "  --scores        open the high-score table in the web browser and exit\n"
                                    "  --replay FILE   play a recorded game (LILYFLING_RECORD, or a proof from the\n"
                                    "                  score table) in the window at its own speed: Space or P\n"
                                    "                  pauses, Right skips 10 seconds, Escape or Q leaves\n"
                                    "  -h, --help      show this help and exit\n"
                                    "      --version   show the version and exit\n"
                                    "\n"
                                    "Alt+Enter switches between full screen and the window while the game runs.\n";
    return text.c_str();
}

std::string VersionLine() { return std::string("lilyfling ") + LILYFLING_VERSION; }

const char* GameVersion() { return LILYFLING_VERSION; }

// The exit code is 2 for a usage error, 1 when the help or version could not be written, and 0
// otherwise.
int AnswerCommandLine(const CommandLine& line)
{
    switch (line.action) {
        case CommandLine::Action::Help: std::fputs(HelpText(), stdout); break;
        case CommandLine::Action::Version: std::printf("%s\n", VersionLine().c_str()); break;
        case CommandLine::Action::Error:
            std::fprintf(stderr, "lilyfling: %s\n%s\n", line.error.c_str(), kUsage);
            return 2;
        case CommandLine::Action::Play:
        case CommandLine::Action::Scores:
        case CommandLine::Action::Replay: return 0;
    }
    // An answer that never arrived (a full disk, a closed pipe) is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "lilyfling: could not write to standard output\n");
        return 1;
    }
    return 0;
}
