/*
 * Computes a 0 to 999999 check value from a score value and stamp by mixing both into one 64-bit
 * number.
 */
#include "server/Registration.h"

int32_t ExpectedCheck(int32_t value, int32_t stamp)
{
    // The casts through uint32_t keep a negative value or stamp from sign-extending into the
    // other's 32 bits.
    uint64_t mixed = (static_cast<uint64_t>(static_cast<uint32_t>(value)) << 32) | static_cast<uint32_t>(stamp);
    mixed ^= mixed >> 33;
    mixed *= 0xff51afd7ed558ccdULL;
    mixed ^= mixed >> 33;
    // The remainder is below 1000000, so the cast to int32_t never changes it.
    return static_cast<int32_t>(mixed % 1000000);
}
