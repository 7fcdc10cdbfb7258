#pragma once
// RIFF WAVE files built in memory for the sound tests and their fixtures:
// 8-bit mono PCM at 11025 samples per second, like the game's own sounds.
#include <cstdint>
#include <vector>

struct WaveLayout {
    uint32_t dataSize = 0;
    uint8_t seed = 0;             // picks the samples
    uint32_t formatBytes = 16;    // length of the "fmt " chunk (16 for PCM)
    uint32_t extraChunkBytes = 0; // payload of a "LIST" chunk between "fmt " and "data"; 0 = none
    uint32_t bytesPerSecond = 11025;
};

// Noise of its own for each seed, so that no sound's samples turn up inside
// another's and a sound can be found in an output stream.
inline uint8_t WaveSample(const WaveLayout& layout, uint32_t i)
{
    uint32_t x = (i + 1) * 2654435761u + uint32_t(layout.seed) * 0x9E3779B9u;
    x ^= x >> 15;
    return uint8_t(x >> 8);
}

inline std::vector<uint8_t> MakeWave(const WaveLayout& layout)
{
    std::vector<uint8_t> out;
    out.reserve(64 + layout.formatBytes + layout.extraChunkBytes + layout.dataSize);
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto putTag = [&](const char* tag) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
    };

    putTag("RIFF");
    put32(0);  // patched below
    putTag("WAVE");
    putTag("fmt ");
    put32(layout.formatBytes);
    const size_t formatStart = out.size();
    put16(1);                                  // PCM
    put16(1);                                  // mono
    put32(layout.bytesPerSecond);              // samples per second
    put32(layout.bytesPerSecond);              // average bytes per second
    put16(1);                                  // block align
    put16(8);                                  // bits per sample
    out.resize(formatStart + layout.formatBytes, 0);
    if (layout.extraChunkBytes) {
        putTag("LIST");
        put32(layout.extraChunkBytes);
        out.resize(out.size() + layout.extraChunkBytes, 0);
    }
    putTag("data");
    put32(layout.dataSize);
    for (uint32_t i = 0; i < layout.dataSize; ++i) out.push_back(WaveSample(layout, i));
    const uint32_t riffSize = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(riffSize >> (8 * i));
    return out;
}

inline std::vector<uint8_t> WaveSamples(const WaveLayout& layout)
{
    std::vector<uint8_t> samples(layout.dataSize);
    for (uint32_t i = 0; i < layout.dataSize; ++i) samples[i] = WaveSample(layout, i);
    return samples;
}

// The fixtures the test executables carry as "Wave" resources, by name.
struct WaveFixture {
    const char* name;
    WaveLayout layout;
};

inline const WaveFixture kWaveFixtures[] = {
    {"Click.wav", {408, 1}},
    {"roll6.wav", {2205, 2}},      // 200 ms
    {"Toga.wav", {32256, 3}},
    {"light.wav", {1103, 4}},      // 100 ms
    {"Splash.wav", {3308, 5}},     // 300 ms
    {"Gulp.wav", {551, 6}},        // 49 ms
    {"Extra.wav", {500, 7, 16, 12}},
};
