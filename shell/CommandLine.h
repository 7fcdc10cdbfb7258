#pragma once
// The game's command line: how the window is shown and at what scale, or
// the high-score table instead of a game.
#include <string>

// The largest --scale; the automatic choice of the platform stops there too.
constexpr int kMaxScale = 4;
// --scale fit and --scale auto; the platform's options take the same values.
constexpr int kScaleFitValue = 0;
constexpr int kScaleAutoValue = -1;

struct CommandLine {
    enum class Action { Play, Help, Version, Scores, Replay, Error };
    Action action = Action::Play;
    bool fullScreen = true;
    // Enlargement of the stage: kScaleFitValue, kScaleAutoValue (the largest
    // whole number that fits the screen) or a whole number, 1 to kMaxScale.
    int scale = kScaleFitValue;
    // For Action::Replay: the recording to play in the window.
    std::string replay;
    // For Action::Error: one line that names the option at fault.
    std::string error;
};


// Reads argv[1..argc-1]. The first fault found is the one reported; --help
// and --version answer only when nothing is at fault.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// "Usage: lilyfling [...]", one line without its newline.
const char* UsageLine();
// The --help text: the usage line and one line per option, newline-terminated.
const char* HelpText();
// "lilyfling <version>", the version of the build.
std::string VersionLine();
// The version alone: the rules a recording of this build was played by.
const char* GameVersion();

// What main() does with a parsed command line that is neither Play nor
// Scores (which opens the high-score table and needs the web side): prints the
// answer (help and version to standard output, a fault and the usage line to
// standard error) and returns the exit code, 0 or 2.
int AnswerCommandLine(const CommandLine& line);
