// Writes the wave fixtures the sound tests embed: the table of WaveBytes.h
// and "Broken.wav", a wave cut off in the middle of its samples.
#include <cstdio>
#include <string>
#include <vector>

#include "WaveBytes.h"

static bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (const WaveFixture& fixture : kWaveFixtures) {
        if (!WriteFile(folder + "/" + fixture.name, MakeWave(fixture.layout))) return 1;
    }
    std::vector<uint8_t> broken = MakeWave(WaveLayout{1000, 9});
    broken.resize(broken.size() - 400);
    return WriteFile(folder + "/Broken.wav", broken) ? 0 : 1;
}
