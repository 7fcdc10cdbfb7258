// lily_replay: plays a recorded game again, headless, and prints its outcome.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "tools/replay/Replay.h"

namespace {

// Printed after every argument error and, with the help text, for --help.
constexpr const char* kUsage =
    "usage: lily_replay FILE [--until MS] [--frames DIR [--frame-every MS | --frame-at MS...]] [--check EXPECTED]\n"
    "                   [--lateness] [--last-frame PNG]\n";

constexpr const char* kHelp =
    "Plays a game recorded with LILYFLING_RECORD=FILE again on the headless platform and\n"
    "the virtual clock, and prints its outcome:\n"
    "  scenes:                the scenes in the order they started\n"
    "  game G round R:        each frog's fate: 100 or 25 on the target, water, gator, bird,\n"
    "                         water+fish, spike+... or wall+... (then where it came down),\n"
    "                         flying (in the air when play stopped), catapult (waiting on\n"
    "                         the catapult), - (never came on)\n"
    "  game G:                the game's score, round, GameStamp, CheatMark and the birds\n"
    "                         the hidden figure struck\n"
    "  registration:          each address the end screen's button opened\n"
    "  score, round, GameStamp, CheatMark, spikes bloodied: the values at the end\n"
    "  end:                   the tick (ms after start-up) and scene it ended in\n"
    "  pixels:                FNV-1a 64 of the stage's pixels at the end\n"
    "\n"
    "  --until MS            stop MS milliseconds after start-up\n"
    "  --frames DIR          write the stage as DIR/frame-MS.png every --frame-every MS\n"
    "                        (default 100) of game time\n"
    "  --frame-at MS         with --frames: write DIR/frame-MS.png at this moment instead;\n"
    "                        may be given more than once\n"
    "  --last-frame PNG      write the stage as it stands at the end to PNG\n"
    "  --check EXPECTED      compare the outcome with the file EXPECTED; on the first\n"
    "                        difference print it and exit with 1\n"
    "  --lateness            also print how late the scene frames ran after their due ticks\n"
    "                        on the machine that recorded the game (median, 99th, 99.9th\n"
    "                        percentile, maximum)\n"
    "Exit codes: 0 done (and as expected), 1 different from EXPECTED, 2 bad arguments or an\n"
    "unreadable recording.\n";

// strtoll takes leading spaces and a sign. A negative value, trailing text such as "12ms", or
// anything above 0xFFFFFFFF (which would not fit a uint32_t) is refused. errno is cleared first
// because strtoll sets it only on overflow.
bool ParseMs(const char* text, int64_t* out)
{
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (errno || end == text || *end || value < 0 || value > 0xFFFFFFFFLL) return false;
    *out = value;
    return true;
}

// Returns 2 so that main can return the call straight away.
int BadArguments(const std::string& message)
{
    std::fprintf(stderr, "lily_replay: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* file = nullptr;
    const char* expectedPath = nullptr;
    ReplayOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option's value is always the next argument.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n%s", kUsage, kHelp);
            return 0;
        } else if (arg == "--until" || arg == "--frame-every" || arg == "--frame-at") {
            int64_t ms = 0;
            if (!hasValue || !ParseMs(argv[i + 1], &ms))
                return BadArguments(arg + " needs a number of milliseconds");
            if (arg == "--until")
                options.untilMs = ms;
            else if (arg == "--frame-at")
                options.frameAtMs.push_back(static_cast<uint32_t>(ms));
            else if (ms == 0)
                return BadArguments("--frame-every needs at least 1 millisecond");
            else
                options.frameEveryMs = static_cast<uint32_t>(ms);
            // Skips the value just used.
            ++i;
        } else if (arg == "--frames" || arg == "--check" || arg == "--last-frame") {
            // An empty value is refused as well as a missing one.
            if (!hasValue || !*argv[i + 1]) return BadArguments(arg + " needs a " + (arg == "--frames" ? "folder" : "file"));
            if (arg == "--frames")
                options.framesDir = argv[i + 1];
            else if (arg == "--last-frame")
                options.lastFramePath = argv[i + 1];
            else
                expectedPath = argv[i + 1];
            ++i;
        } else if (arg == "--lateness") {
            options.lateness = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return BadArguments("unknown option " + arg);
        } else if (file) {
            return BadArguments("one recording at a time");
        } else {
            file = argv[i];
        }
    }
    if (!file) return BadArguments("no recording given");

    std::vector<std::string> expected;
    // The expected file is read before the replay runs, so an unreadable one fails fast with 2.
    if (expectedPath) {
        std::ifstream in(expectedPath);
        if (!in) {
            std::fprintf(stderr, "lily_replay: %s: cannot read: %s\n", expectedPath, std::strerror(errno));
            return 2;
        }
        for (std::string line; std::getline(in, line);) expected.push_back(line);
    }
    if (!options.frameAtMs.empty() && options.framesDir.empty()) return BadArguments("--frame-at needs --frames DIR");
    // Whether --frame-every was given is seen only by comparing with the default of 100.
    if (!options.frameAtMs.empty() && options.frameEveryMs != ReplayOptions().frameEveryMs)
        return BadArguments("--frame-every and --frame-at exclude each other");
    // The frames folder must already exist; it is not created.
    if (!options.framesDir.empty()) {
        struct stat info {};
        if (stat(options.framesDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return BadArguments(options.framesDir + " is not a folder");
    }

    Recording recording;
    std::string error;
    if (!ReadRecording(file, &recording, &error)) {
        std::fprintf(stderr, "lily_replay: %s\n", error.c_str());
        return 2;
    }
    const ReplayOutcome outcome = RunReplay(recording, options);
    // stdout is flushed before the warnings go to stderr, so on a shared terminal the outcome
    // comes first.
    for (const std::string& line : outcome.lines) std::printf("%s\n", line.c_str());
    if (options.lateness) std::printf("%s\n", LatenessLine(outcome.lateness).c_str());
    std::fflush(stdout);
    for (const std::string& warning : outcome.warnings) std::fprintf(stderr, "lily_replay: %s\n", warning.c_str());
    // A failed frame write exits with 2 before any --check comparison.
    if (!outcome.error.empty()) {
        std::fprintf(stderr, "lily_replay: %s\n", outcome.error.c_str());
        return 2;
    }
    if (expectedPath) {
        // Only the outcome lines are compared; the lateness line never is.
        const std::string difference = FirstDifference(expected, outcome.lines);
        if (!difference.empty()) {
            std::fprintf(stderr, "lily_replay: %s differs from %s at %s\n", file, expectedPath, difference.c_str());
            return 1;
        }
    }
    return 0;
}
