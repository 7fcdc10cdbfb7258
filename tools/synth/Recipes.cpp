#include "tools/synth/Recipes.h"

#include <algorithm>
#include <cmath>

#include "tools/synth/Voice.h"
#include "tools/synth/WaveFile.h"

namespace synth {

Signal Voices::Speak(const char* name, double speed, const VoicePart& fallback) const
{
    Signal s = SpeechClip(folder_ + "/" + name + ".wav", speed);
    return s.empty() ? FormantVoice(fallback) : s;
}

namespace {

// ---- Small instruments shared by several recipes ---------------------------

double Midi(int note)
{
    return 440.0 * std::exp2((note - 69) / 12.0);
}

Signal Note(Wave wave, double seconds, const Curve& hz, const Curve& envelope, double duty = 0.5)
{
    Signal s = Tone(wave, seconds, hz, duty);
    Shape(s, envelope);
    return s;
}

// Noise through a band-pass around `centre`, shaped by `envelope`.
Signal Hiss(double seconds, uint32_t seed, const Curve& centre, double q, const Curve& envelope)
{
    Signal s = Noise(seconds, seed);
    BandPass(s, centre, q);
    Shape(s, envelope);
    return s;
}

// Noise above `aboveHz`: ticks, clanks, hi-hats.
Signal Crack(double seconds, uint32_t seed, double aboveHz, const Curve& envelope)
{
    Signal s = Noise(seconds, seed);
    HighPass(s, aboveHz);
    Shape(s, envelope);
    return s;
}

// Noise below `belowHz` (which may sweep): slaps, flaps, puffs, crashes.
Signal Rustle(double seconds, uint32_t seed, const Curve& belowHz, const Curve& envelope)
{
    Signal s = Noise(seconds, seed);
    LowPass(s, belowHz);
    Shape(s, envelope);
    return s;
}

// A falling sine: the body of every thud, kick and plop.
Signal Thump(double fromHz, double toHz, double halfLife)
{
    double seconds = halfLife * 8;
    return Note(Wave::Sine, seconds, Slide(fromHz, toHz, halfLife * 2), Hit(0.001, halfLife));
}

// A hard object striking wood: a short ring at `hz` on a sharp tick.
Signal Knock(double hz, double halfLife, uint32_t seed)
{
    Signal s = Hiss(halfLife * 8, seed, hz, 8, Hit(0.0005, halfLife));
    Gain(s, 3.0);  // a narrow band keeps little of the noise's energy
    Mix(s, Crack(0.004, seed + 1, 2500, Hit(0.0002, 0.0008)), 0, 0.6);
    return s;
}

// A small sine that rises as it dies away: a bubble, a drop of water.
Signal Bubble(double hz, double life)
{
    return Note(Wave::Sine, life, Slide(hz, hz * 2.0, life), Hit(0.002, life / 4));
}

// A twanging spring: a pulse wave whose pitch wobbles fast and settles as
// it rises, through a filter that closes as the spring loses energy.
Signal Spring(double seconds, double fromHz, double toHz, double wobbleHz)
{
    Curve pitch = Wobble(Slide(fromHz, toHz, seconds), wobbleHz, Slide(0.35, 0.03, seconds));
    Signal s = Tone(Wave::Square, seconds, pitch, 0.3);
    Mix(s, Tone(Wave::Triangle, seconds, pitch), 0, 0.8);
    ResonantLowPass(s, Slide(3200, 700, seconds), 2.0);
    Shape(s, Hit(0.003, seconds / 4));
    return s;
}

// A bright brass note that scoops up into pitch and opens as it sounds.
Signal Brass(double hz, double seconds, double vibrato)
{
    Curve pitch = Wobble(Slide(hz * 0.96, hz, 0.03), 5.5, Ramp(0, vibrato, seconds));
    Signal s = Tone(Wave::Saw, seconds, pitch);
    Mix(s, Tone(Wave::Square, seconds, pitch, 0.3), 0, 0.5);
    ResonantLowPass(s, Path({{0, 700}, {0.04, 3600}, {seconds, 2400}}), 1.3);
    Shape(s, Adsr(0.008, 0.06, 0.75, std::min(0.08, seconds / 3), seconds));
    return s;
}

// A bird's harsh cry: a buzzy saw through two vocal resonances, roughened
// by a fast flutter.
Signal Squawk(double seconds, const Curve& pitch, double flutterHz)
{
    Signal s = Tone(Wave::Saw, seconds, pitch);
    Shape(s, Wobble(1.0, flutterHz, 0.5));
    Signal low = s, high = s;
    BandPass(low, 1300, 3);
    BandPass(high, 2600, 4);
    Signal out = low;
    Mix(out, high, 0, 0.7);
    Shape(out, Adsr(0.008, 0.05, 0.8, seconds / 3, seconds));
    return out;
}

// ---- The game's sounds ------------------------------------------------------

// Pointing at a button: a soft, short wooden tick.
Signal Roll6(const Voices&)
{
    Signal s = Note(Wave::Triangle, 0.045, Slide(1900, 1300, 0.045), Hit(0.001, 0.008));
    Mix(s, Crack(0.006, 6, 2500, Hit(0.0003, 0.0012)), 0, 0.5);
    return s;
}

// Clicking a button: a crisp switch, press and release, exactly 408 samples.
Signal Click(const Voices&)
{
    Signal s = Silence(0.037);
    Mix(s, Hiss(0.012, 2, 3200, 1.2, Hit(0.0003, 0.0015)), 0);
    Mix(s, Note(Wave::Sine, 0.03, Slide(1500, 900, 0.03), Hit(0.0005, 0.004)), 0, 0.6);
    Mix(s, Hiss(0.012, 3, 4200, 1.5, Hit(0.0003, 0.001)), 0.018, 0.5);
    Fit(s, 0.037);
    return s;
}

// The catapult lets go: a dull release and a long spring twang.
Signal Boingy(const Voices&)
{
    Signal s = Spring(0.6, 190, 380, 14);
    Mix(s, Thump(220, 100, 0.02), 0, 0.6);
    Mix(s, Knock(420, 0.01, 31), 0, 0.4);
    return s;
}

// A frog settles on the catapult: "rib-bit", two rasping croaks.
Signal FrogCroak(const Voices&)
{
    Signal s;
    const struct {
        double at, seconds, from, to;
    } croaks[] = {{0.0, 0.13, 95, 115}, {0.18, 0.17, 120, 85}};
    for (const auto& c : croaks) {
        Signal buzz = Tone(Wave::Saw, c.seconds, Slide(c.from, c.to, c.seconds));
        Shape(buzz, Wobble(1.0, 38, 0.6));  // the pulsing rasp of a croak
        Signal low = buzz, high = buzz;
        BandPass(low, 600, 3);
        BandPass(high, 1500, 5);
        Mix(low, high, 0, 0.6);
        Shape(low, Adsr(0.01, 0.03, 0.8, 0.05, c.seconds));
        Mix(s, low, c.at);
    }
    return s;
}

// The frog hits the wall and slides down: a short, pained "uh!".
Signal FrogUh(const Voices&)
{
    const double len = 0.26;
    return FormantVoice({.seconds = len,
                         .pitch = Wobble(Slide(210, 135, len), 35, 0.04),
                         .path = {{0, vowel::kUh}, {len, vowel::kOh}},
                         .voicing = Adsr(0.008, 0.05, 0.8, 0.09, len),
                         .breath = Hit(0.005, 0.03),
                         .seed = 5});
}

// The frog meets a spike: a wet splat.
Signal NewSplat(const Voices&)
{
    Signal s = Rustle(0.3, 8, Slide(3500, 250, 0.2), Hit(0.001, 0.04));
    Mix(s, Hiss(0.3, 9, Slide(1300, 350, 0.2), 4, Hit(0.01, 0.05)), 0.015, 1.2);
    Mix(s, Thump(240, 95, 0.025), 0, 0.6);
    Mix(s, Bubble(700, 0.04), 0.22, 0.25);
    Mix(s, Bubble(950, 0.035), 0.3, 0.2);
    return s;
}

// The frog falls in the pond: a plop, a burst of spray, drops falling back.
Signal Splash(const Voices&)
{
    Signal s = Thump(480, 110, 0.03);
    Mix(s, Rustle(0.65, 7, Slide(6000, 700, 0.5), Hit(0.004, 0.09)), 0.005, 1.2);
    Mix(s, Hiss(0.55, 17, 2400, 1.0, Adsr(0.05, 0.1, 0.5, 0.25, 0.55)), 0.03, 0.5);
    Random random(71);
    for (int i = 0; i < 9; ++i) {
        double at = 0.1 + 0.5 * random.Uniform(0, 1);
        Mix(s, Bubble(random.Uniform(700, 1700), random.Uniform(0.02, 0.04)), at, random.Uniform(0.15, 0.35));
    }
    return s;
}

// The frog lands on the wooden target (and Santa lands anywhere): a thud.
Signal DoorSlam(const Voices&)
{
    Signal s = Thump(170, 85, 0.025);
    Mix(s, Knock(330, 0.025, 21), 0, 1.6);
    Mix(s, Knock(210, 0.035, 24), 0, 1.2);  // the hollow body of the float
    Mix(s, Hiss(0.03, 25, 1200, 1.5, Hit(0.0005, 0.006)), 0, 0.8);
    Mix(s, Rustle(0.02, 22, 2500, Hit(0.0003, 0.006)), 0, 0.6);
    Mix(s, Knock(520, 0.01, 23), 0.085, 0.2);  // the rattle after
    return s;
}

// A fish takes a frog: a low, evil "mmwaaooo".
Signal EvilMoan(const Voices&)
{
    const double len = 1.3;
    Curve pitch = Wobble(Path({{0, 120}, {0.25, 150}, {0.9, 105}, {len, 80}}), 5, 0.035);
    Curve envelope = Adsr(0.06, 0.1, 0.85, 0.35, len);
    VoicePart moan{.seconds = len,
                   .pitch = pitch,
                   .path = {{0, vowel::kHum},
                            {0.12, vowel::kHum},
                            {0.25, vowel::kAh},
                            {0.6, vowel::kOh},
                            {1.0, vowel::kOo},
                            {len, vowel::kOo}},
                   .voicing = envelope,
                   .breath = 0.02,
                   .seed = 9};
    Signal s = FormantVoice(moan);
    // The same mouth an octave down: a growl that makes it menacing rather than sad.
    moan.pitch = [pitch](double t) { return pitch(t) / 2; };
    Mix(s, FormantVoice(moan), 0, 0.6);
    HighPass(s, 150);
    return s;
}

// The alligator bites: two jaw snaps over a low growl.
Signal Alligator(const Voices&)
{
    const double len = 0.75;
    Signal s = Tone(Wave::Saw, len, Slide(95, 75, len));
    Shape(s, Wobble(1.0, 18, 0.6));
    BandPass(s, 420, 1.5);
    Shape(s, Adsr(0.05, 0.1, 0.7, 0.25, len));
    Gain(s, 0.5);
    for (double at : {0.0, 0.36}) {
        Mix(s, Knock(620, 0.012, 41), at, at == 0 ? 1.2 : 1.0);
        Mix(s, Thump(260, 120, 0.02), at, 0.5);
    }
    return s;
}

// The round is lost: a sour, falling game-show buzz.
Signal Buzzer(const Voices&)
{
    const double len = 0.85;
    Curve pitch = Path({{0, 150}, {0.5, 147}, {len, 124}});
    Signal s = Tone(Wave::Saw, len, pitch);
    Mix(s, Tone(Wave::Saw, len, [pitch](double t) { return pitch(t) * 1.06; }), 0, 0.8);
    Mix(s, Tone(Wave::Square, len, pitch, 0.3), 0, 0.5);
    ResonantLowPass(s, 1800, 2);
    HighPass(s, 200);
    Drive(s, 3.0);
    Shape(s, Wobble(1.0, 30, 0.2));
    Shape(s, Adsr(0.004, 0.05, 0.85, 0.08, len));
    return s;
}

// The next round: a short, happy brass fanfare (despite the file's name).
Signal GameOvr(const Voices&)
{
    Signal s;
    const struct {
        double at;
        int note;
        double seconds;
    } notes[] = {{0.0, 67, 0.09},  {0.09, 72, 0.09}, {0.18, 76, 0.09}, {0.27, 79, 0.15},
                 {0.44, 76, 0.09}, {0.53, 79, 0.09}, {0.64, 84, 0.6},  {0.64, 76, 0.6}, {0.64, 79, 0.6}};
    for (const auto& n : notes)
        Mix(s, Brass(Midi(n.note), n.seconds, n.seconds > 0.3 ? 0.012 : 0), n.at, n.note == 84 ? 0.8 : 0.5);
    Mix(s, Thump(160, 100, 0.05), 0.64, 0.4);
    return s;
}

// The wall's spikes slide out or in: a metallic scrape and a clank.
Signal Spikes(const Voices&)
{
    Signal s = Hiss(0.22, 13, Slide(1500, 4000, 0.2), 3, Adsr(0.02, 0.05, 0.6, 0.06, 0.22));
    for (double hz : {1870.0, 2930.0, 4050.0})
        Mix(s, Note(Wave::Sine, 0.25, hz, Hit(0.001, 0.04)), 0.19, 0.3);
    Mix(s, Crack(0.02, 14, 2000, Hit(0.0005, 0.004)), 0.19, 0.8);
    return s;
}

// A bird snatches the frog: wing beats and a triumphant squawk.
Signal BirdGrab(const Voices&)
{
    Signal s;
    for (double at : {0.0, 0.09, 0.18}) {
        Mix(s, Rustle(0.05, 51, 1200, Hit(0.003, 0.012)), at, 1.2);  // a wing beat
    }
    Mix(s, Squawk(0.3, Path({{0, 620}, {0.08, 900}, {0.3, 560}}), 70), 0.04);
    return s;
}

// A bonus frog lands on the bull's-eye: "woo-hoo!".
Signal Woohoo(const Voices& v)
{
    const double len = 0.8;
    return v.Speak("Woohoo", 1.1,
                   {.seconds = len,
                    .pitch = Path({{0, 230}, {0.25, 300}, {0.38, 330}, {0.6, 520}, {len, 470}}),
                    .path = {{0, {300, 600, 2200}}, {0.1, vowel::kOo}, {len, vowel::kOo}},
                    .voicing = Path({{0, 0}, {0.02, 1}, {0.26, 1}, {0.3, 0}, {0.36, 0}, {0.4, 1}, {0.7, 1}, {len, 0}}),
                    .breath = Path({{0, 0.02}, {0.3, 0.02}, {0.31, 0.6}, {0.37, 0.5}, {0.4, 0.05}}),
                    .seed = 15});
}

// A frog treading water: bubbles rising, thinning out.
Signal Bubbles(const Voices&)
{
    Signal s = Silence(0.1);
    Random random(16);
    for (int i = 0; i < 12; ++i) {
        double u = random.Uniform(0, 1);
        double at = 0.6 * u * u;
        Mix(s, Bubble(random.Uniform(450, 1200), random.Uniform(0.03, 0.07)), at, random.Uniform(0.4, 1.0));
    }
    return s;
}

// The Santa figure's cane strikes a bird: a shrill falling cry and a puff of feathers.
Signal BirdDie(const Voices&)
{
    Signal s = Rustle(0.2, 61, 2000, Hit(0.001, 0.03));
    Mix(s, Squawk(0.55, Wobble(Slide(1500, 280, 0.55), 9, 0.06), 55), 0.01, 1.3);
    return s;
}

// The Santa figure bounces off something: a short, higher spring.
Signal ShortBoingy(const Voices&)
{
    return Spring(0.26, 260, 420, 22);
}

// A hint appears (and the Santa figure shows up): "bep-beep".
Signal BepBeep(const Voices&)
{
    Signal s = Note(Wave::Square, 0.07, 990, Adsr(0.003, 0.01, 0.8, 0.01, 0.07));
    Mix(s, Note(Wave::Square, 0.11, 1320, Adsr(0.003, 0.01, 0.8, 0.02, 0.11)), 0.11);
    LowPass(s, 4000);
    return s;
}

// One of the title character's limbs twitches: a tiny rubbery boink.
Signal Twitch2(const Voices&)
{
    Signal s = Note(Wave::Triangle, 0.11, Slide(260, 540, 0.05), Hit(0.002, 0.022));
    Mix(s, Knock(900, 0.004, 81), 0, 0.3);
    return s;
}

// A blink, a flashing light: a bright little blip.
Signal Light(const Voices&)
{
    Signal s = Note(Wave::Sine, 0.075, Slide(1320, 2640, 0.025), Hit(0.001, 0.014));
    Mix(s, Note(Wave::Triangle, 0.075, Slide(2640, 5280, 0.025), Hit(0.001, 0.008)), 0, 0.2);
    return s;
}

// Pointing at the hidden egg: a chick's "peep-peep".
Signal Chick2(const Voices&)
{
    Signal s;
    for (double at : {0.0, 0.13}) {
        double lift = at > 0 ? 1.08 : 1.0;
        Curve pitch = Wobble(Path({{0, 3000 * lift}, {0.015, 4100 * lift}, {0.09, 2800 * lift}}), 40, 0.02);
        Mix(s, Note(Wave::Sine, 0.09, pitch, Adsr(0.005, 0.02, 0.8, 0.03, 0.09)), at);
    }
    return s;
}

// Pointing at a crew portrait: three short voices in turn.
Signal Pokea(const Voices& v)
{
    const double len = 0.3;
    return v.Speak("Pokea", 1.25,
                   {.seconds = len,
                    .pitch = Path({{0, 180}, {0.1, 260}, {len, 200}}),
                    .path = {{0, vowel::kEh}, {0.12, vowel::kEh}, {len, vowel::kEe}},
                    .voicing = Adsr(0.04, 0.05, 0.8, 0.1, len),
                    .breath = Path({{0, 0.5}, {0.04, 0.05}}),
                    .seed = 91});
}

Signal Pokeb(const Voices& v)
{
    const double len = 0.32;
    return v.Speak("Pokeb", 1.2,
                   {.seconds = len,
                    .pitch = Path({{0, 330}, {0.08, 360}, {len, 230}}),
                    .path = {{0, vowel::kAh}, {0.15, vowel::kOo}, {len, vowel::kOo}},
                    .voicing = Adsr(0.01, 0.05, 0.8, 0.1, len),
                    .breath = 0.04,
                    .seed = 92});
}

Signal Pokec(const Voices& v)
{
    const double len = 0.36;
    return v.Speak("Pokec", 1.3,
                   {.seconds = len,
                    .pitch = Path({{0, 440}, {0.14, 400}, {0.2, 460}, {len, 410}}),
                    .path = {{0, vowel::kEe}, {len, vowel::kEe}},
                    .voicing = Path({{0, 0}, {0.03, 1}, {0.13, 1}, {0.16, 0}, {0.2, 0}, {0.23, 1}, {0.32, 1}, {len, 0}}),
                    .breath = Path({{0, 0.4}, {0.03, 0.05}, {0.16, 0.05}, {0.17, 0.4}, {0.23, 0.05}}),
                    .seed = 93});
}

// A crew portrait settles in place: a crisp snap on wood.
Signal Snap(const Voices&)
{
    Signal s = Hiss(0.03, 101, 2200, 2, Hit(0.0003, 0.004));
    Mix(s, Note(Wave::Sine, 0.04, 1100, Hit(0.0005, 0.008)), 0, 0.5);
    Mix(s, Knock(800, 0.012, 102), 0.002, 0.7);
    return s;
}

// ---- The pizza's dance tune -------------------------------------------------

// Two bars of eighth notes at 164 beats a minute, 16 steps of 2016 output
// samples: 32256 samples in all. Every note dies away inside the loop, so
// the tune starts and ends in silence and repeats without a click.
constexpr double kStep = 2016.0 * kOversampling / kRate;
constexpr int kSteps = 16;

Signal Kick()
{
    Signal s = Note(Wave::Sine, 0.16, Slide(190, 70, 0.06), Hit(0.001, 0.04));
    Mix(s, Knock(1200, 0.003, 400), 0, 0.3);
    return s;
}

Signal Snare(uint32_t seed)
{
    Signal s = Hiss(0.15, seed, 1800, 0.8, Hit(0.001, 0.03));
    Gain(s, 1.5);
    Mix(s, Note(Wave::Sine, 0.08, 190, Hit(0.001, 0.02)), 0, 0.5);
    return s;
}

Signal Bass(int note)
{
    double len = kStep * 0.6;
    Signal s = Tone(Wave::Square, len, Midi(note));
    ResonantLowPass(s, 1400, 1.2);
    Shape(s, Adsr(0.003, 0.04, 0.6, 0.02, len));
    return s;
}

Signal Lead(int note)
{
    double len = kStep * 0.75;
    Signal s = Tone(Wave::Square, len, Wobble(Midi(note), 6, 0.004), 0.25);
    Mix(s, Tone(Wave::Triangle, len, Midi(note + 12)), 0, 0.3);
    LowPass(s, 3000);
    Shape(s, Adsr(0.004, 0.05, 0.7, 0.03, len));
    return s;
}

Signal Toga(const Voices&)
{
    // C, F, G, C: one chord each half bar; 0 rests.
    const int melody[kSteps] = {76, 79, 84, 79, 81, 84, 81, 77, 79, 83, 86, 83, 84, 79, 76, 0};
    const int roots[kSteps / 4] = {48, 41, 43, 48};
    Signal s;
    for (int step = 0; step < kSteps; ++step) {
        double at = step * kStep;
        int root = roots[step / 4];
        Mix(s, Bass(step % 2 ? root + 12 : root), at, 0.45);
        if (melody[step])
            Mix(s, Lead(melody[step]), at, 0.3);
        if (step % 2 == 0)
            Mix(s, Kick(), at, 0.9);
        else
            Mix(s, Crack(0.06, 200 + step, 4000, Hit(0.0005, 0.012)), at, 0.25);
        if (step % 4 == 2)
            Mix(s, Snare(300 + step), at, 0.35);
    }
    Fit(s, kSteps * kStep);
    return s;
}

}  // namespace

const std::vector<Recipe>& AllRecipes()
{
    // The buttons' clicks and hovers, the hint, the crew page's voices,
    // snap and tune sit at the interface's level; the title page's blinks
    // and twitches below it; everything a throw sets off at the play level.
    constexpr Role play = Role::Play, ui = Role::Interface, idle = Role::Idle;
    static const std::vector<Recipe> recipes = {
        {"roll6.wav", Roll6, {ui}},
        {"Click.wav", Click, {ui, false}},
        {"Boingy.wav", Boingy, {play}},
        {"FrogCroak.wav", FrogCroak, {play}},
        {"FrogUh.wav", FrogUh, {play}},
        {"newsplat.wav", NewSplat, {play}},
        {"splash.wav", Splash, {play}},
        {"doorslam.wav", DoorSlam, {play}},
        {"evilmoan.wav", EvilMoan, {play}},
        {"Alligator.wav", Alligator, {play}},
        {"Buzzer.wav", Buzzer, {play}},
        {"GameOvr.wav", GameOvr, {play}},
        {"Spikes.wav", Spikes, {play}},
        {"BirdGrab.wav", BirdGrab, {play}},
        {"Woohoo.wav", Woohoo, {play}},
        {"Bubbles.wav", Bubbles, {play}},
        {"BirdDie.wav", BirdDie, {play}},
        {"ShortBoingy.wav", ShortBoingy, {play}},
        {"BepBeep.wav", BepBeep, {ui}},
        {"Twitch2.wav", Twitch2, {idle}},
        {"Light.wav", Light, {idle}},
        {"Chick2.wav", Chick2, {ui}},
        {"Pokea.wav", Pokea, {ui}},
        {"Pokeb.wav", Pokeb, {ui}},
        {"Pokec.wav", Pokec, {ui}},
        {"Snap.wav", Snap, {ui}},
        {"Toga.wav", Toga, {ui, false}, true},
    };
    return recipes;
}

Pcm8 RenderSamples(const Recipe& recipe, const Voices& voices)
{
    return ToPcm8(recipe.render(voices), recipe.finish);
}

std::vector<uint8_t> RenderWaveFile(const Recipe& recipe, const Voices& voices)
{
    return WaveFileFor(recipe, RenderSamples(recipe, voices));
}

std::vector<uint8_t> WaveFileFor(const Recipe& recipe, const Pcm8& samples)
{
    if (!recipe.extraChunk)
        return WaveFileBytes(samples);
    // "fact" holds the sample count; players and the game's loader skip it.
    ExtraChunk fact{{'f', 'a', 'c', 't'}, static_cast<uint32_t>(samples.size())};
    return WaveFileBytes(samples, &fact);
}

}  // namespace synth
