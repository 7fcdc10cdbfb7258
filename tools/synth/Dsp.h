#pragma once
// The building blocks of the sound recipes: oscillators, noise, envelopes,
// filters and mixing. Everything renders at four times the game's rate so
// that sharp waves and fast sweeps stay clean once filtered down to 11025
// samples per second (see Pcm8.h).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace synth {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

using Signal = std::vector<float>;

// A value that may change while a part sounds: a constant, or a function of
// the seconds since the part began.
class Curve {
public:
    Curve(double value);
    template <typename F>
        requires std::is_invocable_r_v<double, F, double>
    Curve(F at) : at_(std::move(at))
    {
    }
    double operator()(double t) const { return at_(t); }

private:
    std::function<double(double)> at_;
};

size_t Samples(double seconds);
double Seconds(const Signal& s);
Signal Silence(double seconds);

// Exponential glide from `from` to `to` over `seconds`, then holding `to`.
// Pitches glide this way so that equal times give equal musical steps.
Curve Slide(double from, double to, double seconds);
// Straight-line glide, then holding.
Curve Ramp(double from, double to, double seconds);
// base(t) * (1 + depth(t) * sin(2 pi rate t)): vibrato, tremolo, wobble.
Curve Wobble(Curve base, double rate, Curve depth);
// Piecewise-linear path through (time, value) points, held at both ends.
Curve Path(std::vector<std::pair<double, double>> points);

enum class Wave { Sine, Square, Saw, Triangle };

// An oscillator that starts at phase 0 and follows `hz`; square and saw are
// band-limited at their edges. `duty` is the square's high fraction.
Signal Tone(Wave wave, double seconds, const Curve& hz, double duty = 0.5);

// Deterministic pseudo-random numbers: a recipe names its seed, so every
// build writes the same bytes.
class Random {
public:
    explicit Random(uint32_t seed);
    double Uniform(double lo, double hi);
    uint32_t Next();

private:
    uint32_t state_;
};

// White noise in -1..1.
Signal Noise(double seconds, uint32_t seed);

// Multiplies the signal by gain(t).
void Shape(Signal& s, const Curve& gain);
void Gain(Signal& s, double factor);
// Linear attack, linear decay to the sustain level, linear release that ends
// exactly at `total` seconds.
Curve Adsr(double attack, double decay, double sustain, double release, double total);
// Quick linear rise, then an exponential fall that halves every `halfLife`.
Curve Hit(double attack, double halfLife);

// One-pole filters (6 dB per octave).
void LowPass(Signal& s, const Curve& hz);
void HighPass(Signal& s, const Curve& hz);
// Resonant two-pole filters; `q` sets how narrow and ringing they are.
void BandPass(Signal& s, const Curve& hz, double q);
void ResonantLowPass(Signal& s, const Curve& hz, double q);

// Soft saturation: scales the signal to full scale, then bends it through
// tanh(amount * x); louder and buzzier for the same peak.
void Drive(Signal& s, double amount);

// Adds part * gain into `into` starting at `atSeconds`, growing `into` when
// the part runs past its end.
void Mix(Signal& into, const Signal& part, double atSeconds, double gain = 1.0);
// Cuts or pads with silence to exactly `seconds`.
void Fit(Signal& s, double seconds);

// Reads `from` (sampled at `fromRate`) at `speed` times its pace, producing a
// signal at kRate: speed 1.25 raises the pitch by a major third and shortens
// it to 80 %.
Signal Resample(const Signal& from, double fromRate, double speed);

double Peak(const Signal& s);

}  // namespace synth
