"""The score check the end screen sends, computed here on its own from the
published SipHash-2-4 algorithm, as a score server written elsewhere would:

    check(value, stamp) = SipHash-2-4(key, LE32(value) || LE32(stamp)) mod 1000000
"""
import struct

MASK = (1 << 64) - 1
MODULUS = 1000000
# The development key, the build setting's default.
DEVELOPMENT_KEY = "6c696c79666c696e672d6465762d6b31"


def _rotl(x, b):
    return ((x << b) | (x >> (64 - b))) & MASK


def siphash24(key, message):
    k0, k1 = struct.unpack("<QQ", key)
    v = [k0 ^ 0x736F6D6570736575, k1 ^ 0x646F72616E646F6D, k0 ^ 0x6C7967656E657261, k1 ^ 0x7465646279746573]

    def sip_round():
        v[0] = (v[0] + v[1]) & MASK; v[1] = _rotl(v[1], 13) ^ v[0]; v[0] = _rotl(v[0], 32)
        v[2] = (v[2] + v[3]) & MASK; v[3] = _rotl(v[3], 16) ^ v[2]
        v[0] = (v[0] + v[3]) & MASK; v[3] = _rotl(v[3], 21) ^ v[0]
        v[2] = (v[2] + v[1]) & MASK; v[1] = _rotl(v[1], 17) ^ v[2]; v[2] = _rotl(v[2], 32)

    whole = len(message) // 8 * 8
    for at in range(0, whole, 8):
        m, = struct.unpack_from("<Q", message, at)
        v[3] ^= m
        sip_round(); sip_round()
        v[0] ^= m
    last = len(message) << 56
    for i, byte in enumerate(message[whole:]):
        last |= byte << (8 * i)
    v[3] ^= last
    sip_round(); sip_round()
    v[0] ^= last
    v[2] ^= 0xFF
    for _ in range(4):
        sip_round()
    return v[0] ^ v[1] ^ v[2] ^ v[3]


def check(value, stamp, key_hex=DEVELOPMENT_KEY):
    return siphash24(bytes.fromhex(key_hex), struct.pack("<ii", value, stamp)) % MODULUS


if __name__ == "__main__":
    # The algorithm's own published vector, then the game's known answers.
    assert siphash24(bytes(range(16)), bytes(range(8))) == 0x93F5F5799A932462
    assert check(12475, 987654) == 377404 and check(3, 987654) == 825294
    print("score check: the published vector and the known answers agree")
