#include "base/Random.h"

namespace {

// A permuted congruential generator (PCG32): small, fast and with no bias in
// its low bits, which modulo draws use most.
uint64_t gState = 0x853c49e6748fea9bULL;
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;

uint32_t Next32()
{
    uint64_t old = gState;
    gState = old * kMultiplier + kIncrement;
    uint32_t xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rotation = static_cast<uint32_t>(old >> 59u);
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

}  // namespace

void SeedRandom(uint32_t seed)
{
    gState = 0;
    Next32();
    gState += seed;
    Next32();
}

int32_t RandomNumber() { return static_cast<int32_t>(Next32() >> 1); }

int32_t Random(int32_t n)
{
    if (n == 0) return 0;
    return RandomNumber() % n;
}
