/*
 * Makes and processes mono float signals at kRate samples per second. A Curve is read at i / kRate
 * for sample i, so pitch, gain and filter corners can change from one sample to the next. Tone,
 * Noise and Silence return new signals; Shape, Gain, the filters and Drive change a signal in
 * place; Mix, Fit and Resample combine, trim and retime signals. Noise takes its numbers from a
 * xorshift Random seeded by the caller, so its output depends only on its arguments.
 */
#include "tools/synth/Dsp.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace synth {

// The constant is wrapped in a lambda that ignores t, so constants and functions of time are
// called the same way.
Curve::Curve(double value) : at_([value](double) { return value; }) {}

size_t Samples(double seconds)
{
    // Rounds to the nearest sample, so 0.1 s gives 4410 samples; zero or negative durations give
    // 0.
    return seconds <= 0 ? 0 : static_cast<size_t>(std::lround(seconds * kRate));
}

double Seconds(const Signal& s)
{
    return static_cast<double>(s.size()) / kRate;
}

Signal Silence(double seconds)
{
    return Signal(Samples(seconds), 0.0f);
}

Curve Slide(double from, double to, double seconds)
{
    return Curve([=](double t) {
        // x is the progress, clamped to 0..1, and the value is from * (to / from)^x: 100 to 400
        // over 1 s gives 200 at 0.5 s. `from` must not be zero.
        double x = std::clamp(t / seconds, 0.0, 1.0);
        return from * std::pow(to / from, x);
    });
}

Curve Ramp(double from, double to, double seconds)
{
    return Curve([=](double t) {
        double x = std::clamp(t / seconds, 0.0, 1.0);
        return from + (to - from) * x;
    });
}

Curve Wobble(Curve base, double rate, Curve depth)
{
    return Curve([=](double t) { return base(t) * (1.0 + depth(t) * std::sin(2 * kPi * rate * t)); });
}

Curve Path(std::vector<std::pair<double, double>> points)
{
    // The points must not be empty and must be in time order. Between two points the value is
    // interpolated, and two points at the same time jump to the later value: (0, 0) and (1, 10)
    // give 2.5 at t 0.25.
    return Curve([points = std::move(points)](double t) {
        if (t <= points.front().first)
            return points.front().second;
        for (size_t i = 1; i < points.size(); ++i) {
            const auto& [t1, v1] = points[i];
            if (t <= t1) {
                const auto& [t0, v0] = points[i - 1];
                return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
            }
        }
        return points.back().second;
    });
}

namespace {

// Polynomial correction for a unit step at phase 0, which takes most of the
// aliasing out of the square's and the saw's jumps.
double Blep(double phase, double dt)
{
    // Within dt after the jump the correction runs from -1 at phase 0 to 0 at phase dt, and within
    // dt before it from 0 up to +1 as the phase nears 1, so the step is smoothed over two samples.
    if (phase < dt) {
        double x = phase / dt;
        return x + x - x * x - 1.0;
    }
    if (phase > 1.0 - dt) {
        double x = (phase - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

double Wrap(double phase)
{
    // Keeps the fractional part in [0, 1), negatives included: -0.25 becomes 0.75.
    return phase - std::floor(phase);
}

}  // namespace

Signal Tone(Wave wave, double seconds, const Curve& hz, double duty)
{
    Signal s(Samples(seconds));
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        // dt is cycles per sample. The cap of 0.45 keeps the tone below half the rate and keeps
        // the two Blep windows (phase < dt, phase > 1 - dt) apart; a negative frequency gives 0
        // and holds the phase.
        double dt = std::clamp(hz(i / kRate) / kRate, 0.0, 0.45);
        double v = 0.0;
        switch (wave) {
        case Wave::Sine:
            v = std::sin(2 * kPi * phase);
            break;
        case Wave::Saw:
            // The phase is shifted by half a cycle, so the saw starts at 0 rising and jumps at
            // phase 0.5, where the shifted phase wraps and the Blep is applied.
            v = 2.0 * Wrap(phase + 0.5) - 1.0 - Blep(Wrap(phase + 0.5), dt);
            break;
        case Wave::Square:
            // The rising edge at phase 0 is corrected with +Blep, and the falling edge at `duty`
            // with -Blep of a phase shifted so that duty maps to 0: with duty 0.25, phase 0.25
            // gives Wrap(1.0) = 0.
            v = (phase < duty ? 1.0 : -1.0) + Blep(phase, dt) - Blep(Wrap(phase + 1.0 - duty), dt);
            break;
        case Wave::Triangle:
            // Phase 0 gives 1 - 4 * 0.25 = 0, phase 0.25 gives 1 and phase 0.75 gives -1, so it
            // starts at 0 like the sine.
            v = 1.0 - 4.0 * std::fabs(Wrap(phase + 0.25) - 0.5);
            break;
        }
        s[i] = static_cast<float>(v);
        // The phase advances after the sample is written, so the first sample is always at phase
        // 0.
        phase = Wrap(phase + dt);
    }
    return s;
}

// A xorshift state of 0 stays 0 for ever, so a zero seed is replaced with a non-zero constant.
Random::Random(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}

uint32_t Random::Next()
{
    // xorshift32: tiny, fast and the same on every machine.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

double Random::Uniform(double lo, double hi)
{
    // Next() divided by 2^32 lies in [0, 1), so the result lies in [lo, hi).
    return lo + (hi - lo) * (Next() / 4294967296.0);
}

Signal Noise(double seconds, uint32_t seed)
{
    Random random(seed);
    Signal s(Samples(seconds));
    for (float& x : s)
        x = static_cast<float>(random.Uniform(-1.0, 1.0));
    return s;
}

void Shape(Signal& s, const Curve& gain)
{
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(s[i] * gain(i / kRate));
}

void Gain(Signal& s, double factor)
{
    for (float& x : s)
        x = static_cast<float>(x * factor);
}

Curve Adsr(double attack, double decay, double sustain, double release, double total)
{
    // With attack 0.01, decay 0.1, sustain 0.5, release 0.2 and total 1: t 0.06 gives 1 - 0.5 *
    // 0.05 / 0.1 = 0.75, and t 0.9 gives 0.5 * 0.1 / 0.2 = 0.25. The release scales whatever level
    // the earlier stages give.
    return Curve([=](double t) {
        double level;
        if (t < attack)
            level = t / attack;
        else if (t < attack + decay)
            level = 1.0 - (1.0 - sustain) * (t - attack) / decay;
        else
            level = sustain;
        if (t > total - release)
            level *= std::max(0.0, (total - t) / release);
        return level;
    });
}

Curve Hit(double attack, double halfLife)
{
    // With attack 0.005 and halfLife 0.1, t 0.205 gives 2^-2 = 0.25.
    return Curve([=](double t) {
        if (t < attack)
            return t / attack;
        return std::exp2(-(t - attack) / halfLife);
    });
}

namespace {

double OnePoleCoefficient(double hz)
{
    // The share of the gap the one-pole output closes each sample, 1 - e^(-2 pi f / rate), with f
    // clamped to 1 Hz .. 0.45 of the rate.
    return 1.0 - std::exp(-2 * kPi * std::clamp(hz, 1.0, kRate * 0.45) / kRate);
}

// Two-pole filter with coefficients after R. Bristow-Johnson's cookbook,
// recomputed per sample so that the corner can sweep.
template <typename Coefficients>
void Biquad(Signal& s, const Curve& hz, double q, Coefficients coefficients)
{
    // The filter memory starts at zero on every call, so each call filters as if silence came
    // before the signal.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double w0 = 2 * kPi * std::clamp(hz(i / kRate), 10.0, kRate * 0.45) / kRate;
        double alpha = std::sin(w0) / (2 * q);
        double c = std::cos(w0);
        double b0, b1, b2;
        coefficients(alpha, c, b0, b1, b2);
        // The a terms are shared by both filter shapes, and dividing by a0 normalises the lambda's
        // b terms and these together.
        double a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        double x = s[i];
        double y = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        s[i] = static_cast<float>(y);
    }
}

}  // namespace

void LowPass(Signal& s, const Curve& hz)
{
    double y = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Each sample moves the output a coefficient-sized share of the way towards the input.
        y += OnePoleCoefficient(hz(i / kRate)) * (s[i] - y);
        s[i] = static_cast<float>(y);
    }
}

void HighPass(Signal& s, const Curve& hz)
{
    double low = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        low += OnePoleCoefficient(hz(i / kRate)) * (s[i] - low);
        // The output is the input minus its own one-pole low pass at the same corner.
        s[i] = static_cast<float>(s[i] - low);
    }
}

