// The score check's formula, pinned by known answers that a score server's
// own implementation must reproduce. The answers were computed by a separate
// SipHash-2-4 written from its paper, which also gives the paper's vector below.
#include "score/ScoreCheck.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses hex text into a key for a test. A refused text is reported with EXPECT_TRUE together with
// the text, so the test goes on.
ScoreKey Key(const char* hex)
{
    ScoreKey key;
    EXPECT_TRUE(ParseScoreKey(hex, &key)) << hex;
    return key;
}

constexpr const char* kPaperKey = "000102030405060708090a0b0c0d0e0f";
constexpr const char* kDevelopmentKey = "6c696c79666c696e672d6465762d6b31";

// 0x03020100 comes out as 00 01 02 03 and 0x07060504 as 04 05 06 07, so byte i equals i. With -1
// the value's two's-complement bits ff ff ff ff come first, then the stamp 1 as 01 00 00 00.
TEST(ScoreCheckTest, EncodingIsTwoLittleEndianWordsValueFirst)
{
    unsigned char bytes[kScoreCheckInputBytes];
    EncodeScoreCheckInput(0x03020100, 0x07060504, bytes);
    for (int i = 0; i < kScoreCheckInputBytes; ++i) EXPECT_EQ(bytes[i], i);
    EncodeScoreCheckInput(-1, 1, bytes);
    const unsigned char negative[] = {0xff, 0xff, 0xff, 0xff, 0x01, 0x00, 0x00, 0x00};
    for (int i = 0; i < kScoreCheckInputBytes; ++i) EXPECT_EQ(bytes[i], negative[i]);
}

// The value and stamp are the numbers of the encoding test, so the check hashes the bytes 00..07.
// The check is the 64-bit hash's remainder by 1000000, which is below 1000000 and so fits in
// int32_t.
TEST(ScoreCheckTest, ThePublishedSipHashVectorGivesItsRemainder)
{
    // SipHash-2-4 of the bytes 00..07 under the key 00..0f is 0x93f5f5799a932462.
    EXPECT_EQ(ScoreCheck(0x03020100, 0x07060504, Key(kPaperKey)), int32_t(0x93f5f5799a932462ull % 1000000));
}

// One expected check for a key given as hex text, a value and a stamp.
struct KnownAnswer {
    const char* key;
    int32_t value;
    int32_t stamp;
    int32_t check;
};

std::ostream& operator<<(std::ostream& os, const KnownAnswer& c)
{
    // Compares pointers, not text. Cases built from kPaperKey or kDevelopmentKey hold those very
    // pointers, and the capitals literal is a different string from both, so it falls to the last
    // name.
    const char* key = c.key == kPaperKey ? "paper key" : c.key == kDevelopmentKey ? "development key" : "key in capitals";
    return os << key << " value " << c.value << " stamp " << c.stamp;
}

class KnownAnswerTest : public ::testing::TestWithParam<KnownAnswer> {};

TEST_P(KnownAnswerTest, MatchesTheIndependentImplementation)
{
    const KnownAnswer& a = GetParam();
    EXPECT_EQ(ScoreCheck(a.value, a.stamp, Key(a.key)), a.check) << a.key << " " << a.value << " " << a.stamp;
}

// Covers zero and one, small and large stamps, -1, both int32_t extremes and a key written in
// capital hex digits. The minimum is written as -2147483647 - 1 because 2147483648 does not fit in
// int.
INSTANTIATE_TEST_SUITE_P(
    Vectors, KnownAnswerTest,
    ::testing::Values(KnownAnswer{kPaperKey, 0, 1, 56139}, KnownAnswer{kPaperKey, 1, 1, 957190},
                      KnownAnswer{kPaperKey, 0, 123456, 581034}, KnownAnswer{kPaperKey, 1, 123456, 491098},
                      KnownAnswer{kPaperKey, 12475, 987654, 441566}, KnownAnswer{kPaperKey, 3, 987654, 322401},
                      KnownAnswer{kPaperKey, -1, -1, 358004},
                      KnownAnswer{kPaperKey, 2147483647, 2147483647, 301065},
                      KnownAnswer{kPaperKey, -2147483647 - 1, 0, 356699}, KnownAnswer{kPaperKey, 100, 999999, 659597},
                      KnownAnswer{kDevelopmentKey, 0, 1, 457176}, KnownAnswer{kDevelopmentKey, 1, 1, 401287},
                      KnownAnswer{kDevelopmentKey, 12475, 987654, 377404},
                      KnownAnswer{kDevelopmentKey, 3, 987654, 825294},
                      KnownAnswer{"6C696C79666C696E672D6465762D6B31", 100, 999999, 790264}),
    ByPrintedName());

struct BadKey {
    const char* text;
    const char* problem;
};

std::ostream& operator<<(std::ostream& os, const BadKey& c)
{
    return os << (!c.text ? "no key" : !*c.text ? "empty key" : c.problem);
}

class BadKeyTest : public ::testing::TestWithParam<BadKey> {};

// The key bytes are preset to 0xAA and the reason to "unchanged". This lets the test see that a
// refusal leaves the key untouched but does write a reason, and that the reason never contains the
// refused text.
TEST_P(BadKeyTest, IsRefusedWithAReasonThatDoesNotRepeatTheKey)
{
    const BadKey& c = GetParam();
    ScoreKey key;
    for (unsigned char& b : key.bytes) b = 0xAA;
    char problem[128] = "unchanged";
    EXPECT_FALSE(ParseScoreKey(c.text, &key, problem, sizeof problem));
    EXPECT_STREQ(problem, c.problem);
    for (unsigned char b : key.bytes) EXPECT_EQ(b, 0xAA);
    if (c.text && *c.text) {
        EXPECT_EQ(std::string(problem).find(c.text), std::string::npos);
    }
}

// Lengths are counted in characters and positions start at 1. In "0x01..." the x is character 2,
// and a trailing blank in a 32-character key is character 32. nullptr is reported like an empty
// key, as 0 characters.
INSTANTIATE_TEST_SUITE_P(
    Keys, BadKeyTest,
    ::testing::Values(BadKey{nullptr, "the key has 0 characters; it needs 32 hexadecimal digits"},
                      BadKey{"", "the key has 0 characters; it needs 32 hexadecimal digits"},
                      BadKey{"000102030405060708090a0b0c0d0e0", "the key has 31 characters; it needs 32 hexadecimal digits"},
                      BadKey{"000102030405060708090a0b0c0d0e0f0", "the key has 33 characters; it needs 32 hexadecimal digits"},
                      BadKey{"0x0102030405060708090a0b0c0d0e0f", "character 2 of the key is not a hexadecimal digit"},
                      BadKey{"000102030405060708090a0b0c0d0e0 ", "character 32 of the key is not a hexadecimal digit"},
                      BadKey{"secretsecretsecretsecretsecret!!", "character 1 of the key is not a hexadecimal digit"}),
    ByPrintedName());

// The reason buffer may be left out. When one is given, the reason is cut to fit with its
// terminator, so 8 bytes hold only its first 7 characters, "the key".
TEST(ScoreCheckTest, AProblemTextIsOptionalAndCutToItsBuffer)
{
    ScoreKey key;
    EXPECT_FALSE(ParseScoreKey("abc", &key));
    char tiny[8];
    EXPECT_FALSE(ParseScoreKey("abc", &key, tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "the key");
}

}  // namespace
