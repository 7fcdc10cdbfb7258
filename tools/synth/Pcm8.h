#pragma once
// The last step of every recipe: down to the game's 11025 samples per second,
// levelled, faded at both ends and written as unsigned 8-bit samples.
#include <cstdint>
#include <vector>

#include "tools/synth/Dsp.h"

namespace synth {

constexpr int kOutputRate = 11025;
constexpr int kOversampling = 4;
static_assert(kOutputRate * kOversampling == static_cast<int>(kRate));

using Pcm8 = std::vector<uint8_t>;

// Low-pass filters a kRate signal below the output's Nyquist frequency and
// keeps every fourth sample; the length becomes size / 4, rounded down.
Signal Decimate(const Signal& s);

struct Finish {
    double peakDb = -1.0;  // loudest sample relative to full scale
    bool trimTail = true;  // cut the near-silent end (not for fixed-length sounds)
};

// Decimates, trims, fades and scales `rendered` so that its loudest sample
// lies at `peakDb`; the result starts and ends at the midpoint 128 and has
// an even length, so the data chunk needs no pad byte.
Pcm8 ToPcm8(const Signal& rendered, const Finish& finish);

}  // namespace synth
