/*
 * Measures the peak, RMS level and BS.1770 integrated loudness of a mono signal. Loudness filters
 * a double copy of the signal through the two biquads that KWeighting derives for the rate, cuts
 * it into 400 ms blocks every 100 ms, and averages the mean squares of the blocks that pass an
 * absolute gate and then a relative one. MeasurePcm8 converts 8-bit samples first and measures
 * them at kOutputRate.
 */
#include "tools/synth/Loudness.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace synth {

namespace {

// The filter's analogue design, from which the coefficients for any rate
// follow; at 48 kHz they are the ones BS.1770 tabulates.
constexpr double kShelfHz = 1681.974450955533;
constexpr double kShelfGainDb = 3.999843853973347;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kHighPassHz = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;

constexpr double kBlockSeconds = 0.4;
constexpr double kStepSeconds = 0.1;
constexpr double kAbsoluteGate = -70.0;  // LUFS
constexpr double kRelativeGate = -10.0;  // LU below the loudness of the blocks above the absolute gate
// Makes a 997 Hz sine, where the filter adds about 0.69 dB, read its RMS
// level as a loudness.
constexpr double kOffset = -0.691;

double Db(double ratio)
{
    // Amplitude ratio to dB, so 0.5 gives -6.02; zero or a negative ratio gives kSilentDb.
    return ratio > 0 ? 20 * std::log10(ratio) : kSilentDb;
}

double LoudnessOf(double meanSquare)
{
    // A mean square of 0.1 gives -0.691 - 10 = -10.69 LUFS; a mean square of 0 gives kSilentDb.
    return meanSquare > 0 ? kOffset + 10 * std::log10(meanSquare) : kSilentDb;
}

std::vector<double> Filtered(const Signal& s, double rate)
{
    std::vector<double> x(s.begin(), s.end());
    for (const Biquad& f : KWeighting(rate)) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : x) {
            const double y = f.b[0] * v + f.b[1] * x1 + f.b[2] * x2 - f.a[1] * y1 - f.a[2] * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    return x;
}

}  // namespace

Signal FromPcm8(const Pcm8& samples)
{
    Signal s(samples.size());
    std::transform(samples.begin(), samples.end(), s.begin(),
                   [](uint8_t v) { return static_cast<float>((v - 128) / 128.0); });
    return s;
}

double PeakDb(const Signal& s)
{
    return Db(Peak(s));
}

double RmsDb(const Signal& s)
{
    if (s.empty())
        return kSilentDb;
    double sum = 0;
    for (float v : s)
        sum += static_cast<double>(v) * v;
    return Db(std::sqrt(sum / static_cast<double>(s.size())));
}

std::array<Biquad, 2> KWeighting(double rate)
{
    // The shelf through the bilinear transform, its gain split between the
    // numerator's first and middle terms as the tabulated filter has it.
    double k = std::tan(kPi * kShelfHz / rate);
    const double vh = std::pow(10.0, kShelfGainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / kShelfQ + k * k;
    const Biquad shelf{{(vh + vb * k / kShelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / kShelfQ + k * k) / a0},
                       {1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / kShelfQ + k * k) / a0}};
    k = std::tan(kPi * kHighPassHz / rate);
    a0 = 1.0 + k / kHighPassQ + k * k;
    // The numerator 1, -2, 1 puts a double zero at 0 Hz; only the poles depend on k.
    const Biquad highPass{{1.0, -2.0, 1.0}, {1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / kHighPassQ + k * k) / a0}};
    return {shelf, highPass};
}

double Loudness(const Signal& s, double rate)
{
    if (s.empty() || rate <= 0)
        return kSilentDb;
    const std::vector<double> x = Filtered(s, rate);
    auto meanSquare = [&x](size_t from, size_t count) {
        double sum = 0;
        for (size_t i = from; i < from + count; ++i)
            sum += x[i] * x[i];
        return sum / static_cast<double>(count);
    };

    // 0.4 s of samples, at least 1: 4410 at 11025 Hz.
    const size_t block = std::max<size_t>(1, static_cast<size_t>(std::lround(kBlockSeconds * rate)));
    std::vector<double> blocks;
    // A signal no longer than one block is measured as a single block over its whole length.
    if (x.size() <= block) {
        blocks.push_back(meanSquare(0, x.size()));
    } else {
        for (size_t j = 0;; ++j) {
            // Blocks start every 0.1 s and any block that would run past the end is dropped: 1 s
            // at 10000 Hz gives blocks starting at 0, 1000, ... 6000, seven in all.
            const size_t start = static_cast<size_t>(std::lround(static_cast<double>(j) * kStepSeconds * rate));
            if (start + block > x.size())
                break;
            blocks.push_back(meanSquare(start, block));
        }
    }

    // Averages the mean squares, not the loudness values, of the blocks louder than `gate`, and
    // gives 0 when none of them are.
    auto gatedMean = [&blocks](double gate) {
        double sum = 0;
        size_t n = 0;
        for (double z : blocks) {
            if (LoudnessOf(z) > gate) {
                sum += z;
                ++n;
            }
        }
        return n ? sum / static_cast<double>(n) : 0.0;
    };
    const double aboveAbsolute = gatedMean(kAbsoluteGate);
    if (aboveAbsolute <= 0)
        return kSilentDb;
    // The relative gate is 10 LU below the loudness of the blocks above -70 LUFS, but never below
    // -70: if they read -20 LUFS, blocks at or below -30 LUFS are left out.
    return LoudnessOf(gatedMean(std::max(kAbsoluteGate, LoudnessOf(aboveAbsolute) + kRelativeGate)));
}

Levels Measure(const Signal& s, double rate)
{
    return {PeakDb(s), RmsDb(s), Loudness(s, rate)};
}

Levels MeasurePcm8(const Pcm8& samples)
{
    return Measure(FromPcm8(samples), kOutputRate);
}

}  // namespace synth
