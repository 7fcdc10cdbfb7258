// lily_synth <output folder> [<speech folder>]
//   Writes the game's 27 sounds as 8-bit 11025 Hz WAVE files and prints each
//   one's role, length and levels.
// lily_synth --levels <folder>
//   Prints the same table for the sounds already in <folder>, and how the
//   roles stand against each other.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/synth/Loudness.h"
#include "tools/synth/Recipes.h"
#include "tools/synth/WaveFile.h"

namespace {

const char* RoleName(synth::Role role)
{
    switch (role) {
    case synth::Role::Play: return "play";
    case synth::Role::Interface: return "interface";
    case synth::Role::Idle: return "idle";
    }
    // Reached only by a value outside the three roles.
    return "?";
}

void PrintHeading()
{
    std::printf("%-16s %-9s %7s %10s %9s %9s %9s\n", "sound", "role", "length", "peak dBFS", "RMS dBFS", "LUFS",
                "target");
}

void PrintRow(const synth::Recipe& recipe, size_t ms, const synth::Levels& levels)
{
    // The last column is the role's TargetLufs, printed beside the measured levels so the two can
    // be compared.
    std::printf("%-16s %-9s %4zu ms %10.1f %9.1f %9.1f %9.1f\n", recipe.file, RoleName(recipe.finish.role), ms,
                levels.peakDb, levels.rmsDb, levels.lufs,
                synth::TargetLufs(recipe.finish.role));
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // The copy is sorted, and an even count averages the middle pair: -20, -18, -14, -12 gives
    // -16. An empty list gives kSilentDb.
    return n == 0 ? synth::kSilentDb : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The figures the sounds are held to: the play sounds' median and spread,
// and how far the loudest of each quieter role stays below that median.
void PrintSummary(const std::vector<synth::Role>& roles, const std::vector<synth::Levels>& levels)
{
    // Indexed by the role's underlying value, so this works only while Role's values are 0, 1 and
    // 2.
    std::vector<double> rms[3];
    double loudestPeak = synth::kSilentDb;
    for (size_t i = 0; i < roles.size(); ++i) {
        rms[static_cast<int>(roles[i])].push_back(levels[i].rmsDb);
        loudestPeak = std::max(loudestPeak, levels[i].peakDb);
    }
    const auto& play = rms[static_cast<int>(synth::Role::Play)];
    // Without play sounds nothing is printed, not even the highest peak.
    if (play.empty())
        return;
    const double median = Median(play);
    std::printf("RMS of the play sounds: median %.1f dBFS, from %.1f to %.1f (a band of %.1f dB)\n", median,
                *std::min_element(play.begin(), play.end()), *std::max_element(play.begin(), play.end()),
                *std::max_element(play.begin(), play.end()) - *std::min_element(play.begin(), play.end()));
    for (synth::Role role : {synth::Role::Interface, synth::Role::Idle}) {
        const auto& these = rms[static_cast<int>(role)];
        // A positive figure means that role's loudest sound is quieter than the play median.
        if (!these.empty())
            std::printf("loudest %s sound: %.1f dB RMS below the play sounds' median\n", RoleName(role),
                        median - *std::max_element(these.begin(), these.end()));
    }
    std::printf("highest peak: %.2f dBFS\n", loudestPeak);
}

int Synthesise(const std::filesystem::path& out, const char* speech)
{
    std::error_code error;
    // create_directories reports failure through `error` instead of throwing, so a folder that
    // could not be made shows up as the first failed write.
    std::filesystem::create_directories(out, error);
    // The voices are built once, from the speech folder ("" when none is given), and shared by
    // every recipe.
    const synth::Voices voices(speech);
    std::vector<synth::Role> roles;
    std::vector<synth::Levels> levels;
    PrintHeading();
    for (const synth::Recipe& recipe : synth::AllRecipes()) {
        const synth::Pcm8 samples = synth::RenderSamples(recipe, voices);
        const std::vector<uint8_t> bytes = synth::WaveFileFor(recipe, samples);
        const std::filesystem::path path = out / recipe.file;
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The stream is checked after the write, so a file that would not open or a write that
        // failed stops the run with 1 at that file.
        if (!file) {
            std::fprintf(stderr, "lily_synth: could not write %s\n", path.c_str());
            return 1;
        }
        roles.push_back(recipe.finish.role);
        // The levels come from the same 8-bit samples that were written, not from the file read
        // back.
        levels.push_back(synth::MeasurePcm8(samples));
        // Integer milliseconds, rounded down: 5512 samples at 11025 Hz give 499 ms.
        PrintRow(recipe, samples.size() * 1000 / synth::kOutputRate, levels.back());
    }
    PrintSummary(roles, levels);
    return 0;
}

int Measure(const std::filesystem::path& folder)
{
    std::vector<synth::Role> roles;
    std::vector<synth::Levels> levels;
    int missing = 0;
    PrintHeading();
    for (const synth::Recipe& recipe : synth::AllRecipes()) {
        synth::Signal samples;
        double rate = 0;
        // A missing or unreadable file is reported and counted, the other sounds are still
        // measured, and any miss makes the exit code 1.
        if (!synth::ReadPcmWave(folder / recipe.file, samples, rate)) {
            std::fprintf(stderr, "lily_synth: %s is missing or not a mono PCM WAVE file\n",
                         (folder / recipe.file).c_str());
            ++missing;
            continue;
        }
        roles.push_back(recipe.finish.role);
        levels.push_back(synth::Measure(samples, rate));
        PrintRow(recipe, samples.size() * 1000 / static_cast<size_t>(rate), levels.back());
    }
    PrintSummary(roles, levels);
    return missing ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // --levels is recognised only with exactly one folder after it; any other first argument
    // starting with '-' gets the usage text and exit code 2.
    if (argc == 3 && std::strcmp(argv[1], "--levels") == 0)
        return Measure(argv[2]);
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: lily_synth <output folder> [<speech folder>]\n"
                             "       lily_synth --levels <folder>\n");
        return 2;
    }
    return Synthesise(argv[1], argc == 3 ? argv[2] : "");
}
