#pragma once
// Small helpers on NUL-terminated 8-bit strings in caller-provided buffers.
#include <cstddef>

// Copies at most n characters, pads with NULs up to n and stores a NUL at
// position n: the destination holds n + 1 characters.
char* BoundedCopy(char* destination, const char* source, size_t n);

// 0 when `name` matches `pattern` ('?' matches any byte, the terminator and the
// zero padding after it included; letter case matters). Otherwise -1 or 1.
int MatchPattern(const char* pattern, const char* name);

// Writes `value` as `count` decimal digits (the first place saturates at 9),
// optionally without leading zeros; always terminated.
void FormatDigits(char* buffer, int value, int count, bool suppressLeadingZeros);

// Counts a trailing digit up by one (9 carries once into the character before
// it); appends "1" when the string does not end in a digit.
void IncrementDigitSuffix(char* text);

// `name` with "R" + letter1 (+ letter2) inserted before its first '.'.
// Cloud.bmp, 'X', 'Y' gives CloudRXY.bmp. `buffer` holds at least 128 bytes.
void TagFileName(char* buffer, const char* name, char letter1, char letter2);

// ASCII case-insensitive equality, the rule for every name lookup of the engine.
bool SameName(const char* a, const char* b);
