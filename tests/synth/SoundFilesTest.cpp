// The generated sound files as the game and the packer receive them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/synth/WaveCheck.h"

namespace {

using soundcheck::ExpectedSounds;
using soundcheck::ParsedWave;

constexpr uint32_t kRate = 11025;
// No peak above kCeilingDb; none so low that the sound is left with only a
// few of the 8-bit steps.
constexpr double kCeilingDb = -1.0;
constexpr double kFloorDb = -20.0;

std::string PathOf(const std::string& name)
{
    return std::string(LILY_SOUND_DIR) + "/" + name + ".wav";
}

ParsedWave Load(const std::string& name)
{
    return soundcheck::ParseWave(soundcheck::ReadFile(PathOf(name)));
}

int PeakDeviation(const std::vector<uint8_t>& data)
{
    int peak = 0;
    for (uint8_t v : data)
        peak = std::max(peak, std::abs(v - 128));
    return peak;
}

// Relative to full scale at 128 steps from the midpoint, as sox counts.
double PeakDb(const std::vector<uint8_t>& data)
{
    return 20 * std::log10(std::max(PeakDeviation(data), 1) / 128.0);
}

class EachSound : public ::testing::TestWithParam<soundcheck::Expected> {
protected:
    void SetUp() override
    {
        wave = Load(GetParam().name);
        ASSERT_EQ(wave.error, "") << GetParam().name;
    }
    ParsedWave wave;
};

TEST_P(EachSound, IsCanonicalEightBitMonoPcm)
{
    EXPECT_EQ(wave.riffLength, wave.file.size() - 8);
    ASSERT_FALSE(wave.chunks.empty());
    EXPECT_EQ(wave.chunks.front().id, "fmt ");
    EXPECT_EQ(wave.formatLength, 16u);
    EXPECT_EQ(wave.formatTag, 1);
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.rate, kRate);
    EXPECT_EQ(wave.byteRate, kRate);
    EXPECT_EQ(wave.blockAlign, 1);
    EXPECT_EQ(wave.bits, 8);
    EXPECT_EQ(wave.chunks.back().id, "data");
    // The loader slides over at most 100 bytes between the format and the
    // samples' tag.
    const auto& data = wave.chunks.back();
    EXPECT_LE(data.offset - (wave.chunks.front().offset + 8 + 16), 100u);
}

TEST_P(EachSound, LastsAsLongAsItsMoment)
{
    const auto& expected = GetParam();
    const uint32_t ms = static_cast<uint32_t>(wave.data.size() * 1000 / kRate);
    EXPECT_GE(ms, expected.minMs);
    EXPECT_LE(ms, expected.maxMs);
    if (expected.exactBytes) {
        EXPECT_EQ(wave.data.size(), expected.exactBytes);
    }
}

TEST_P(EachSound, IsNotClippedAndPeaksBelowTheCeiling)
{
    EXPECT_GE(*std::min_element(wave.data.begin(), wave.data.end()), 1);
    EXPECT_LE(*std::max_element(wave.data.begin(), wave.data.end()), 254);
    EXPECT_LT(PeakDb(wave.data), kCeilingDb);
    EXPECT_GE(PeakDb(wave.data), kFloorDb);
}

TEST_P(EachSound, StartsAtOnceAndEndsWithoutAClick)
{
    const auto& d = wave.data;
    // Each sound has the level of its role, so what counts as quiet is a
    // fraction of its own peak (the fractions are the steps these checks
    // allowed when every sound peaked near 113).
    const double peak = PeakDeviation(d);
    // Silence (the midpoint) at both ends, so starting or cutting the sound
    // makes no click.
    EXPECT_NEAR(d.front(), 128, 1);
    EXPECT_NEAR(d.back(), 128, 1);
    EXPECT_LE(std::abs(d[d.size() - 2] - 128), std::max(1.0, peak / 28)) << "the sound must fade out, not stop mid-wave";
    // Punchy: clearly audible within 25 ms (a spoken "h" takes a little while).
    auto audible = [peak](uint8_t v) { return std::abs(v - 128) > peak / 19; };
    const size_t first = static_cast<size_t>(std::find_if(d.begin(), d.end(), audible) - d.begin());
    EXPECT_LT(first, kRate * 25 / 1000) << "samples before the sound starts";
    // No silent tail, except where a loop ends on a rest.
    if (!GetParam().loop) {
        auto sounding = [peak](uint8_t v) { return std::abs(v - 128) > peak / 113; };
        const size_t last = static_cast<size_t>(std::find_if(d.rbegin(), d.rend(), sounding) - d.rbegin());
        EXPECT_LT(last, kRate * 30 / 1000) << "samples of silence at the end";
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, EachSound, ::testing::ValuesIn(ExpectedSounds()), soundcheck::ByName());

TEST(SoundSet, HoldsExactlyTheGameSounds)
{
    size_t waves = 0;
    for (const auto& entry : std::filesystem::directory_iterator(LILY_SOUND_DIR))
        waves += entry.path().extension() == ".wav";
    EXPECT_EQ(waves, ExpectedSounds().size());
    for (const auto& expected : ExpectedSounds())
        EXPECT_TRUE(std::filesystem::exists(PathOf(expected.name))) << expected.name;
}

TEST(SoundSet, ExactlyOneSoundCarriesATwelveByteChunkBeforeItsSamples)
{
    int carriers = 0;
    for (const auto& expected : ExpectedSounds()) {
        ParsedWave w = Load(expected.name);
        ASSERT_EQ(w.error, "") << expected.name;
        ASSERT_GE(w.chunks.size(), 2u);
        if (w.chunks.size() == 2)
            continue;
        ++carriers;
        ASSERT_EQ(w.chunks.size(), 3u) << expected.name;
        EXPECT_EQ(w.chunks[1].length, 4u) << "8-byte header + 4 bytes = 12";
        EXPECT_EQ(w.chunks[1].offset, w.chunks[0].offset + 8 + 16);
        EXPECT_EQ(w.chunks[2].offset, w.chunks[1].offset + 12);
    }
    EXPECT_EQ(carriers, 1);
}

TEST(SoundSet, TheDanceTuneLoopsWithoutAJump)
{
    const auto data = Load("Toga").data;
    ASSERT_GT(data.size(), 2u);
    // Played again from the start, the last sample is followed by the first.
    EXPECT_LE(std::abs(data.back() - data.front()), 2);
    // The tune dies away before its end and starts again from silence, so
    // the repeat joins silence to silence whatever phase the notes had.
    const size_t tail = kRate * 5 / 1000;
    for (size_t i = data.size() - tail; i < data.size(); ++i)
        EXPECT_NEAR(data[i], 128, 3) << "sample " << i << " of " << data.size();
    EXPECT_NEAR(data.front(), 128, 1);
}

}  // namespace
