#pragma once
// The real game on the headless platform, moved on event by event: what
// lily_replay and lily_autoplay play. Start-up is the game's own (TForm1)
// with the game's packed data, as a recording's header describes the
// machine; the clock is virtual and moves only when told; pointer positions
// are in stage pixels. A fatal error ends the game as it ends the program:
// its message is kept and nothing runs after it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/Headless.h"
#include "shell/Recording.h"

class HeadlessGame {
public:
    // The machine as the header describes it, the clock at its start tick.
    explicit HeadlessGame(const RecordingHeader& header);
    ~HeadlessGame();
    // The game's start-up, with the header's seed.
    void StartUp();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // One animation step at `tick`.
    void Step(uint32_t tick);
    // The device finishes the sound it plays, as its thread would report it;
    // the next step takes the report. False when nothing was playing.
    bool SoundDone(uint32_t tick);
    // A key, pointer, paint or close event at its tick.
    void Input(const RecordedEvent& event);

    // The program asked to end, or a fatal error ended it.
    bool Ended() const { return platform.app.terminated || !fatal.empty(); }
    uint32_t Now() const { return platform.clock.now; }
    uint32_t Start() const { return header_.start; }

    // The stage's pixels as the window shows them, row by row (0x00RRGGBB).
    int StageWidth() const;
    int StageHeight() const;
    std::vector<uint32_t> StagePixels() const;
    // FNV-1a (64 bits) over the stage's pixels, each as three bytes R, G, B.
    uint64_t StageHash() const;

    // When the sound the device plays will have played to its end, as its
    // bytes and rate say; 0 when it plays nothing.
    uint32_t SoundEndsAt() const { return soundEnd_; }

    HeadlessPlatform platform;
    std::string fatal;  // the message of the fatal error that ended the game

private:
    RecordingHeader header_;
    uint32_t soundEnd_ = 0;
    template <typename Action>
    void Guard(Action action);
};
