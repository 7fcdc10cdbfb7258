// The sounds as the game gets them: out of its packed data, through its own
// wave loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "resources/PackedResources.h"
#include "sound/Sound.h"
#include "tests/synth/WaveCheck.h"
#include "tests/support/Fatal.h"

namespace {

// Each case builds the packed resources afresh in SetUp; the member catcher is constructed before
// SetUp and destroyed after TearDown, so a fatal error while loading throws FatalErrorThrown
// instead of ending the run.
class PackedGameSounds : public ::testing::TestWithParam<soundcheck::Expected> {
protected:
    void SetUp() override { packed = new TPackedResources("PackedFile"); }
    void TearDown() override { delete packed; }

    CatchFatalErrors catcher;
    TPackedResources* packed = nullptr;
};

TEST_P(PackedGameSounds, LoadExactlyAsSynthesised)
{
    // Checks that the new object is the one ThePackedResources points at before any sound is
    // loaded.
    ASSERT_EQ(ThePackedResources, packed);
    const std::string name = std::string(GetParam().name) + ".wav";
    const soundcheck::ParsedWave built =
        soundcheck::ParseWave(soundcheck::ReadFile(std::string(LILY_SOUND_DIR) + "/" + name));
    ASSERT_EQ(built.error, "");

    TSound sound(name.c_str());
    EXPECT_EQ(sound.Format.formatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(sound.Format.channels, 1);
    EXPECT_EQ(sound.Format.samplesPerSec, 11025u);
    EXPECT_EQ(sound.Format.avgBytesPerSec, 11025u);
    EXPECT_EQ(sound.Format.bitsPerSample, 8);
    // Asserted, not just expected, because std::equal below walks built.data's length over
    // sound.Data.
    ASSERT_EQ(sound.DataSize, built.data.size()) << "a stand-in was packed, or the loader missed the samples";
    ASSERT_NE(sound.Data, nullptr);
    EXPECT_TRUE(std::equal(built.data.begin(), built.data.end(), sound.Data));
    // Integer division truncates, so 1000 data bytes give 90 ms, not 91.
    EXPECT_EQ(sound.DurationMs, sound.DataSize * 1000 / 11025);
}

INSTANTIATE_TEST_SUITE_P(Sounds, PackedGameSounds, ::testing::ValuesIn(soundcheck::ExpectedSounds()), soundcheck::ByName());

TEST(PackedGameSoundTimes, ClickAndTheDanceTuneLastAsTheGameCounts)
{
    CatchFatalErrors catcher;
    TPackedResources packed("PackedFile");
    TSound click("Click.wav");
    TSound toga("Toga.wav");
    // With that truncation, 37 ms allows a data size of 408 to 418 bytes.
    EXPECT_EQ(click.DurationMs, 37u);
    EXPECT_EQ(toga.DurationMs, 2925u);
}

}  // namespace
