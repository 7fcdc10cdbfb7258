#pragma once
// The check values of a score registration: a keyed 6-digit number that the
// game sends with its score and round, and that the score server computes
// again from the same key to tell a request made by the game from a forged
// one. This unit needs only libsodium, so the server links the same code.
//
//   check(value, stamp) = SipHash-2-4(key, encode(value, stamp)) mod 1000000
//
// encode(value, stamp) is 8 bytes: value as a 32-bit two's-complement integer,
// little-endian, then stamp the same way. The SipHash result is read as the
// little-endian 64-bit number libsodium's crypto_shorthash writes, and the
// remainder is taken of that unsigned number. The key is 16 bytes, written as
// 32 hexadecimal digits.
#include <cstddef>
#include <cstdint>

constexpr int kScoreKeyBytes = 16;
constexpr int kScoreKeyHexDigits = 2 * kScoreKeyBytes;
constexpr int kScoreCheckInputBytes = 8;
constexpr int32_t kScoreCheckModulus = 1000000;

struct ScoreKey {
    unsigned char bytes[kScoreKeyBytes];
};

// Reads a key of exactly 32 hexadecimal digits (either case, nothing else).
// On failure returns false, leaves `key` alone and, when `problem` is given,
// writes a one-line reason that never repeats the text (it may be a secret).
bool ParseScoreKey(const char* hex, ScoreKey* key, char* problem = nullptr, size_t problemSize = 0);

// The 8 bytes the check is computed over.
void EncodeScoreCheckInput(int32_t value, int32_t stamp, unsigned char out[kScoreCheckInputBytes]);

// check(value, stamp): 0 to 999999.
int32_t ScoreCheck(int32_t value, int32_t stamp, const ScoreKey& key);
