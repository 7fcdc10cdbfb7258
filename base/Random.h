#pragma once
// The program's one pseudo-random generator. Start-up seeds it from the clock;
// tests and replays seed it themselves so that a run can be repeated. Every
// roll of the dice in the program (the game's hazards and hints, the number
// of the start-up request) draws from it.
#include <cstdint>

void SeedRandom(uint32_t seed);

// The next number of the sequence: 0 to 2^31 - 1.
int32_t RandomNumber();

// RandomNumber() modulo n, so 0 to |n| - 1; 0 when n is 0.
int32_t Random(int32_t n);
