// lily_autoplay: plays the real scenes headless at full speed and checks the
// game's invariants after every step (tools/replay/Autoplay.h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/replay/Autoplay.h"

namespace {

// Printed after every argument error and, ahead of the longer text, for --help.
constexpr const char* kUsage = "usage: lily_autoplay [--hours H | --minutes M] [--seed N] [--report-every MINUTES]\n";

constexpr const char* kHelp =
    "Plays the game's real scenes on the headless platform and the virtual clock, as fast as\n"
    "the machine allows, as a player would: throws for chosen outcomes, signs taken down, new\n"
    "games from the end screen, the hidden figure, About, the crew page, and Escape, after\n"
    "which the program starts again. After every step it checks that no fatal error came,\n"
    "every thrown frog met its fate in time with its icon to match, the score is the icons'\n"
    "points, the update areas kept within their limit, no sprite's sequences or timers ran\n"
    "away, and memory (the engine's counter, the resident set) stayed flat after the first\n"
    "game. Prints progress, then the figures; the first broken rule ends the play.\n"
    "\n"
    "  --hours H             game time to play (default 1)\n"
    "  --minutes M           the same in minutes\n"
    "  --seed N              the player's seed (default 1); the same seed plays the same\n"
    "  --report-every M      a progress line every M minutes of game time (default 60)\n"
    "Exit codes: 0 every rule held, 1 one broke, 2 bad arguments.\n";

// Accepts only a string that strtod reads to its very end as a number above 0 and at most 1e6, so
// "1.5" gives 1.5, while "1.5h", "", "0", "-2" and "nan" are refused; the cap keeps 1e6 hours at
// 3.6e12 ms, well inside uint64_t.
bool ParseNumber(const char* text, double* out)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    // errno catches out-of-range input, end == text catches no digits, *end catches trailing
    // characters, and !(value > 0) rejects zero, negatives and NaN alike.
    if (errno || end == text || *end || !(value > 0) || value > 1e6) return false;
    *out = value;
    return true;
}

// Every argument error ends the program with exit code 2 after one message and the usage line on
// stderr.
int BadArguments(const std::string& message)
{
    std::fprintf(stderr, "lily_autoplay: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    AutoplayOptions options;
    // Progress lines share stdout with the figures printed at the end, so they come out in order.
    options.progress = stdout;
    // Each option takes the next argument as its value, which is why i is advanced a second time
    // inside the loop.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help is checked before the value rule, so "-h" works with nothing after it.
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n%s", kUsage, kHelp);
            return 0;
        }
        // Every argument but help is taken to need a value, so an unknown option given last is
        // reported as needing a value rather than as unknown.
        if (i + 1 >= argc) return BadArguments(arg + " needs a value");
        double value = 0;
        // The value is parsed before the option name is matched, so "--foo x" fails as not a
        // positive number, not as an unknown option.
        if (!ParseNumber(argv[++i], &value))
            return BadArguments(arg + " takes a positive number, not '" + argv[i] + "'");
        // Fractions are allowed and truncated to whole milliseconds: --hours 1.5 gives 5,400,000
        // ms.
        if (arg == "--hours")
            options.gameMs = static_cast<uint64_t>(value * 3600000.0);
        else if (arg == "--minutes")
            options.gameMs = static_cast<uint64_t>(value * 60000.0);
        else if (arg == "--seed" && value == static_cast<uint32_t>(value))
            options.seed = static_cast<uint32_t>(value);
        else if (arg == "--report-every")
            options.reportEveryMs = static_cast<uint64_t>(value * 60000.0);
        else
            return BadArguments("unknown option " + arg);
    }
    AutoplayFigures f;
    const std::string broke = RunAutoplay(options, &f);
    // The speed ratio is game seconds over wall seconds, shown as 0 when no wall time passed, to
    // avoid dividing by zero.
    std::printf("played %.2f h of game time in %.0f s (%.0f x real time), %llu steps\n",
                static_cast<double>(f.gameMs) / 3.6e6, f.wallSeconds,
                f.wallSeconds > 0 ? static_cast<double>(f.gameMs) / 1000.0 / f.wallSeconds : 0.0,
                static_cast<unsigned long long>(f.steps));
    std::printf("  %llu runs, %llu games, %llu rounds, %llu throws, %llu bull's-eyes\n",
                static_cast<unsigned long long>(f.runs), static_cast<unsigned long long>(f.games),
                static_cast<unsigned long long>(f.rounds), static_cast<unsigned long long>(f.throws),
                static_cast<unsigned long long>(f.bullsEyes));
    std::printf("  hidden figure called %llu times, About %llu, crew page %llu, registrations %llu\n",
                static_cast<unsigned long long>(f.figureCalls), static_cast<unsigned long long>(f.aboutVisits),
                static_cast<unsigned long long>(f.crewVisits), static_cast<unsigned long long>(f.registrations));
    std::printf("  engine's allocations in use: %lld bytes after the first game, %lld at the end\n",
                static_cast<long long>(f.allocatedAfterFirstGame), static_cast<long long>(f.allocatedAtEnd));
    std::printf("  resident set: %ld kB after the first game, %ld kB at the end, %ld kB at most\n",
                f.rssAfterFirstGameKb, f.rssAtEndKb, f.rssPeakKb);
    // The figures are printed in every case; only the exit code and the last line tell a broken
    // rule from a clean run.
    if (!broke.empty()) {
        std::printf("BROKEN %s\n", broke.c_str());
        return 1;
    }
    std::printf("every rule held\n");
    return 0;
}
