// Loading wave files: the sliding tag search, the format record, the sample
// bytes, the playing time, and what a broken file does.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "SoundTestSupport.h"
#include "WaveBytes.h"
#include "platform/headless/Headless.h"
#include "sound/Sound.h"
#include "tests/support/Fatal.h"

namespace {

// The stream reads straight from the vector's storage, so the bytes must outlive the call.
WaveStatus Load(const std::vector<uint8_t>& bytes, TSound& sound)
{
    TResourceStream stream(bytes.data(), bytes.size());
    return ReadWave(stream, sound);
}

// Copies DataSize bytes from Data; an empty sound, with null Data and size 0, gives an empty
// vector.
std::vector<uint8_t> Samples(const TSound& sound) { return std::vector<uint8_t>(sound.Data, sound.Data + sound.DataSize); }

struct GoodWave {
    const char* what;
    WaveLayout layout;
};

void PrintTo(const GoodWave& c, std::ostream* os) { *os << c.what; }

class WaveLoads : public ::testing::TestWithParam<GoodWave> {};

TEST_P(WaveLoads, FormatAndSamplesComeFromTheirChunks)
{
    const WaveLayout& layout = GetParam().layout;
    TSound sound("Unused.wav");
    // Generated waves are 8-bit mono PCM at 11025 bytes a second, which the checks below expect
    // field by field.
    ASSERT_EQ(Load(MakeWave(layout), sound), WaveStatus::Loaded);
    EXPECT_EQ(sound.Format.formatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(sound.Format.channels, 1);
    EXPECT_EQ(sound.Format.samplesPerSec, 11025u);
    EXPECT_EQ(sound.Format.avgBytesPerSec, 11025u);
    EXPECT_EQ(sound.Format.blockAlign, 1);
    EXPECT_EQ(sound.Format.bitsPerSample, 8);
    // An 18-byte "fmt " chunk is zero-padded past its 16 bytes of fields, so the extra size read
    // from it is 0.
    EXPECT_EQ(sound.Format.extraSize, 0);
    // Samples depend only on the seed and their index, so regenerating them from the layout gives
    // the expected bytes.
    EXPECT_EQ(Samples(sound), WaveSamples(layout));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WaveLoads,
    ::testing::Values(GoodWave{"Plain", {408, 1}},
                      GoodWave{"TwelveExtraBytesBeforeData", {500, 7, 16, 12}},
                      // 8 bytes of chunk header plus 92 put the tag exactly 100 slides on.
                      GoodWave{"DataTagAtTheLastSlide", {300, 8, 16, 92}},
                      GoodWave{"FormatWithExtraSize", {200, 9, 18}},
                      // An extensible format record: its first 18 bytes are kept.
                      GoodWave{"FormatLongerThanTheRecord", {200, 10, 40}},
                      GoodWave{"NoSamples", {0, 0}}),
    NameByWhat());

TEST(WaveLoad, DataTagBeyondTheSearchIsMissed)
{
    // One byte further than the search reaches: the loader reads its length
    // from the wrong place and cannot get the samples.
    TSound sound("Unused.wav");
    // A "data" tag the search never found reports Truncated and keeps no samples.
    EXPECT_EQ(Load(MakeWave(WaveLayout{300, 8, 16, 93}), sound), WaveStatus::Truncated);
    EXPECT_EQ(sound.Data, nullptr);
}

TEST(WaveDuration, IsDataSizeOverTheByteRate)
{
    struct Case {
        uint32_t dataSize, bytesPerSecond, durationMs;
    };
    // Durations round down: 408 bytes give 37 ms, 32256 give 2925, and 4000000 give 362811; a zero
    // byte rate gives 0.
    for (const Case& c : {Case{408, 11025, 37}, Case{32256, 11025, 2925}, Case{11025, 11025, 1000},
                          Case{0, 11025, 0}, Case{4000000, 11025, 362811}, Case{408, 0, 0}}) {
        WaveFormat format;
        format.avgBytesPerSec = c.bytesPerSecond;
        EXPECT_EQ(WaveDurationMs(c.dataSize, format), c.durationMs) << c.dataSize << " at " << c.bytesPerSecond;
    }
}

// Takes the bytes by value and overwrites a little-endian length at the given offset of that copy.
std::vector<uint8_t> WithLength(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
    return bytes;
}

std::vector<uint8_t> CutTo(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

struct BrokenWave {
    const char* what;
    std::vector<uint8_t> bytes;
};

void PrintTo(const BrokenWave& c, std::ostream* os) { *os << c.what; }

// Offsets in a plain wave: "fmt " length at 16, "data" length at 40, samples from 44.
std::vector<BrokenWave> BrokenWaves()
{
    // 44 bytes of headers plus 408 samples; the cuts below fall inside the "fmt " fields (20 to
    // 36), the "data" tag (36 to 40), its length (40 to 44), and one sample short of the end.
    const std::vector<uint8_t> plain = MakeWave(WaveLayout{408, 1});
    return {
        {"Empty", {}},
        {"ShorterThanATag", {'R', 'I', 'F'}},
        {"RiffHeaderOnly", CutTo(plain, 12)},
        {"EndsInsideTheFormat", CutTo(plain, 30)},
        {"EndsBeforeTheDataTag", CutTo(plain, 38)},
        {"EndsInsideTheDataLength", CutTo(plain, 42)},
        {"EndsInsideTheSamples", CutTo(plain, 44 + 407)},
        {"FormatLengthPastTheEnd", WithLength(plain, 16, 0xFFFFFFFFu)},
        {"DataLengthOneTooMany", WithLength(plain, 40, 409)},
        {"DataLengthHuge", WithLength(plain, 40, 0xFFFFFFFFu)},
        {"NoTagsAtAll", std::vector<uint8_t>(64, 'x')},
    };
}

class WaveIsBroken : public ::testing::TestWithParam<BrokenWave> {};

TEST_P(WaveIsBroken, NothingIsKept)
{
    TSound sound("Unused.wav");
    // Every broken input reports Truncated, with no sample data kept.
    EXPECT_EQ(Load(GetParam().bytes, sound), WaveStatus::Truncated);
    EXPECT_EQ(sound.Data, nullptr);
    EXPECT_EQ(sound.DataSize, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveIsBroken, ::testing::ValuesIn(BrokenWaves()),
                         NameByWhat());

// Sounds by name, from the packed file and, without one, from "Wave" resources.
struct Source {
    const char* what;
    bool packed;
};

void PrintTo(const Source& c, std::ostream* os) { *os << c.what; }

// The packed file exists only when SetUp emplaces it, so the other source falls back to "Wave"
// resources; it is declared after platform and destroyed before it.
class SoundResource : public ::testing::TestWithParam<Source> {
protected:
    HeadlessPlatform platform;
    std::optional<PackedSounds> packed;
    void SetUp() override
    {
        if (GetParam().packed) packed.emplace();
    }
};

TEST_P(SoundResource, DurationsOfTheGamesShortestAndLongestSounds)
{
    TSound click("Click.wav");
    TSound toga("Toga.wav");
    EXPECT_EQ(click.DataSize, 408u);
    // 408 bytes at 11025 a second is 37 ms and 32256 is 2925, the same values as the duration
    // cases.
    EXPECT_EQ(click.DurationMs, 37u);
    EXPECT_EQ(toga.DataSize, 32256u);
    EXPECT_EQ(toga.DurationMs, 2925u);
}

TEST_P(SoundResource, AWaveWithAnExtraChunkLoads)
{
    // The fixture is named "Extra.wav", so both sources match the name without regard to case.
    TSound sound("extra.WAV");
    // The extra chunk does not change the samples, which match a plain wave with the same seed;
    // 500 bytes last 45 ms.
    EXPECT_EQ(Samples(sound), WaveSamples(WaveLayout{500, 7}));
    EXPECT_EQ(sound.DurationMs, 45u);
}

TEST_P(SoundResource, ABrokenWaveIsFatal)
{
    // A wave that fails to load is fatal, with the sound's name in the message.
    EXPECT_FATAL(TSound sound("Broken.wav"), "Error reading sound Broken.wav");
    // The entry was closed on the way out: the next one opens.
    TSound click("Click.wav");
    EXPECT_EQ(click.DataSize, 408u);
}

TEST_P(SoundResource, NamesAreCutToTwentyFourCharacters)
{
    // The packed file does not find the long name, and its message quotes it in full; the "Wave"
    // resource path keeps only the first 24 characters as the sound's Name.
    if (GetParam().packed) {
        EXPECT_FATAL(TSound sound("ABCDEFGHIJKLMNOPQRSTUVWXYZ.wav"),
                     "Could not find resource ABCDEFGHIJKLMNOPQRSTUVWXYZ.wav");
    } else {
        TSound sound("ABCDEFGHIJKLMNOPQRSTUVWXYZ.wav");
        EXPECT_STREQ(sound.Name, "ABCDEFGHIJKLMNOPQRSTUVWX");
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, SoundResource,
                         ::testing::Values(Source{"PackedFile", true}, Source{"WaveResources", false}),
                         NameByWhat());

// Without a packed file, a missing "Wave" resource is not fatal: the sound keeps its name and has
// no data and no duration.
TEST(SoundResourceFallback, AMissingWaveResourceLeavesTheSoundEmpty)
{
    HeadlessPlatform platform;
    TSound sound("Nowhere.wav");
    EXPECT_STREQ(sound.Name, "Nowhere.wav");
    EXPECT_EQ(sound.Data, nullptr);
    EXPECT_EQ(sound.DataSize, 0u);
    EXPECT_EQ(sound.DurationMs, 0u);
}

}  // namespace
