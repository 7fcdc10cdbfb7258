/*
 * Checks the string helpers used elsewhere by the engine: wildcard matching, fixed-width digit
 * formatting, bumping a trailing number, tagging a file name before its extension, and bounded
 * copying. Each parameterised suite pairs a plain case struct with its own operator<<, which gtest
 * uses to print the case. The fixed-size char buffers these tests use are part of what is checked:
 * some are zero-filled and some are pre-filled with 'x', so a missing terminator or an overrun
 * shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/StringHelpers.h"
#include "tests/support/CaseNames.h"

namespace {

struct PatternCase {
    const char* pattern;
    const char* name;
    bool matches;
};

std::ostream& operator<<(std::ostream& os, const PatternCase& c)
{
    return os << c.pattern << (c.matches ? " matches " : " does not match ") << c.name;
}

class Patterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Patterns, Match)
{
    // Names live in zero-filled fixed buffers.
    char name[32] = {};
    std::strcpy(name, GetParam().name);
    // MatchPattern returns 0 on a match, like strcmp, so the comparison with 0 turns its result
    // into the expected bool.
    EXPECT_EQ(MatchPattern(GetParam().pattern, name) == 0, GetParam().matches)
        << GetParam().pattern << " vs " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(StringHelpers, Patterns,
                         ::testing::Values(PatternCase{"Frog??", "Frog07", true},
                                           PatternCase{"Frog??", "Frog7", true},
                                           PatternCase{"Frog??", "Frog", true},
                                           PatternCase{"Frog??", "FrogIcon00", false},
                                           PatternCase{"Frog??", "Frog070", false},
                                           PatternCase{"Frog??", "frog07", false},
                                           PatternCase{"Sky", "Sky", true},
                                           PatternCase{"Sky", "Sk", false}),
                         ByPrintedName());

TEST(StringHelpers, MatchPatternOrdersAtTheFirstDifference)
{
    // The result is exactly -1 or 1, not just its sign. 'g' sorts before 'x' and gives -1; 'z'
    // sorts after 'x' and gives 1.
    EXPECT_EQ(MatchPattern("Frog", "Frox"), -1);
    EXPECT_EQ(MatchPattern("Froz", "Frox"), 1);
}

struct DigitsCase {
    int value, count;
    bool suppress;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const DigitsCase& c)
{
    return os << c.value << " in " << c.count << (c.suppress ? " digits without zeros" : " digits");
}

class Digits : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(Digits, Format)
{
    char buffer[16];
    // Filling with 'x' first means EXPECT_STREQ passes only if FormatDigits writes its own
    // terminator.
    std::memset(buffer, 'x', sizeof buffer);
    FormatDigits(buffer, GetParam().value, GetParam().count, GetParam().suppress);
    EXPECT_STREQ(buffer, GetParam().text);
}

// With suppression, leading zeros are dropped but the last digit is kept, so 0 gives "0". Zeros
// inside the number stay, so 1050 stays "1050". Without suppression the value is padded to count
// digits, so 42 in 12 gives twelve characters.
INSTANTIATE_TEST_SUITE_P(StringHelpers, Digits,
                         ::testing::Values(DigitsCase{12345, 3, false, "945"}, DigitsCase{7, 6, true, "7"},
                                           DigitsCase{0, 6, true, "0"}, DigitsCase{7, 3, false, "007"},
                                           DigitsCase{1050, 6, true, "1050"}, DigitsCase{100, 3, true, "100"},
                                           DigitsCase{42, 12, false, "000000000042"}, DigitsCase{42, 11, true, "42"}),
                         ByPrintedName());

struct SuffixCase {
    const char* before;
    const char* after;
};

std::ostream& operator<<(std::ostream& os, const SuffixCase& c)
{
    return os << (*c.before ? c.before : "empty") << " to " << c.after;
}

class Suffix : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(Suffix, Increment)
{
    // Zero-filling leaves a terminator after an appended digit, as in "Cloud" becoming "Cloud1".
    char buffer[32] = {};
    std::strcpy(buffer, GetParam().before);
    IncrementDigitSuffix(buffer);
    EXPECT_STREQ(buffer, GetParam().after);
}

// The carry runs left through the trailing digits, so "Sky09" becomes "Sky10". A name with no
// digits gets a "1" appended. An all-'9' suffix wraps in place without growing, so "9" becomes
// "0".
INSTANTIATE_TEST_SUITE_P(StringHelpers, Suffix,
                         ::testing::Values(SuffixCase{"Sky00", "Sky01"}, SuffixCase{"Sky09", "Sky10"},
                                           SuffixCase{"Cloud", "Cloud1"}, SuffixCase{"9", "0"},
                                           SuffixCase{"", "1"}),
                         ByPrintedName());

TEST(StringHelpers, TagFileNameInsertsTheTagBeforeTheExtension)
{
    char buffer[128];
    // 'R' and the tag letters go before the last dot. A '\0' second letter gives the one-letter
    // tag "RX".
    TagFileName(buffer, "Cloud.bmp", 'X', 'Y');
    EXPECT_STREQ(buffer, "CloudRXY.bmp");
    TagFileName(buffer, "Cloud.bmp", 'X', '\0');
    EXPECT_STREQ(buffer, "CloudRX.bmp");
    TagFileName(buffer, "Frog hop (A).bmp", 'X', '\0');
    EXPECT_STREQ(buffer, "Frog hop (A)RX.bmp");
}

TEST(StringHelpers, TagFileNameOfALongNameIsNoLongerThanTheName)
{
    std::string name(130, 'a');
    name[120] = '.';
    char buffer[128];
    // The dot sits at 120 in a 126-character name. "RXY" at 117 shows that three characters of the
    // base were dropped, 120 - 3, so that the tag and ".aaaaa" still fit within 126.
    TagFileName(buffer, name.substr(0, 126).c_str(), 'X', 'Y');
    EXPECT_LE(std::strlen(buffer), 126u);
    EXPECT_EQ(std::string(buffer).substr(117, 3), "RXY");
}

TEST(StringHelpers, BoundedCopyPadsAndTerminates)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    BoundedCopy(buffer, "ab", 5);
    // Comparing six bytes shows that "ab" is padded with zeros up to 5 and that byte 5 is also
    // zeroed as a terminator.
    EXPECT_EQ(std::string(buffer, 6), std::string("ab\0\0\0\0", 6));
    BoundedCopy(buffer, "abcdefgh", 5);
    // A longer source is cut to 5 characters and still terminated.
    EXPECT_STREQ(buffer, "abcde");
}

}  // namespace
