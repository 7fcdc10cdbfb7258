// The loudness measure against what ITU-R BS.1770 publishes: the filter's
// coefficients at 48 kHz, the reading of a 997 Hz sine, and the two gates.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/synth/Dsp.h"
#include "tools/synth/Loudness.h"

namespace {

using namespace synth;

// A sine of `amplitudeDb` relative to full scale, at `rate` samples per second.
Signal Sine(double hz, double amplitudeDb, double seconds, double rate)
{
    Signal s(static_cast<size_t>(std::lround(seconds * rate)));
    const double a = std::pow(10.0, amplitudeDb / 20);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(a * std::sin(2 * kPi * hz * static_cast<double>(i) / rate));
    return s;
}

Signal Joined(const std::vector<Signal>& parts)
{
    Signal all;
    for (const Signal& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(Loudness, TheFilterAt48kHzIsTheTabulatedOne)
{
    const auto [shelf, highPass] = KWeighting(48000);
    const double shelfB[] = {1.53512485958697, -2.69169618940638, 1.19839281085285};
    const double shelfA[] = {1.0, -1.69065929318241, 0.73248077421585};
    const double highPassB[] = {1.0, -2.0, 1.0};
    const double highPassA[] = {1.0, -1.99004745483398, 0.99007225036621};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(shelf.b[i], shelfB[i], 1e-8) << i;
        EXPECT_NEAR(shelf.a[i], shelfA[i], 1e-8) << i;
        EXPECT_NEAR(highPass.b[i], highPassB[i], 1e-8) << i;
        EXPECT_NEAR(highPass.a[i], highPassA[i], 1e-8) << i;
    }
}

struct SineCase {
    double rate, amplitudeDb, seconds;
};

class SineReading : public ::testing::TestWithParam<SineCase> {};

// A 997 Hz sine reads its RMS level as its loudness: 3.01 below its
// amplitude. At our own rate, at the standard's, and shorter than a block.
TEST_P(SineReading, ReadsItsRmsLevel)
{
    const auto& c = GetParam();
    const Signal s = Sine(997, c.amplitudeDb, c.seconds, c.rate);
    EXPECT_NEAR(Loudness(s, c.rate), c.amplitudeDb - 3.01, 0.05);
    EXPECT_NEAR(RmsDb(s), c.amplitudeDb - 3.01, 0.02);
    EXPECT_NEAR(PeakDb(s), c.amplitudeDb, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Loudness, SineReading,
                         ::testing::Values(SineCase{48000, 0, 3}, SineCase{48000, -20, 3}, SineCase{11025, 0, 3},
                                           SineCase{11025, -23, 1.5}, SineCase{11025, -10, 0.15}));

TEST(Loudness, HighTonesCountForMoreThanLowOnesOfTheSameLevel)
{
    // The shelf lifts the band the ear is keenest in; the high pass drops
    // what is felt more than heard.
    const double at1k = Loudness(Sine(997, -20, 1, 11025), 11025);
    EXPECT_NEAR(Loudness(Sine(4000, -20, 1, 11025), 11025) - at1k, 3.4, 0.6);
    EXPECT_LT(Loudness(Sine(30, -20, 1, 11025), 11025) - at1k, -1.5);
}

TEST(Loudness, TheGatesLeaveOutSilenceAndTheQuietParts)
{
    const double rate = 11025;
    const double loud = Loudness(Sine(997, -20, 10, rate), rate);
    // Silence around it is below the absolute gate: it does not count, where
    // it would take 3 dB off a plain mean (the blocks across the joins still
    // count a little).
    EXPECT_NEAR(Loudness(Joined({Signal(static_cast<size_t>(5 * rate)), Sine(997, -20, 10, rate),
                                 Signal(static_cast<size_t>(5 * rate))}),
                         rate),
                loud, 0.2);
    // Twenty dB below, more than 10 LU under the whole: left out as well.
    EXPECT_NEAR(Loudness(Joined({Sine(997, -20, 10, rate), Sine(997, -40, 10, rate)}), rate), loud, 0.2);
    // Six dB below passes the relative gate and pulls the reading down.
    EXPECT_LT(Loudness(Joined({Sine(997, -20, 10, rate), Sine(997, -26, 10, rate)}), rate), loud - 1.5);
}

TEST(Loudness, NothingToMeasureReadsAsSilence)
{
    EXPECT_EQ(Loudness({}, 11025), kSilentDb);
    EXPECT_EQ(Loudness(Signal(20000, 0.0f), 11025), kSilentDb);
    EXPECT_EQ(Loudness(Sine(997, -90, 1, 11025), 11025), kSilentDb);
    EXPECT_EQ(RmsDb({}), kSilentDb);
    EXPECT_EQ(PeakDb(Signal(10, 0.0f)), kSilentDb);
}

TEST(Loudness, EightBitSamplesCountFromTheMidpointToFullScaleAt128Steps)
{
    const Levels half = MeasurePcm8({128, 192, 128, 64});
    EXPECT_NEAR(half.peakDb, -6.02, 0.01);
    EXPECT_NEAR(half.rmsDb, -9.03, 0.01);
    const Levels ceiling = MeasurePcm8({128, 242, 14, 128});
    EXPECT_LT(ceiling.peakDb, -1.0) << "114 steps lie below -1 dBFS";
    EXPECT_GT(MeasurePcm8({128, 243, 128, 128}).peakDb, -1.0) << "115 do not";
}

}  // namespace
