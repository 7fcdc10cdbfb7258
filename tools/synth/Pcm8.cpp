#include "tools/synth/Pcm8.h"

#include <algorithm>
#include <cmath>

#include "tools/synth/Loudness.h"

namespace synth {

namespace {

// Windowed-sinc low pass: flat to about 3.6 kHz, at least 60 dB down above
// 5.5 kHz, where anything left would fold back into the audible band.
constexpr int kTaps = 127;
constexpr double kCutoffHz = 4600.0;

std::vector<double> LowPassKernel()
{
    std::vector<double> h(kTaps);
    const int mid = kTaps / 2;
    const double fc = kCutoffHz / kRate;
    double sum = 0.0;
    for (int i = 0; i < kTaps; ++i) {
        int k = i - mid;
        double sinc = k == 0 ? 2 * fc : std::sin(2 * kPi * fc * k) / (kPi * k);
        double window = 0.42 - 0.5 * std::cos(2 * kPi * i / (kTaps - 1)) + 0.08 * std::cos(4 * kPi * i / (kTaps - 1));
        h[i] = sinc * window;
        sum += h[i];
    }
    for (double& v : h)
        v /= sum;
    return h;
}

constexpr double kFadeInSeconds = 0.0005;
constexpr double kFadeOutSeconds = 0.003;
constexpr double kTailKeepSeconds = 0.005;
constexpr double kTailThreshold = 0.016;  // about -36 dB below the peak
// Full scale in 8-bit steps from the midpoint, as players and sox read it:
// a peak of 114 steps is -1.01 dBFS, one of 115 would be -0.92.
constexpr double kFullScaleSteps = 128.0;

}  // namespace

double TargetLufs(Role role)
{
    switch (role) {
    case Role::Play: return kPlayLufs;
    case Role::Interface: return kInterfaceLufs;
    case Role::Idle: return kIdleLufs;
    }
    return kIdleLufs;
}

Signal Decimate(const Signal& s)
{
    static const std::vector<double> kernel = LowPassKernel();
    const long mid = kTaps / 2;
    Signal out(s.size() / kOversampling);
    for (size_t j = 0; j < out.size(); ++j) {
        long centre = static_cast<long>(j) * kOversampling;
        double acc = 0.0;
        for (long k = 0; k < kTaps; ++k) {
            long i = centre + k - mid;
            if (i >= 0 && i < static_cast<long>(s.size()))
                acc += kernel[k] * s[i];
        }
        out[j] = static_cast<float>(acc);
    }
    return out;
}

Pcm8 ToPcm8(const Signal& rendered, const Finish& finish)
{
    Signal s = Decimate(rendered);
    double peak = Peak(s);
    if (peak <= 0.0)
        return Pcm8(s.size() + s.size() % 2, 128);

    if (finish.trimTail) {
        size_t last = s.size();
        while (last > 0 && std::fabs(s[last - 1]) < peak * kTailThreshold)
            --last;
        s.resize(std::min(s.size(), last + static_cast<size_t>(kTailKeepSeconds * kOutputRate)));
    }
    if (s.size() % 2)
        s.push_back(0.0f);

    const size_t fadeIn = std::min(s.size(), static_cast<size_t>(kFadeInSeconds * kOutputRate) + 1);
    const size_t fadeOut = std::min(s.size(), static_cast<size_t>(kFadeOutSeconds * kOutputRate) + 1);
    for (size_t i = 0; i < fadeIn; ++i)
        s[i] = static_cast<float>(s[i] * (static_cast<double>(i) / fadeIn));
    for (size_t i = 0; i < fadeOut; ++i)
        s[s.size() - 1 - i] = static_cast<float>(s[s.size() - 1 - i] * (static_cast<double>(i) / fadeOut));

    // Loudness is measured on the signal brought to full scale, so that even
    // a faint recipe has blocks above the measure's absolute gate.
    const double fullScale = 1.0 / std::max(static_cast<double>(Peak(s)), 1e-9);
    Signal unit = s;
    Gain(unit, fullScale);
    const double lufs = Loudness(unit, kOutputRate);
    const double levelDb = lufs > kSilentDb ? std::min(TargetLufs(finish.role) - lufs, kCeilingDb) : kCeilingDb;
    const double scale = kFullScaleSteps * std::pow(10.0, levelDb / 20.0) * fullScale;
    Pcm8 out(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = static_cast<uint8_t>(std::clamp(128L + std::lround(s[i] * scale), 1L, 254L));
    return out;
}

}  // namespace synth
