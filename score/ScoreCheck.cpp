/*
 * A 16-byte score key is parsed from hexadecimal, and the checks that go with a score and a round
 * are computed from it. The value and the game stamp are packed as eight little-endian bytes and
 * hashed with SipHash-2-4 under the key. The 64-bit result is then reduced by kScoreCheckModulus.
 */
#include "score/ScoreCheck.h"

#include <sodium.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

static_assert(crypto_shorthash_KEYBYTES == kScoreKeyBytes, "the key is SipHash's 16 bytes");
static_assert(crypto_shorthash_BYTES == 8, "SipHash-2-4 gives 64 bits");

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes the reason a key was refused, when the caller asked for one.
void Describe(char* problem, size_t problemSize, const char* format, ...)
{
    // With no buffer, the reason is dropped; the key is still refused.
    if (!problem || problemSize == 0) return;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(problem, problemSize, format, arguments);
    va_end(arguments);
}

void PutLittleEndian(uint32_t value, unsigned char* out)
{
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

bool ParseScoreKey(const char* hex, ScoreKey* key, char* problem, size_t problemSize)
{
    // A null text counts as empty, so the length test refuses it.
    size_t length = hex ? std::strlen(hex) : 0;
    if (length != size_t(kScoreKeyHexDigits)) {
        Describe(problem, problemSize, "the key has %zu characters; it needs %d hexadecimal digits", length,
                 kScoreKeyHexDigits);
        return false;
    }
    // Every character is checked before any byte is written, so a refused key leaves *key
    // untouched.
    for (size_t i = 0; i < length; ++i) {
        if (HexValue(hex[i]) < 0) {
            Describe(problem, problemSize, "character %zu of the key is not a hexadecimal digit", i + 1);
            return false;
        }
    }
    // Two digits make one byte, high digit first, in either case: "3F" gives 0x3f.
    for (int i = 0; i < kScoreKeyBytes; ++i)
        key->bytes[i] = static_cast<unsigned char>(HexValue(hex[2 * i]) << 4 | HexValue(hex[2 * i + 1]));
    return true;
}

void EncodeScoreCheckInput(int32_t value, int32_t stamp, unsigned char out[kScoreCheckInputBytes])
{
    // Negative numbers pass through the unsigned cast: -1 becomes ff ff ff ff.
    PutLittleEndian(static_cast<uint32_t>(value), out);
    PutLittleEndian(static_cast<uint32_t>(stamp), out + 4);
}

int32_t ScoreCheck(int32_t value, int32_t stamp, const ScoreKey& key)
{
    // SipHash needs no random numbers, so the check is right even where
    // sodium_init cannot open the system's random source; the call only
    // chooses the library's implementations.
    [[maybe_unused]] int ready = sodium_init();
    unsigned char input[kScoreCheckInputBytes];
    EncodeScoreCheckInput(value, stamp, input);
    unsigned char hash[crypto_shorthash_BYTES];
    crypto_shorthash(hash, input, sizeof input, key.bytes);
    uint64_t number = 0;
    // The hash bytes are read as a little-endian number, so hash[7] is the most significant byte.
    for (int i = crypto_shorthash_BYTES - 1; i >= 0; --i) number = number << 8 | hash[i];
    return static_cast<int32_t>(number % kScoreCheckModulus);
}
