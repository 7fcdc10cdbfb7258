#pragma once
// Running the proof checker (lilyfling-proof-check, the game's own replay)
// on one proof, in a process of its own that can do nothing else: a CPU
// budget, a memory limit, no network, no files written, a wall-clock limit,
// and none of the server's descriptors. Whatever a proof makes the replay
// do, the server sees an answer within the wall time.
#include "server/ScoreStore.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Animation steps the replay plays in a CPU second, measured on a slow
// machine (the README has the figures); a proof whose steps would take
// more than half its CPU budget is refused before it is played.
constexpr uint64_t kReplayStepsPerCpuSecond = 25000;

struct ProofCheckLimits {
    // CPU seconds the replay may use; past them it is stopped and the proof
    // refused. The checker refuses at once a proof whose steps would take
    // longer (`maxSteps`, from the measured cost of a step).
    int cpuSeconds = 60;
    uint64_t maxSteps = 0;  // 0: the checker's default
    // Address space of the replay.
    uint64_t memoryBytes = 1024ull << 20;
    // Wall time from start to verdict, however the process spends it.
    int wallSeconds = 60;
};

struct ProofCheckResult {
    // The game time the proof holds, in milliseconds, and its steps (0 when
    // the checker could not read it).
    int64_t playedMs = 0;
    uint64_t steps = 0;
    // Replayed (the verdict lists the end screens), Refused or OtherRules
    // (the verdict says why). Queued when the checker itself could not be
    // run, which is no fault of the proof: it stays in the queue.
    ProofStatus status = ProofStatus::Refused;
    std::string verdict;
    double cpuSeconds = 0;   // what the replay used
    int64_t peakKilobytes = 0;
};

// Where the checker program is: `configured` when given, else beside this
// program's own executable, else the folder it is installed in. Empty when
// none of them can be run.
std::string FindProofChecker(const std::string& configured);

// Replays `proof` (gzip, as sent) with the checker at `checker`. Blocks up to
// the wall time, or until `stop` is set (then the replay is killed and the
// result is Queued: the proof waits for the next start). Safe to call from
// several threads at once.
ProofCheckResult RunProofCheck(const std::string& checker, const std::string& proof, const ProofCheckLimits& limits,
                               const std::atomic<bool>* stop = nullptr);

// One game that reached its end screen in a replay.
struct ProvedGame {
    int32_t score = 0;
    int32_t round = 0;
    int32_t stamp = 0;
    bool cheatMark = false;
};

// The end screens of a Replayed verdict.
std::vector<ProvedGame> VerdictGames(const std::string& verdict);
// The version of the game a verdict names ("rules ..."), or "".
std::string VerdictRules(const std::string& verdict);
