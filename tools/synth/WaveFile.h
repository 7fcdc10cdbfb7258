#pragma once
// RIFF WAVE files: the game's 8-bit format out, and plain PCM speech in.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/synth/Dsp.h"
#include "tools/synth/Pcm8.h"

namespace synth {

// A four-byte chunk placed between "fmt " and "data", for example "fact"
// with the sample count.
struct ExtraChunk {
    char id[4];
    uint32_t value;
};

// A canonical RIFF WAVE file: "fmt " (16 bytes, PCM, mono, 8 bits, 11025 Hz),
// the optional extra chunk, then "data".
std::vector<uint8_t> WaveFileBytes(const Pcm8& samples, const ExtraChunk* extra = nullptr);

// Reads a mono 8- or 16-bit PCM WAVE file into samples in -1..1 and its rate.
// Returns false (and leaves `out` empty) for a missing or unusable file.
bool ReadPcmWave(const std::string& path, Signal& out, double& rate);

}  // namespace synth
