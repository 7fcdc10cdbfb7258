#pragma once
// lily_autoplay: the real scenes played headless at full speed on the
// virtual clock by a player that reads the slider off its sprite and throws
// for the outcome it chose, takes the signs down, plays again from the end
// screen, now and then calls up the hidden figure, visits About and the crew
// page and leaves with Escape, after which a new run of the program starts.
// After every step and input event it checks what must always hold (see
// Autoplay.cpp); the first thing that does not ends the play. Each run of
// the program is a process of its own.
#include <cstdint>
#include <cstdio>
#include <string>

struct AutoplayOptions {
    uint64_t gameMs = 60 * 60 * 1000;  // game time to play
    uint32_t seed = 1;                 // the player's choices and each run's seed
    uint64_t reportEveryMs = 60 * 60 * 1000;  // a progress line this often (game time)
    FILE* progress = nullptr;                 // where progress lines go; none when null
};

struct AutoplayFigures {
    uint64_t gameMs = 0;
    double wallSeconds = 0;
    uint64_t steps = 0;
    uint64_t runs = 0;  // program runs, start-up to Escape
    uint64_t games = 0;
    uint64_t rounds = 0;
    uint64_t throws = 0;
    uint64_t bullsEyes = 0;
    uint64_t figureCalls = 0;  // Ctrl+X
    uint64_t aboutVisits = 0;
    uint64_t crewVisits = 0;
    uint64_t registrations = 0;
    int64_t allocatedAfterFirstGame = -1;  // bytes the engine holds (TrackedAlloc)
    int64_t allocatedAtEnd = -1;
    long rssAfterFirstGameKb = -1;
    long rssPeakKb = 0;
    long rssAtEndKb = 0;
};

// Plays until the game time is reached or an invariant breaks. Returns ""
// when all held, else what broke, with the game time and the run's seed.
std::string RunAutoplay(const AutoplayOptions& options, AutoplayFigures* figures);

// The process's resident set in kB (from /proc/self/statm), or -1.
long ResidentKb();
