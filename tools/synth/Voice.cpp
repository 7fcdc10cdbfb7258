/*
 * Builds a voice in one of two ways: synthesised, where a soft buzz plus shaped breath noise
 * passes through three band-passes whose centres follow a vowel path, or from a recorded clip,
 * trimmed of near-silent ends, resampled and faded. An empty result from SpeechClip means the clip
 * could not be read, which Voices::Speak takes as its cue to use the formant voice.
 */
#include "tools/synth/Voice.h"

#include <cmath>

#include "tools/synth/WaveFile.h"

namespace synth {

namespace {

// Takes one formant (f1, f2 or f3) from each vowel on the path, keeping its time, so that filter's
// centre glides between vowels.
Curve Formant(const std::vector<std::pair<double, Vowel>>& path, double Vowel::*which)
{
    std::vector<std::pair<double, double>> points;
    for (const auto& [t, v] : path)
        points.emplace_back(t, v.*which);
    return Path(points);
}

constexpr double kSilence = 0.02;  // of the clip's peak

}  // namespace

Signal FormantVoice(const VoicePart& part)
{
    Signal source = Tone(Wave::Saw, part.seconds, part.pitch);
    LowPass(source, 900);  // a softer buzz, closer to a throat than a saw
    Shape(source, part.voicing);
    Signal air = Noise(part.seconds, part.seed);
    Shape(air, part.breath);
    Mix(source, air, 0);

    Signal out = Silence(part.seconds);
    const struct {
        double Vowel::*which;
        double q;
        double gain;
    } formants[] = {{&Vowel::f1, 5, 1.0}, {&Vowel::f2, 8, 0.7}, {&Vowel::f3, 12, 0.35}};
    for (const auto& f : formants) {
        Signal band = source;
        BandPass(band, Formant(part.path, f.which), f.q);
        Mix(out, band, 0, f.gain);
    }
    return out;
}

Signal SpeechClip(const std::string& path, double speed)
{
    Signal speech;
    double rate = 0;
    if (!ReadPcmWave(path, speech, rate))
        return {};
    double peak = Peak(speech);
    size_t first = 0, last = speech.size();
    // With a zero peak the threshold is zero, so nothing is trimmed.
    while (first < last && std::fabs(speech[first]) < peak * kSilence)
        ++first;
    while (last > first && std::fabs(speech[last - 1]) < peak * kSilence)
        --last;
    Signal clip(speech.begin() + static_cast<long>(first), speech.begin() + static_cast<long>(last));
    Signal out = Resample(clip, rate, speed);
    HighPass(out, 120);  // no rumble below the voice
    Shape(out, Adsr(0.004, 0, 1, 0.03, Seconds(out)));
    return out;
}

}  // namespace synth
