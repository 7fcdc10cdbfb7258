// Feeds arbitrary bytes to the wave reader as the contents of a wave entry.
// Whatever it reads must lie inside the input, and whatever it keeps must be
// as long as it says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sound/Sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No packed file and no "Wave" resource of that name: an empty sound.
    TSound sound("Fuzz.wav");
    TResourceStream stream(data, size);
    if (ReadWave(stream, sound) == WaveStatus::Loaded) {
        if (sound.DataSize > size) std::abort();
        unsigned sum = 0;
        for (uint32_t i = 0; i < sound.DataSize; ++i) sum += sound.Data[i];
        volatile unsigned keep = sum + WaveDurationMs(sound.DataSize, sound.Format);
        (void)keep;
    } else if (sound.Data || sound.DataSize) {
        std::abort();
    }
    return 0;
}
