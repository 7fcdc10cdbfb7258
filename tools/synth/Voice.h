#pragma once
// Voices: a small formant synthesiser for grunts, moans and cries, and the
// clean-up of speech made at build time by a speech synthesiser.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/synth/Dsp.h"

namespace synth {

// The three lowest resonances of the vocal tract that make a vowel.
struct Vowel {
    double f1, f2, f3;
};

namespace vowel {
constexpr Vowel kAh{750, 1200, 2600};   // "father"
constexpr Vowel kUh{640, 1190, 2390};   // "but"
constexpr Vowel kEh{550, 1800, 2500};   // "bed"
constexpr Vowel kEe{300, 2300, 3000};   // "see"
constexpr Vowel kOh{480, 850, 2500};    // "go"
constexpr Vowel kOo{320, 800, 2300};    // "food"
constexpr Vowel kHum{250, 900, 2200};   // lips closed, "mmm"
}  // namespace vowel

struct VoicePart {
    double seconds;
    Curve pitch;                                 // Hz
    std::vector<std::pair<double, Vowel>> path;  // vowels at times, glided between
    Curve voicing = 1.0;                         // level of the voiced buzz
    Curve breath = 0.03;                         // level of breath noise
    uint32_t seed = 1;
};

// A voiced sound: a buzz at `pitch` plus breath noise, shaped by the vowel
// resonances along `path`.
Signal FormantVoice(const VoicePart& part);

// Reads speech written by the build's speech synthesiser, cuts its leading
// and trailing silence and plays it `speed` times faster (and higher).
// Returns an empty signal when the file is not there.
Signal SpeechClip(const std::string& path, double speed);

}  // namespace synth
