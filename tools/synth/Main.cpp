// lily_synth <output folder> [<speech folder>]
// Writes the game's 27 sounds as 8-bit 11025 Hz WAVE files and prints each
// one's length and peak level.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/synth/Recipes.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: lily_synth <output folder> [<speech folder>]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code error;
    std::filesystem::create_directories(out, error);
    const synth::Voices voices(argc == 3 ? argv[2] : "");

    for (const synth::Recipe& recipe : synth::AllRecipes()) {
        const synth::Pcm8 samples = synth::RenderSamples(recipe, voices);
        const std::vector<uint8_t> bytes = synth::WaveFileFor(recipe, samples);
        const std::filesystem::path path = out / recipe.file;
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "lily_synth: could not write %s\n", path.c_str());
            return 1;
        }
        int peak = 0;
        for (uint8_t v : samples)
            peak = std::max(peak, std::abs(v - 128));
        std::printf("%-16s %6zu bytes %5zu ms  peak %4.1f dBFS\n", recipe.file, samples.size(),
                    samples.size() * 1000 / synth::kOutputRate, 20 * std::log10(std::max(peak, 1) / 127.0));
    }
    return 0;
}
