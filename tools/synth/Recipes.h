#pragma once
// The game's 27 sounds, one recipe each.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/synth/Dsp.h"
#include "tools/synth/Pcm8.h"
#include "tools/synth/Voice.h"

namespace synth {

// Where the build left the speech clips (one "<name>.wav" per spoken sound).
class Voices {
public:
    explicit Voices(std::string folder) : folder_(std::move(folder)) {}
    // The clip `name` played `speed` times faster; when the build made no
    // clip (no speech synthesiser), the formant voice `fallback` instead.
    Signal Speak(const char* name, double speed, const VoicePart& fallback) const;

private:
    std::string folder_;
};

struct Recipe {
    const char* file;                   // the packed entry's name, e.g. "Click.wav"
    Signal (*render)(const Voices& v);  // at kRate
    Finish finish;
    bool extraChunk = false;  // carries a "fact" chunk between "fmt " and "data"
};

// All 27, in the order the game registers them.
const std::vector<Recipe>& AllRecipes();

// The finished samples of one recipe, and the complete file around them.
// The same inputs always give the same bytes.
Pcm8 RenderSamples(const Recipe& recipe, const Voices& voices);
std::vector<uint8_t> WaveFileFor(const Recipe& recipe, const Pcm8& samples);
std::vector<uint8_t> RenderWaveFile(const Recipe& recipe, const Voices& voices);

}  // namespace synth
