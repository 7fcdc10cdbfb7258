// lilyfling-proof-check: the score server's referee. It reads a proof (the
// gzip recording of a run, score/Proof.h) on standard input, plays it again
// headless with the game's own code, exactly as lily_replay does, and prints
// every game in it that reached its end screen. The server runs it in a
// process of its own under limits (CPU, memory, no network, wall time); it
// writes no file and opens no socket of its own.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "score/Proof.h"
#include "shell/CommandLine.h"
#include "shell/Recording.h"
#include "tools/replay/Replay.h"

namespace {

constexpr const char* kUsage = "usage: lilyfling-proof-check [--max-steps N] < PROOF.rec.gz\n";

constexpr const char* kHelp =
    "Reads a proof (a game's recording, gzip-compressed) on standard input, plays it\n"
    "again headless with this build's game, and prints:\n"
    "  rules VERSION                      the version of the game that played it\n"
    "  steps N                            the animation steps it holds\n"
    "  played MS                          the game time it covers, in milliseconds\n"
    "  end-screen SCORE ROUND STAMP MARK  one line for each game that reached its end\n"
    "                                     screen: score, round, GameStamp, CheatMark\n"
    "  --max-steps N   refuse a recording of more steps at once, without playing it\n"
    "                  (default %llu)\n"
    "Exit codes: 0 played; 2 not a proof (one line on standard error says why); 3 played\n"
    "by another version of the game, whose rules this one cannot play; 4 more steps\n"
    "than --max-steps.\n";

constexpr int kPlayed = 0;
constexpr int kNotAProof = 2;
constexpr int kOtherRules = 3;
constexpr int kTooLong = 4;

int Refuse(int code, const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return code;
}

bool ReadAll(int fd, std::string* out, size_t limit)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        out->append(buffer, static_cast<size_t>(got));
        if (out->size() > limit) return true;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    uint64_t maxSteps = kDefaultProofSteps;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n", kUsage);
            std::printf(kHelp, static_cast<unsigned long long>(kDefaultProofSteps));
            return 0;
        }
        if (arg == "--max-steps" && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            const unsigned long long value = std::strtoull(argv[++i], &end, 10);
            if (errno || !end || *end || argv[i][0] < '0' || argv[i][0] > '9' || value == 0) {
                std::fprintf(stderr, "lilyfling-proof-check: --max-steps needs a whole number above 0\n%s", kUsage);
                return kNotAProof;
            }
            maxSteps = value;
            continue;
        }
        std::fprintf(stderr, "lilyfling-proof-check: unknown argument %s\n%s", arg.c_str(), kUsage);
        return kNotAProof;
    }

    std::string gzip;
    if (!ReadAll(STDIN_FILENO, &gzip, kMaxProofBytes)) return Refuse(kNotAProof, "the proof could not be read");
    std::string text;
    const ProofRead read = InflateProof(gzip, &text);
    if (read != ProofRead::Ok) return Refuse(kNotAProof, DescribeProofRead(read));
    Recording recording;
    std::string error;
    if (!ParseRecording("the proof", text.data(), text.size(), &recording, &error)) return Refuse(kNotAProof, error);
    text.clear();
    text.shrink_to_fit();
    // Recordings made before they named their rules are played as this
    // version's: the rules have not changed since recordings were kept.
    const std::string rules = recording.header.rules.empty() ? GameVersion() : recording.header.rules;
    std::printf("rules %s\nsteps %llu\nplayed %u\n", rules.c_str(), static_cast<unsigned long long>(recording.steps),
                recording.end - recording.header.start);
    if (rules != GameVersion())
        return Refuse(kOtherRules, "the proof was played by version " + rules + " of the game; this checker plays " +
                                       "version " + GameVersion());
    if (recording.steps > maxSteps)
        return Refuse(kTooLong, "the proof holds " + std::to_string(recording.steps) + " steps; at most " +
                                    std::to_string(maxSteps) + " are replayed");

    const ReplayOutcome outcome = RunReplay(recording, ReplayOptions{});
    for (const EndScreenSeen& game : outcome.endScreens)
        std::printf("end-screen %d %d %d %d\n", game.score, game.round, game.gameStamp, game.cheatMark ? 1 : 0);
    return std::fflush(stdout) == 0 ? kPlayed : kNotAProof;
}