void BandPass(Signal& s, const Curve& hz, double q)
{
    // Unity gain at the centre, whatever the width.
    Biquad(s, hz, q, [](double alpha, double, double& b0, double& b1, double& b2) {
        b0 = alpha;
        b1 = 0;
        b2 = -alpha;
    });
}

void ResonantLowPass(Signal& s, const Curve& hz, double q)
{
    // b0 = b2 = (1 - cos w0) / 2 and b1 = 1 - cos w0, so the b terms sum to 2(1 - c), as the a
    // terms do, which gives a gain of 1 at 0 Hz.
    Biquad(s, hz, q, [](double, double c, double& b0, double& b1, double& b2) {
        b1 = 1 - c;
        b0 = b2 = b1 / 2;
    });
}

void Drive(Signal& s, double amount)
{
    // Dividing by the peak makes the bending independent of the input level, and dividing by
    // tanh(amount) brings the peak back to ±1. A silent signal is left unchanged, and `amount`
    // must not be 0.
    double peak = Peak(s);
    if (peak <= 0.0)
        return;
    for (float& x : s)
        x = static_cast<float>(std::tanh(amount * x / peak) / std::tanh(amount));
}

void Mix(Signal& into, const Signal& part, double atSeconds, double gain)
{
    // A 1 s `into` (44100 samples) and a 0.5 s part at 0.8 s: start 35280, needed 57330, so `into`
    // grows with zeros first.
    size_t start = Samples(atSeconds);
    if (into.size() < start + part.size())
        into.resize(start + part.size(), 0.0f);
    for (size_t i = 0; i < part.size(); ++i)
        into[start + i] = static_cast<float>(into[start + i] + part[i] * gain);
}

void Fit(Signal& s, double seconds)
{
    s.resize(Samples(seconds), 0.0f);
}

Signal Resample(const Signal& from, double fromRate, double speed)
{
    if (from.empty())
        return {};
    // step is input samples per output sample: 11025 Hz at speed 1 gives 0.25. n keeps the last
    // read position within `from`: 5 samples at step 0.25 give n = 17, the last at position 4.0.
    double step = fromRate * speed / kRate;
    size_t n = static_cast<size_t>((from.size() - 1) / step) + 1;
    Signal s(n);
    for (size_t i = 0; i < n; ++i) {
        double pos = i * step;
        size_t k = static_cast<size_t>(pos);
        double frac = pos - k;
        double next = k + 1 < from.size() ? from[k + 1] : from[k];
        s[i] = static_cast<float>(from[k] + (next - from[k]) * frac);
    }
    return s;
}

double Peak(const Signal& s)
{
    // The largest absolute sample, and 0 for an empty signal, which Drive relies on to leave
    // silence alone.
    double peak = 0.0;
    for (float x : s)
        peak = std::max(peak, static_cast<double>(std::fabs(x)));
    return peak;
}

}  // namespace synth
