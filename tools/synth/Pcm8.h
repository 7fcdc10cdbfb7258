#pragma once
// The last step of every recipe: down to the game's 11025 samples per second,
// levelled, faded at both ends and written as unsigned 8-bit samples.
#include <cstdint>
#include <vector>

#include "tools/synth/Dsp.h"

namespace synth {

constexpr int kOutputRate = 11025;
constexpr int kOversampling = 4;
static_assert(kOutputRate * kOversampling == static_cast<int>(kRate));

using Pcm8 = std::vector<uint8_t>;

// Low-pass filters a kRate signal below the output's Nyquist frequency and
// keeps every fourth sample; the length becomes size / 4, rounded down.
Signal Decimate(const Signal& s);

// Where a sound is heard, which sets how loud it is: the sounds of play
// loudest, the pages' buttons and voices a little below them, so that
// pointing at a button never outshouts a frog in the pond, and the title
// page's idle blinks and twitches below those.
enum class Role { Play, Interface, Idle };

// Each role's loudness in LUFS (see Loudness.h). The play level is the
// loudest at which every sound of play keeps its peak below the ceiling.
constexpr double kPlayLufs = -18.5;
constexpr double kInterfaceLufs = kPlayLufs - 4.0;
constexpr double kIdleLufs = kInterfaceLufs - 4.0;
// No sample comes closer to full scale than this, whatever the role asks.
constexpr double kCeilingDb = -1.0;

double TargetLufs(Role role);

struct Finish {
    Role role = Role::Play;
    bool trimTail = true;  // cut the near-silent end (not for fixed-length sounds)
};

// Decimates, trims, fades and scales `rendered` to its role's loudness, or
// less where that would take a sample above the ceiling; the result starts
// and ends at the midpoint 128 and has an even length, so the data chunk
// needs no pad byte. Only the final gain depends on the role: the length and
// the shape are the recipe's.
Pcm8 ToPcm8(const Signal& rendered, const Finish& finish);

}  // namespace synth
