// How loud the sounds are beside each other: the sounds of play at one
// level, the interface's (buttons, hint, the crew page) a step below, the
// title page's idle blinks and twitches a step below those, and no peak
// near full scale. Checked on the built files, and on the sounds made
// without a speech synthesiser, so that a new or changed sound cannot put a
// button above a frog in the pond.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/synth/WaveCheck.h"
#include "tools/synth/Loudness.h"
#include "tools/synth/Recipes.h"

namespace {

using soundcheck::ExpectedSounds;
using soundcheck::Heard;

// Loudness (LUFS, LU): every sound of a role within this of the others...
constexpr double kOneLevelLu = 1.0;
// ...and every one at least this far below every sound of the role above.
constexpr double kRoleStepLu = 3.0;
// RMS (dB, as sox stats reads it): every interface sound at least this far
// below the play sounds' median, and the play sounds within this band.
constexpr double kInterfaceBelowPlayDb = 3.0;
constexpr double kPlayBandDb = 6.0;
// Peak (dBFS): none above.
constexpr double kCeilingDb = -1.0;

struct Level {
    std::string name;
    Heard heard;
    double peakDb, rmsDb, lufs;
};

double Db(double ratio)
{
    return 20 * std::log10(std::max(ratio, 1e-10));
}

// Peak and RMS counted here, with full scale 128 steps from the midpoint as
// sox has it; the loudness by the synthesiser's measure, which
// LoudnessTest.cpp holds to the standard.
Level Measure(const soundcheck::Expected& expected, const std::vector<uint8_t>& data)
{
    int peak = 0;
    double sum = 0;
    for (uint8_t v : data) {
        peak = std::max(peak, std::abs(v - 128));
        sum += (v - 128.0) * (v - 128.0);
    }
    const double rms = data.empty() ? 0 : std::sqrt(sum / static_cast<double>(data.size())) / 128.0;
    return {expected.name, expected.heard, Db(peak / 128.0), Db(rms), synth::MeasurePcm8(data).lufs};
}

std::vector<Level> Of(const std::vector<Level>& all, Heard heard)
{
    std::vector<Level> these;
    std::copy_if(all.begin(), all.end(), std::back_inserter(these), [heard](const Level& l) { return l.heard == heard; });
    return these;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

template <typename Field>
std::pair<const Level*, const Level*> QuietestAndLoudest(const std::vector<Level>& levels, Field field)
{
    auto [low, high] = std::minmax_element(levels.begin(), levels.end(),
                                           [field](const Level& a, const Level& b) { return a.*field < b.*field; });
    return {&*low, &*high};
}

void ExpectInBalance(const std::vector<Level>& all)
{
    const std::vector<Level> play = Of(all, Heard::Play), ui = Of(all, Heard::Interface), idle = Of(all, Heard::Idle);
    ASSERT_FALSE(play.empty());
    ASSERT_FALSE(ui.empty());
    ASSERT_FALSE(idle.empty());

    for (const auto* role : {&play, &ui, &idle}) {
        auto [quietest, loudest] = QuietestAndLoudest(*role, &Level::lufs);
        EXPECT_LE(loudest->lufs - quietest->lufs, kOneLevelLu)
            << loudest->name << " (" << loudest->lufs << " LUFS) and " << quietest->name << " (" << quietest->lufs
            << " LUFS) should sound as loud as each other";
    }
    const std::pair<const std::vector<Level>*, const std::vector<Level>*> steps[] = {{&play, &ui}, {&ui, &idle}};
    for (auto [above, below] : steps) {
        const Level* quietestAbove = QuietestAndLoudest(*above, &Level::lufs).first;
        const Level* loudestBelow = QuietestAndLoudest(*below, &Level::lufs).second;
        EXPECT_GE(quietestAbove->lufs - loudestBelow->lufs, kRoleStepLu)
            << loudestBelow->name << " (" << loudestBelow->lufs << " LUFS) comes too close to "
            << quietestAbove->name << " (" << quietestAbove->lufs << " LUFS)";
    }

    std::vector<double> playRms;
    for (const Level& l : play)
        playRms.push_back(l.rmsDb);
    const double median = Median(playRms);
    auto [quietestPlay, loudestPlay] = QuietestAndLoudest(play, &Level::rmsDb);
    EXPECT_LE(loudestPlay->rmsDb - quietestPlay->rmsDb, kPlayBandDb)
        << quietestPlay->name << " " << quietestPlay->rmsDb << " dB RMS, " << loudestPlay->name << " "
        << loudestPlay->rmsDb;
    for (const Level& l : ui)
        EXPECT_LE(l.rmsDb, median - kInterfaceBelowPlayDb)
            << l.name << " at " << l.rmsDb << " dB RMS, the play sounds' median " << median;
    for (const Level& l : all)
        EXPECT_LT(l.peakDb, kCeilingDb) << l.name;
}

// The sounds the levels were set for must stay in the roles they were set
// for: a hover or the hint moved to play would be let through.
TEST(SoundLevels, EachNamedSoundIsHeardInItsRole)
{
    const std::pair<const char*, Heard> named[] = {
        {"Click", Heard::Interface},  {"roll6", Heard::Interface}, {"Chick2", Heard::Interface},
        {"BepBeep", Heard::Interface}, {"Twitch2", Heard::Idle},    {"Light", Heard::Idle},
        {"Boingy", Heard::Play},      {"splash", Heard::Play},     {"FrogCroak", Heard::Play},
        {"Alligator", Heard::Play},   {"Spikes", Heard::Play},     {"BirdGrab", Heard::Play},
        {"BirdDie", Heard::Play},     {"doorslam", Heard::Play},
    };
    for (auto [name, heard] : named) {
        auto it = std::find_if(ExpectedSounds().begin(), ExpectedSounds().end(),
                               [name](const soundcheck::Expected& e) { return std::string(e.name) == name; });
        ASSERT_NE(it, ExpectedSounds().end()) << name;
        EXPECT_EQ(it->heard, heard) << name;
    }
}

TEST(SoundLevels, TheBuiltSoundsAreInBalance)
{
    std::vector<Level> levels;
    for (const auto& expected : ExpectedSounds()) {
        const auto wave = soundcheck::ParseWave(
            soundcheck::ReadFile(std::string(LILY_SOUND_DIR) + "/" + expected.name + ".wav"));
        ASSERT_EQ(wave.error, "") << expected.name;
        levels.push_back(Measure(expected, wave.data));
    }
    ExpectInBalance(levels);
}

TEST(SoundLevels, WithoutTheSpeechSynthesiserTheyAreInBalanceToo)
{
    const synth::Voices none("/nonexistent/lily/speech");
    ASSERT_EQ(synth::AllRecipes().size(), ExpectedSounds().size());
    std::vector<Level> levels;
    for (size_t i = 0; i < ExpectedSounds().size(); ++i)
        levels.push_back(Measure(ExpectedSounds()[i], synth::RenderSamples(synth::AllRecipes()[i], none)));
    ExpectInBalance(levels);
}

}  // namespace
