#pragma once
// How loud a finished sound is: its peak, its RMS level and its perceived
// loudness, a K-weighted, gated ITU-R BS.1770 loudness. The synthesiser
// levels every sound by the last one; the tests and the sound review read
// all three from the built files.
#include <array>

#include "tools/synth/Dsp.h"
#include "tools/synth/Pcm8.h"

namespace synth {

// What a level is when there is nothing to measure (silence, or no block
// above the absolute gate): far below anything an 8-bit sound can hold.
constexpr double kSilentDb = -200.0;

// An 8-bit sample v stands for (v - 128) / 128: full scale (0 dBFS) is 128
// steps from the midpoint, as sox and most players count it.
Signal FromPcm8(const Pcm8& samples);

// dB relative to full scale of the largest sample.
double PeakDb(const Signal& s);
// dB relative to full scale of the root mean square of the whole sound
// (a full-scale sine: -3 dB).
double RmsDb(const Signal& s);

// The K-weighting filter of BS.1770 for `rate` samples per second, as two
// biquads (a high shelf near 1.7 kHz, a high pass near 38 Hz) with a0 = 1.
struct Biquad {
    std::array<double, 3> b, a;
};
std::array<Biquad, 2> KWeighting(double rate);

// Integrated loudness in LUFS of a mono signal sampled at `rate`: the mean
// square of the K-weighted signal over 400 ms blocks that overlap by 75 %,
// the blocks below -70 LUFS left out, then those more than 10 LU below the
// loudness of the rest. A sound shorter than one block is measured as one
// block over its whole length, which is where it is heard. A full-scale
// 997 Hz sine reads -3.01 LUFS.
double Loudness(const Signal& s, double rate);

struct Levels {
    double peakDb, rmsDb, lufs;
};
Levels Measure(const Signal& s, double rate);
Levels MeasurePcm8(const Pcm8& samples);

}  // namespace synth
