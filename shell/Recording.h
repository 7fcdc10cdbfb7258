#pragma once
// Recorded games: everything a replay needs to play a game of the real
// program again exactly, in a small line-based text file.
//
// The game is a function of the generator's seed, of what start-up found
// (the screen, a sound device, a network), of the input and of the ticks at
// which its animation steps ran and at which the sound device reported a
// sound finished (shell/app/RealTime.h). A recording keeps exactly those.
//
//   lilyfling-recording 1        the version line, always first
//   seed 1718000000              the generator's seed at start-up
//   screen 1024 768 24           the screen start-up fitted to: width, height, bits per pixel
//   sound 1                      1: a sound device was present, 0: none (sounds are timed by the clock)
//   online 1                     1: the start-up request went out (it draws one random number)
//   start 1042                   the tick start-up ran at
//   rules 1.0.0                  the version of the game that played it (optional: older
//                                recordings lack it), so that a replay knows whose rules apply
//   step 5                       from here on one event a line: its name, the milliseconds since
//   step 1 250                   the line before (or since start), then its numbers
//   keydown 0 32 0               ...
//   end 12
//
// The events, with their numbers after the milliseconds:
//
//   step [COUNT]                 COUNT animation steps (default 1), the first at this line's tick
//                                and each further one the same milliseconds after the one before
//   done                         the sound device reported the playing sound finished; the next
//                                step takes the report
//   keydown KEY SHIFT            a key pressed (or repeated): Windows virtual-key code, shift
//   keyup KEY SHIFT              state as bits (1 Shift, 2 Alt, 4 Ctrl, 8/16/32 left/right/
//                                middle button)
//   move X Y SHIFT               the pointer moved, in stage pixels
//   press BUTTON X Y SHIFT       a mouse button went down (0 left, 1 right, 2 middle)
//   release BUTTON X Y SHIFT     ... and up
//   paint                        the window was exposed and asked to be drawn again
//   close                        the window manager (or a signal) asked the game to close
//   end                          the program ended; nothing follows
//
// Lines starting with '#' and blank lines are ignored. Numbers are decimal;
// milliseconds and counts are not negative. A recording whose name ends in
// ".gz" is written gzip-compressed; either kind is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kRecordingVersion = 1;

// Limits a reader holds a file to, so that a damaged file cannot make a
// replay run for days: a recording covers at most this many steps.
constexpr uint64_t kMaxRecordedSteps = 100000000;
constexpr uint32_t kMaxStepRun = 1000000;
constexpr size_t kMaxRecordingBytes = 256u << 20;  // after decompression

enum class RecordKind : uint8_t { Step, Done, KeyDown, KeyUp, Move, Press, Release, Paint, Close };

struct RecordedEvent {
    RecordKind kind = RecordKind::Step;
    uint32_t tick = 0;      // of the (first) step or the event
    uint32_t count = 1;     // steps: how many
    uint32_t interval = 0;  // steps: milliseconds from one to the next
    int32_t args[4] = {};   // key, shift / x, y, shift / button, x, y, shift
};

struct RecordingHeader {
    uint32_t seed = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t bitsPerPixel = 0;
    bool soundDevice = false;
    bool online = false;
    uint32_t start = 0;
    // The version of the game whose rules played it; empty when the file does not say.
    std::string rules;
};

// The longest version a "rules" line may name; it is letters, digits and ".+~-".
constexpr size_t kMaxRulesLength = 32;

struct Recording {
    RecordingHeader header;
    std::vector<RecordedEvent> events;
    uint32_t end = 0;    // the tick the program ended at
    uint64_t steps = 0;  // all steps, runs counted out
};

// Reads a recording (plain or gzip). On failure returns false with a
// message in `error` that names the file and, for a fault in its text, the
// line: "game.rec:17: 'keydown' takes KEY SHIFT after the milliseconds".
bool ReadRecording(const char* path, Recording* out, std::string* error);
// The same for text already in memory; `name` stands for the file in messages.
bool ParseRecording(const char* name, const char* text, size_t size, Recording* out, std::string* error);

// Writes a recording as the game runs. Steps that follow each other at the
// same interval are gathered into one line.
class RecordingWriter {
public:
    RecordingWriter() = default;
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Creates the file ("-" is not special). False with the reason in `error`.
    bool Open(const char* path, std::string* error);
    // Keeps the recording as text in memory instead, for Snapshot.
    void OpenInMemory();
    bool IsOpen() const { return file_ != nullptr || inMemory_; }
    void WriteHeader(const RecordingHeader& header);
    void Step(uint32_t tick);
    // Any event but a step; `args` as RecordedEvent has them.
    void Event(RecordKind kind, uint32_t tick, const int32_t* args = nullptr);
    // Writes the end line and closes the file. False when something could
    // not be written.
    bool Close(uint32_t tick, std::string* error);

    // In memory: the recording so far as a whole file, as Close at `tick`
    // would end it, without ending it. Empty when not kept in memory.
    std::string Snapshot(uint32_t tick) const;
    // In memory: the bytes kept so far.
    size_t MemoryBytes() const { return text_.size(); }

private:
    void FlushSteps();
    void Line(const char* name, uint32_t tick, const char* rest);
    void Put(const char* text, size_t length);

    void* file_ = nullptr;  // a zlib gzFile
    bool inMemory_ = false;
    std::string text_;      // in memory: every line written
    uint32_t last_ = 0;     // tick of the last line written
    // Steps not written yet: `runCount` of them from `runFirst`, `runInterval` apart.
    uint32_t runFirst_ = 0;
    uint32_t runInterval_ = 0;
    uint32_t runCount_ = 0;
    bool failed_ = false;
};

// The name a record kind has in the file.
const char* RecordKindName(RecordKind kind);
