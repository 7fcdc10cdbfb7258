// The program's one random generator: repeatable from a seed, and in range.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/Random.h"
#include "tests/support/CaseNames.h"

namespace {

std::vector<int32_t> Draw(uint32_t seed, int count)
{
    // Each draw reseeds first, so lists from equal seeds must compare equal.
    SeedRandom(seed);
    std::vector<int32_t> numbers;
    for (int i = 0; i < count; ++i) numbers.push_back(RandomNumber());
    return numbers;
}

TEST(RandomTest, TheSameSeedGivesTheSameSequence)
{
    EXPECT_EQ(Draw(7, 50), Draw(7, 50));
    EXPECT_NE(Draw(7, 50), Draw(8, 50));
    // Seeds that differ only in high bits (clock seconds far apart) differ too.
    EXPECT_NE(Draw(0x10000000, 50), Draw(0x20000000, 50));
}

TEST(RandomTest, NumbersAreNonNegativeThirtyOneBitValuesThatUseTheHighBit)
{
    SeedRandom(1);
    bool highBitSeen = false;
    for (int i = 0; i < 10000; ++i) {
        int32_t n = RandomNumber();
        ASSERT_GE(n, 0);
        // 1 << 30 is the top bit a non-negative 31-bit value can have.
        highBitSeen = highBitSeen || n >= (1 << 30);
    }
    EXPECT_TRUE(highBitSeen);
}

struct RangeCase {
    int32_t n;
    int32_t low, high;  // every draw lies in low..high
};

// Prints a case by its argument, such as Random(-30).
std::ostream& operator<<(std::ostream& os, const RangeCase& c) { return os << "Random(" << c.n << ")"; }

class RandomRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RandomRangeTest, DrawsStayInRangeAndReachBothEnds)
{
    const RangeCase c = GetParam();
    SeedRandom(3);
    std::set<int32_t> seen;
    for (int i = 0; i < 20000; ++i) {
        // Per the cases below, Random(n) lies in 0..|n| - 1, and Random(0) gives 0.
        int32_t r = Random(c.n);
        ASSERT_GE(r, c.low);
        ASSERT_LE(r, c.high);
        seen.insert(r);
    }
    // The set is ordered, so its first and last entries are the smallest and largest draws.
    EXPECT_EQ(*seen.begin(), c.low);
    EXPECT_EQ(*seen.rbegin(), c.high);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RandomRangeTest,
                         ::testing::Values(RangeCase{0, 0, 0}, RangeCase{1, 0, 0}, RangeCase{2, 0, 1},
                                           RangeCase{100, 0, 99}, RangeCase{300, 0, 299},
                                           // As with C's %, a negative bound gives the same range.
                                           RangeCase{-30, 0, 29}),
                         ByPrintedName());

TEST(RandomTest, BothHalvesOfACoinTossComeUpAboutEquallyOften)
{
    SeedRandom(11);
    int odd = 0;
    // Summing Random(2) counts the ones; 4700..5300 is a 3% band either side of 5000.
    for (int i = 0; i < 10000; ++i) odd += Random(2);
    EXPECT_GT(odd, 4700);
    EXPECT_LT(odd, 5300);
}

}  // namespace
