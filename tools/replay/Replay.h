#pragma once
// Plays a recorded game again on the headless platform and tells its outcome.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/Recording.h"

struct ReplayOptions {
    // Stop before the first record more than this many milliseconds after
    // the start; negative: play the whole recording.
    int64_t untilMs = -1;
    // When set, a PNG of the stage every `frameEveryMs` of game time, or
    // only at the moments `frameAtMs` names (ms after start-up) when it has any.
    std::string framesDir;
    uint32_t frameEveryMs = 100;
    std::vector<uint32_t> frameAtMs;
    // Note how late each scene frame ran after its due tick.
    bool lateness = false;
    // When set, a PNG of the stage as it stands at the end.
    std::string lastFramePath;
};

#include "tools/replay/GameWatch.h"

struct ReplayOutcome {
    std::vector<std::string> lines;     // the outcome, as lily_replay prints it
    std::vector<EndScreenSeen> endScreens;  // every game that reached its end screen
    std::vector<std::string> warnings;  // places where the replay and the recording part ways
    std::string error;                  // a frame that could not be written
    std::vector<int32_t> lateness;      // ms after its due tick, one per scene frame run
};

// "frame lateness over N frames: median A ms, 99th B, 99.9th C, max D" (or
// that there were none).
std::string LatenessLine(std::vector<int32_t> lateness);

class HeadlessGame;

ReplayOutcome RunReplay(const Recording& recording, const ReplayOptions& options);

// The outcome of a game watched as it ran, at its end.
std::vector<std::string> OutcomeLines(const GameWatch& watch, const HeadlessGame& game);

// Compares an outcome with the expected lines. Empty when they agree, else
// the first difference: "line 4: expected '...', replayed '...'".
std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& replayed);
