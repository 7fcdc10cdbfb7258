#pragma once
// An independent reader for the generated sound files (it shares no code
// with the writer, so a fault in one is not hidden by the same fault in the
// other), and the table of what each sound must be.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace soundcheck {

struct Chunk {
    std::string id;
    uint32_t length;
    size_t offset;  // of the chunk's header in the file
};

struct ParsedWave {
    std::string error;  // empty when the file is well formed
    std::vector<uint8_t> file;
    std::vector<Chunk> chunks;  // in file order, after "RIFF....WAVE"
    uint32_t riffLength = 0;
    uint16_t formatTag = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t rate = 0, byteRate = 0, formatLength = 0;
    std::vector<uint8_t> data;
};

inline uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

inline uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline ParsedWave ParseWave(std::vector<uint8_t> file)
{
    ParsedWave w;
    w.file = std::move(file);
    const auto& b = w.file;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        w.error = "not a RIFF WAVE file";
        return w;
    }
    w.riffLength = U32(b, 4);
    for (size_t at = 12; at < b.size();) {
        if (at + 8 > b.size()) {
            w.error = "a chunk header runs past the end";
            return w;
        }
        Chunk c{std::string(reinterpret_cast<const char*>(&b[at]), 4), U32(b, at + 4), at};
        if (at + 8 + c.length > b.size()) {
            w.error = "chunk " + c.id + " runs past the end";
            return w;
        }
        w.chunks.push_back(c);
        if (c.id == "fmt " && c.length >= 16) {
            w.formatLength = c.length;
            w.formatTag = U16(b, at + 8);
            w.channels = U16(b, at + 10);
            w.rate = U32(b, at + 12);
            w.byteRate = U32(b, at + 16);
            w.blockAlign = U16(b, at + 20);
            w.bits = U16(b, at + 22);
        } else if (c.id == "data") {
            w.data.assign(b.begin() + static_cast<long>(at + 8), b.begin() + static_cast<long>(at + 8 + c.length));
        }
        at += 8 + c.length + c.length % 2;
    }
    if (w.formatLength == 0)
        w.error = "no fmt chunk";
    else if (w.data.empty())
        w.error = "no samples";
    return w;
}

// Where a sound is heard, which sets how loud it must be: play loudest, the
// pages' buttons, hint and voices below, the title page's idle blinks and
// twitches below those.
enum class Heard { Play, Interface, Idle };

struct Expected {
    const char* name;
    Heard heard;
    uint32_t minMs, maxMs;
    uint32_t exactBytes = 0;  // when the game relies on the length
    bool loop = false;        // a loop may end in a rest
};

inline void PrintTo(const Expected& e, std::ostream* os)
{
    *os << e.name;
}

// Names each case of a parameterised test after its `name` field.
struct ByName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param) const
    {
        return param.param.name;
    }
};

// The 27 sounds in the game's order, with the lengths that fit their moment.
inline const std::vector<Expected>& ExpectedSounds()
{
    static const std::vector<Expected> table = {
        {"roll6", Heard::Interface, 20, 80},         // hover tick
        {"Click", Heard::Interface, 37, 37, 408},    // button click
        {"Boingy", Heard::Play, 300, 800},           // catapult spring
        {"FrogCroak", Heard::Play, 200, 500},        // frog on the catapult
        {"FrogUh", Heard::Play, 150, 450},           // frog against the wall
        {"newsplat", Heard::Play, 200, 600},         // frog on a spike
        {"splash", Heard::Play, 300, 900},           // frog in the pond
        {"doorslam", Heard::Play, 150, 450},         // thud on the target
        {"evilmoan", Heard::Play, 700, 1800},        // the fish eats
        {"Alligator", Heard::Play, 400, 1000},       // the bite (four frames of 180 ms)
        {"Buzzer", Heard::Play, 500, 1200},          // game over
        {"GameOvr", Heard::Play, 800, 1600},         // next-round fanfare
        {"Spikes", Heard::Play, 200, 500},           // spikes slide (three frames of 67 ms)
        {"BirdGrab", Heard::Play, 200, 600},         // the grab (360 ms)
        {"Woohoo", Heard::Play, 300, 1000},          // bull's-eye cheer
        {"Bubbles", Heard::Play, 300, 900},          // treading water
        {"BirdDie", Heard::Play, 300, 900},          // struck by the cane
        {"ShortBoingy", Heard::Play, 150, 400},      // Santa bounces
        {"BepBeep", Heard::Interface, 150, 400},     // a hint appears
        {"Twitch2", Heard::Idle, 50, 200},           // limb twitch (six frames of 30 ms)
        {"Light", Heard::Idle, 30, 150},             // blink; flashes 300 ms apart
        {"Chick2", Heard::Interface, 120, 400},      // hover on the egg
        {"Pokea", Heard::Interface, 120, 600},       // crew voices, on pointing at a portrait
        {"Pokeb", Heard::Interface, 120, 600},
        {"Pokec", Heard::Interface, 120, 600},
        {"Snap", Heard::Interface, 30, 150},         // a portrait lands
        {"Toga", Heard::Interface, 2800, 3100, 32256, true},  // the pizza's dance, repeated
    };
    return table;
}

}  // namespace soundcheck
