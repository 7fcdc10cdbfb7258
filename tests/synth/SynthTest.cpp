// The synthesiser's building blocks and its promise of repeatable output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "tests/synth/WaveCheck.h"
#include "tools/synth/Dsp.h"
#include "tools/synth/Loudness.h"
#include "tools/synth/Pcm8.h"
#include "tools/synth/Recipes.h"
#include "tools/synth/Voice.h"
#include "tools/synth/WaveFile.h"

// GoogleTest prints a wave by its name: it looks for PrintTo next to the type.
namespace synth {
namespace {

const char* WaveName(Wave wave)
{
    switch (wave) {
    case Wave::Sine: return "Sine";
    case Wave::Square: return "Square";
    case Wave::Saw: return "Saw";
    case Wave::Triangle: return "Triangle";
    }
    return "Wave";
}

}  // namespace

void PrintTo(Wave wave, std::ostream* os);
void PrintTo(Wave wave, std::ostream* os) { *os << WaveName(wave); }

}  // namespace synth

namespace {

using namespace synth;

int RisingZeroCrossings(const Signal& s)
{
    int n = 0;
    for (size_t i = 1; i < s.size(); ++i)
        n += s[i - 1] < 0 && s[i] >= 0;
    return n;
}

// Level of a steady signal away from its abrupt start and end, where
// filters ring.
double SettledPeak(const Signal& s)
{
    const long margin = static_cast<long>(s.size() / 5);
    return Peak(Signal(s.begin() + margin, s.end() - margin));
}

class EachWave : public ::testing::TestWithParam<Wave> {};

TEST_P(EachWave, ToneRunsAtItsFrequencyAndStaysInRange)
{
    Signal s = Tone(GetParam(), 1.0, 440.0, 0.3);
    EXPECT_NEAR(RisingZeroCrossings(s), 440, 1);
    EXPECT_LE(Peak(s), 1.2);  // the band-limited edges overshoot only a little
    EXPECT_GT(Peak(s), 0.9);
}

INSTANTIATE_TEST_SUITE_P(Synth, EachWave, ::testing::Values(Wave::Sine, Wave::Square, Wave::Saw, Wave::Triangle),
                         [](const ::testing::TestParamInfo<Wave>& wave) { return std::string(WaveName(wave.param)); });

TEST(Synth, SlideGlidesExponentiallyAndHolds)
{
    Curve c = Slide(100, 400, 1.0);
    EXPECT_NEAR(c(0), 100, 1e-9);
    EXPECT_NEAR(c(0.5), 200, 1e-9);  // halfway in time is halfway in octaves
    EXPECT_NEAR(c(3.0), 400, 1e-9);
}

struct FilterCase {
    const char* name;
    void (*filter)(Signal&);
    double passHz, stopHz;
    double stopBelow;  // attenuation the stopped tone must reach (linear)
};

void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class EachFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(EachFilter, PassesOneToneAndCutsTheOther)
{
    const auto& c = GetParam();
    Signal pass = Tone(Wave::Sine, 0.5, c.passHz), stop = Tone(Wave::Sine, 0.5, c.stopHz);
    c.filter(pass);
    c.filter(stop);
    EXPECT_GT(SettledPeak(pass), 0.85);
    EXPECT_LT(SettledPeak(stop), c.stopBelow);
}

INSTANTIATE_TEST_SUITE_P(
    Synth, EachFilter,
    ::testing::Values(FilterCase{"LowPass", [](Signal& s) { LowPass(s, 300); }, 50, 6000, 0.1},
                      FilterCase{"HighPass", [](Signal& s) { HighPass(s, 300); }, 5000, 20, 0.1},
                      FilterCase{"BandPass", [](Signal& s) { BandPass(s, 1000, 5); }, 1000, 4000, 0.1},
                      FilterCase{"ResonantLowPass", [](Signal& s) { ResonantLowPass(s, 500, 0.7); }, 100, 5000, 0.02}),
    soundcheck::ByName());

TEST(Synth, DecimationKeepsTheBandAndRemovesWhatWouldFoldBack)
{
    // 8 kHz would fold to 3025 Hz at 11025 samples per second.
    Signal kept = Decimate(Tone(Wave::Sine, 0.5, 1000));
    Signal folded = Decimate(Tone(Wave::Sine, 0.5, 8000));
    EXPECT_EQ(kept.size(), Samples(0.5) / 4);
    EXPECT_NEAR(SettledPeak(kept), 1.0, 0.02);
    EXPECT_LT(SettledPeak(folded), 0.003);  // below the 8-bit noise floor
}

TEST(Synth, FinishingLevelsFadesAndTrims)
{
    Signal s = Tone(Wave::Square, 0.5, 300);
    Gain(s, 3.0);  // far over full scale before finishing
    Fit(s, 1.0);   // half a second of silence behind it
    for (Role role : {Role::Play, Role::Interface, Role::Idle}) {
        Pcm8 out = ToPcm8(s, {.role = role, .trimTail = true});
        // A square needs few 8-bit steps to be heard: their rounding moves
        // the quietest role's reading a little.
        EXPECT_NEAR(MeasurePcm8(out).lufs, TargetLufs(role), 0.3) << static_cast<int>(role);
        EXPECT_EQ(out.front(), 128);
        EXPECT_EQ(out.back(), 128);
        EXPECT_EQ(out.size() % 2, 0u);
        EXPECT_NEAR(out.size(), kOutputRate / 2, kOutputRate / 50) << "the silent half is trimmed";
    }

    Pcm8 fixed = ToPcm8(s, {.role = Role::Play, .trimTail = false});
    EXPECT_EQ(fixed.size(), static_cast<size_t>(kOutputRate) + 1) << "padded to an even length";
}

TEST(Synth, FinishingStopsAtTheCeilingWhenTheTargetLiesAbove)
{
    // Sharp ticks 100 ms apart: far more peak than loudness, so reaching the
    // play level would take them over full scale.
    Signal ticks = Silence(1.0);
    for (size_t i = 0; i < ticks.size(); i += Samples(0.1))
        ticks[i + Samples(0.01)] = 1.0f;
    Pcm8 out = ToPcm8(ticks, {.role = Role::Play, .trimTail = false});
    int peak = 0;
    for (uint8_t v : out)
        peak = std::max(peak, std::abs(v - 128));
    EXPECT_EQ(peak, 114) << "the last step below -1 dBFS";
    EXPECT_LT(MeasurePcm8(out).lufs, kPlayLufs - 3);
}

TEST(Synth, SilenceFinishesAsMidpointSamples)
{
    Pcm8 out = ToPcm8(Silence(0.01), {});
    ASSERT_FALSE(out.empty());
    for (uint8_t v : out)
        EXPECT_EQ(v, 128);
}

class TempFile {
public:
    explicit TempFile(const std::string& name)
        : path_((std::filesystem::temp_directory_path() / ("lily_synth_test_" + std::to_string(getpid()) + "_" + name)).string())
    {
    }
    ~TempFile() { std::remove(path_.c_str()); }
    void Write(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

TEST(Synth, WrittenWavesReadBackWithOrWithoutTheExtraChunk)
{
    const Pcm8 samples = {128, 200, 60, 128, 129};  // odd: the data chunk gets a pad byte
    const ExtraChunk fact{{'f', 'a', 'c', 't'}, 5};
    for (const ExtraChunk* extra : {static_cast<const ExtraChunk*>(nullptr), &fact}) {
        std::vector<uint8_t> bytes = WaveFileBytes(samples, extra);
        soundcheck::ParsedWave parsed = soundcheck::ParseWave(bytes);
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.riffLength, bytes.size() - 8);
        EXPECT_EQ(parsed.data, samples);
        EXPECT_EQ(parsed.chunks.size(), extra ? 3u : 2u);

        TempFile file("roundtrip.wav");
        file.Write(bytes);
        Signal read;
        double rate = 0;
        ASSERT_TRUE(ReadPcmWave(file.Path(), read, rate));
        EXPECT_EQ(rate, kOutputRate);
        ASSERT_EQ(read.size(), samples.size());
        EXPECT_FLOAT_EQ(read[1], (200 - 128) / 128.0f);
    }
}

TEST(Synth, UnusableSpeechFilesAreRefusedCleanly)
{
    Signal out;
    double rate = 0;
    EXPECT_FALSE(ReadPcmWave("/nonexistent/lily/speech.wav", out, rate));

    std::vector<uint8_t> good = WaveFileBytes(Pcm8(100, 150));
    TempFile file("broken.wav");
    // Cut inside the header, inside the format chunk and before the samples.
    for (size_t cut : {size_t{6}, size_t{20}, size_t{44}}) {
        file.Write(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(ReadPcmWave(file.Path(), out, rate)) << "cut at " << cut;
        EXPECT_TRUE(out.empty());
    }
    // Stereo is not a voice we can use.
    std::vector<uint8_t> stereo = good;
    stereo[22] = 2;
    file.Write(stereo);
    EXPECT_FALSE(ReadPcmWave(file.Path(), out, rate));
    // A length larger than the file (a streaming writer's placeholder) reads what is there.
    std::vector<uint8_t> streamed = good;
    streamed[40] = streamed[41] = streamed[42] = 0xFF;
    file.Write(streamed);
    EXPECT_TRUE(ReadPcmWave(file.Path(), out, rate));
    EXPECT_EQ(out.size(), 100u);
}

TEST(Synth, WithoutSpeechEverySoundStillFitsItsMoment)
{
    const Voices none("/nonexistent/lily/speech");
    const auto& expected = soundcheck::ExpectedSounds();
    ASSERT_EQ(AllRecipes().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        Pcm8 out = RenderSamples(AllRecipes()[i], none);
        EXPECT_GE(out.size() * 1000 / kOutputRate, expected[i].minMs) << expected[i].name;
        EXPECT_LE(out.size() * 1000 / kOutputRate, expected[i].maxMs) << expected[i].name;
    }
}

TEST(Synth, RecipesAreTheGameSoundsInOrder)
{
    const auto& expected = soundcheck::ExpectedSounds();
    ASSERT_EQ(AllRecipes().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::string(AllRecipes()[i].file), std::string(expected[i].name) + ".wav");
}

TEST(Synth, RenderingAgainGivesTheBuiltFilesByteForByte)
{
    const Voices voices(LILY_SPEECH_DIR);
    for (const Recipe& recipe : AllRecipes()) {
        std::vector<uint8_t> again = RenderWaveFile(recipe, voices);
        EXPECT_EQ(again, soundcheck::ReadFile(std::string(LILY_SOUND_DIR) + "/" + recipe.file)) << recipe.file;
    }
}

}  // namespace
