// The sound manager on the game's own audio device: SDL's "disk" driver
// writes everything the device outputs to a file, so no sound card is needed
// to hear what was played, where it stopped and what came between.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SoundTestSupport.h"
#include "WaveBytes.h"
#include "platform/sdl/SdlPlatform.h"
#include "sound/SoundMgr.h"
#include "sprites/Sprite.h"

namespace {

constexpr uint8_t kSilence = 0x80;  // unsigned 8-bit samples rest at the middle

int gCompletions = 0;
void CountCompletion(TScene*, TGraphicSprite*) { ++gCompletions; }

long FileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? long(info.st_size) : 0;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(file);
    }
    return bytes;
}

// Where the output holds a sound: the offset of its first sample and how
// many of its samples follow in order.
struct SoundRun {
    size_t start = 0;
    size_t length = 0;
};

std::optional<SoundRun> FindRun(const std::vector<uint8_t>& output, const std::vector<uint8_t>& sound)
{
    // The first 16 samples place the sound.
    const size_t head = std::min<size_t>(16, sound.size());
    const auto at = std::search(output.begin(), output.end(), sound.begin(), sound.begin() + head);
    if (at == output.end()) return std::nullopt;
    SoundRun run{size_t(at - output.begin()), 0};
    while (run.length < sound.size() && run.start + run.length < output.size() &&
           output[run.start + run.length] == sound[run.length]) {
        ++run.length;
    }
    return run;
}

bool AllSilence(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    return std::all_of(bytes.begin() + long(from), bytes.begin() + long(to), [](uint8_t b) { return b == kSilence; });
}

class SdlAudioTest : public ::testing::Test {
protected:
    SdlAudioTest()
    {
        outputPath = ::testing::TempDir() + "lily-disk-audio-" + std::to_string(getpid()) + ".raw";
        std::remove(outputPath.c_str());
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", outputPath.c_str(), 1);
        gCompletions = 0;
        std::snprintf(sprite.Name, sizeof sprite.Name, "Speaker");
    }
    ~SdlAudioTest() override { std::remove(outputPath.c_str()); }

    void SetUp() override
    {
        platform.emplace();
        ASSERT_TRUE(platform->Start()) << platform->Error();
        packed.emplace();
        mgr.emplace();
        ASSERT_TRUE(mgr->DevicePresent);
    }

    // Runs animation-step polls until `done` holds or the deadline passes.
    template <class Condition>
    bool PollUntil(Condition done, int deadlineMs = 10000)
    {
        for (int waited = 0; waited < deadlineMs; waited += 5) {
            mgr->PollSound();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Lets the device write `bytes` more of output, then shuts SDL down so
    // that the file is complete, and returns it.
    std::vector<uint8_t> OutputAfter(long bytes)
    {
        const long target = FileSize(outputPath) + bytes;
        EXPECT_TRUE(PollUntil([&] { return FileSize(outputPath) >= target; }));
        mgr.reset();
        packed.reset();
        platform.reset();
        return ReadFile(outputPath);
    }

    std::string outputPath;
    std::optional<SdlPlatform> platform;
    std::optional<PackedSounds> packed;
    std::optional<TSoundMgr> mgr;
    TGraphicSprite sprite;
};

TEST_F(SdlAudioTest, APlayedSoundReachesTheOutputWholeBetweenSilences)
{
    mgr->RegisterSound("Splash.wav", false);
    ASSERT_TRUE(mgr->PlaySoundByName(nullptr, &sprite, "Splash.wav", 5, CountCompletion));
    ASSERT_TRUE(PollUntil([] { return gCompletions == 1; }));
    EXPECT_FALSE(mgr->Playing);

    // Half a second more of output, all of it silence.
    const std::vector<uint8_t> output = OutputAfter(8192 + 5512);
    const std::vector<uint8_t> splash = WaveSamples(WaveLayout{3308, 5});
    const std::optional<SoundRun> run = FindRun(output, splash);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->length, splash.size());
    EXPECT_TRUE(AllSilence(output, 0, run->start));
    EXPECT_TRUE(AllSilence(output, run->start + run->length, output.size()));
    EXPECT_GE(output.size() - (run->start + run->length), 5512u);
}

TEST_F(SdlAudioTest, AStoppedSoundStopsInTheOutput)
{
    mgr->RegisterSound("Toga.wav", false);  // almost three seconds
    ASSERT_TRUE(mgr->PlaySoundByName(nullptr, &sprite, "Toga.wav", 5, CountCompletion));
    // Some of it has been played once the first block of output is on disk.
    ASSERT_TRUE(PollUntil([&] { return FileSize(outputPath) > 0; }));
    mgr->StopCurrentSound();
    EXPECT_FALSE(mgr->Playing);

    // Long enough for the whole sound, had it gone on.
    const std::vector<uint8_t> toga = WaveSamples(WaveLayout{32256, 3});
    const std::vector<uint8_t> output = OutputAfter(long(toga.size()) + 8192);
    const std::optional<SoundRun> run = FindRun(output, toga);
    ASSERT_TRUE(run.has_value());
    EXPECT_GT(run->length, 0u);
    EXPECT_LT(run->length, toga.size());
    EXPECT_TRUE(AllSilence(output, 0, run->start));
    EXPECT_TRUE(AllSilence(output, run->start + run->length, output.size()));
    EXPECT_EQ(gCompletions, 0);
}

TEST_F(SdlAudioTest, QueuedSoundsFollowEachOtherOnTheDevice)
{
    mgr->RegisterSound("Gulp.wav", false);
    mgr->RegisterSound("light.wav", false);
    mgr->PlaySoundByName(nullptr, &sprite, "Gulp.wav", 5, CountCompletion);
    mgr->QueueSoundByName(nullptr, &sprite, "light.wav", 5, CountCompletion);
    ASSERT_TRUE(PollUntil([] { return gCompletions == 2; }));

    const std::vector<uint8_t> output = OutputAfter(8192);
    const std::vector<uint8_t> gulp = WaveSamples(WaveLayout{551, 6});
    const std::vector<uint8_t> light = WaveSamples(WaveLayout{1103, 4});
    const std::optional<SoundRun> first = FindRun(output, gulp);
    const std::optional<SoundRun> second = FindRun(output, light);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->length, gulp.size());
    EXPECT_EQ(second->length, light.size());
    EXPECT_LT(first->start, second->start);
    EXPECT_TRUE(AllSilence(output, 0, first->start));
    EXPECT_TRUE(AllSilence(output, first->start + first->length, second->start));
    EXPECT_TRUE(AllSilence(output, second->start + second->length, output.size()));
}

}  // namespace
