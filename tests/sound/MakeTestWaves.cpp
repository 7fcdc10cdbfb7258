// Writes the waves the sound tests read: each fixture of WaveBytes.h and
// "Broken.wav" (cut off in the middle of its samples) as a file of its own,
// and all of them, with 101 copies of the click named "Table0.wav" to
// "Table100.wav", packed into "Sounds.pack" by the packer's own writer.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "PackerFormats.h"
#include "WaveBytes.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    try {
        std::vector<PackItem> items;
        for (const WaveFixture& fixture : kWaveFixtures) items.push_back({fixture.name, MakeWave(fixture.layout)});
        std::vector<uint8_t> broken = MakeWave(WaveLayout{1000, 9});
        broken.resize(broken.size() - 400);
        items.push_back({"Broken.wav", broken});
        for (const PackItem& item : items) WriteWholeFile(folder + "/" + item.name, item.bytes);

        const std::vector<uint8_t> click = items.front().bytes;
        for (int i = 0; i <= 100; ++i) items.push_back({"Table" + std::to_string(i) + ".wav", click});
        WriteWholeFile(folder + "/Sounds.pack", EncodePackedFile(items));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
