/*
 * Tests the rectangle and point helpers and the tick-deadline arithmetic, mostly as tables of
 * cases. Rectangles are left, top, right, bottom with the right and bottom edges outside, as the
 * point tests show. The deadline tests set the headless platform's clock directly, since the
 * deadline functions read the current tick through it.
 */
#include <gtest/gtest.h>

#include "graphics/Geometry.h"
#include "platform/headless/Headless.h"
#include "tests/support/CaseNames.h"

namespace {

// Tests a and b for both overlap and nearness; a is the same rectangle in every case.
struct RectPairCase {
    TRect a, b;
    bool overlap, nearby;
};

// The first rectangle is the same in every case.
std::ostream& operator<<(std::ostream& os, const RectPairCase& c)
{
    return os << "beside " << c.b.Left << " " << c.b.Top << " " << c.b.Right << " " << c.b.Bottom;
}

class RectPairs : public ::testing::TestWithParam<RectPairCase> {};

TEST_P(RectPairs, OverlapAndNearness)
{
    const auto& c = GetParam();
    EXPECT_EQ(RectsOverlap(c.a, c.b), c.overlap);
    EXPECT_EQ(RectsNear(c.a, c.b), c.nearby);
}

// Edges that touch do not overlap but are near; a gap of 20 pixels (30 minus 10) is still near and
// a gap of 21 is not, both to the left and below.
INSTANTIATE_TEST_SUITE_P(Geometry, RectPairs,
                         ::testing::Values(RectPairCase{{0, 0, 10, 10}, {10, 0, 20, 10}, false, true},
                                           RectPairCase{{0, 0, 10, 10}, {30, 0, 40, 10}, false, true},
                                           RectPairCase{{0, 0, 10, 10}, {31, 0, 41, 10}, false, false},
                                           RectPairCase{{0, 0, 10, 10}, {5, 5, 15, 15}, true, true},
                                           RectPairCase{{0, 0, 10, 10}, {-31, 0, -21, 10}, false, false},
                                           RectPairCase{{0, 0, 10, 10}, {0, 30, 10, 40}, false, true},
                                           RectPairCase{{0, 0, 10, 10}, {0, 31, 10, 41}, false, false}),
                         ByPrintedName());

TEST(Geometry, IntersectionOfDisjointRectanglesIsEmpty)
{
    TRect r{0, 0, 10, 10};
    EXPECT_FALSE(IntersectRectInPlace(r, TRect{20, 20, 30, 30}));
    // When the two rectangles are disjoint, the result is zeroed and the function returns false.
    EXPECT_EQ(r, (TRect{0, 0, 0, 0}));
    TRect s{0, 0, 10, 10};
    EXPECT_TRUE(IntersectRectInPlace(s, TRect{5, -5, 30, 7}));
    // Each edge takes the inner of the two values: left 5, top 0, right 10, bottom 7.
    EXPECT_EQ(s, (TRect{5, 0, 10, 7}));
}

TEST(Geometry, UnionPlusMinus)
{
    EXPECT_EQ(RectUnion({0, 5, 10, 10}, {-3, 7, 4, 20}), (TRect{-3, 5, 10, 20}));
    EXPECT_EQ(RectPlus({1, 2, 3, 4}, {10, 20, 30, 40}), (TRect{11, 22, 33, 44}));
    EXPECT_EQ(RectMinus({11, 22, 33, 44}, {10, 20, 30, 40}), (TRect{1, 2, 3, 4}));
}

struct ClampCase {
    TPoint in, out;
    bool wasOutside;
};

std::ostream& operator<<(std::ostream& os, const ClampCase& c) { return os << "from " << c.in.X << " " << c.in.Y; }

class Clamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(Clamp, IntoRect)
{
    TPoint p = GetParam().in;
    // The return value says whether the point was moved; 10 becomes 9 because the right and bottom
    // edges lie outside the rectangle.
    EXPECT_EQ(ClampPointToRect({0, 0, 10, 10}, p), GetParam().wasOutside);
    EXPECT_EQ(p, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Geometry, Clamp,
                         ::testing::Values(ClampCase{{15, -3}, {9, 0}, true}, ClampCase{{5, 5}, {5, 5}, false},
                                           ClampCase{{10, 10}, {9, 9}, true}, ClampCase{{-1, 4}, {0, 4}, true}),
                         ByPrintedName());

TEST(Geometry, PointTestsAreHalfOpenAndInsideLeavesABorder)
{
    TRect r{0, 0, 10, 10};
    EXPECT_TRUE(PointInRect(r, {0, 0}));
    EXPECT_FALSE(PointInRect(r, {10, 5}));
    EXPECT_FALSE(PointInRect(r, {5, 10}));
    // InsideX and InsideY leave out the outer pixel on each side: in 0 to 10 only 1 to 8 count.
    EXPECT_FALSE(InsideX(r, {0, 99}));
    EXPECT_TRUE(InsideX(r, {1, 99}));
    EXPECT_FALSE(InsideX(r, {9, 99}));
    EXPECT_TRUE(InsideY(r, {99, 8}));
    EXPECT_FALSE(InsideY(r, {99, 9}));
}

TEST(Geometry, InflateNeverCrossesEdges)
{
    TRect r{0, 0, 10, 10};
    InflateRectOrdered(r, -8);
    // Left and top move in by 8, and right and bottom stop where they meet them instead of
    // crossing to 2, so the rectangle becomes empty at 8,8.
    EXPECT_EQ(r, (TRect{8, 8, 8, 8}));
    TRect g{0, 0, 10, 10};
    InflateRectOrdered(g, 3);
    EXPECT_EQ(g, (TRect{-3, -3, 13, 13}));
    TRect s{0, 0, 10, 10};
    InflateRectOrdered(s, -2);
    EXPECT_EQ(s, (TRect{2, 2, 8, 8}));
}

TEST(Geometry, TickDeadlinesCountFromThePreviousDueTime)
{
    HeadlessPlatform platform;
    platform.clock.now = 5000;
    EXPECT_EQ(TickDeadline(0), 5000);
    EXPECT_EQ(TickDeadline(250), 5250);
    EXPECT_EQ(NextTickDeadline(0, 100), 5100);
    platform.clock.now = 5180;  // late: the period still counts from the old due time
    // The result is 5100 + 100 = 5200, not 5180 + 100.
    EXPECT_EQ(NextTickDeadline(5100, 100), 5200);
}

TEST(Geometry, TickDeadlinesWrapAndAreNeverZero)
{
    HeadlessPlatform platform;
    platform.clock.now = 0x7FFFFFF0u;  // 16 ms before the tick count changes sign
    int32_t due = TickDeadline(100);
    // 0x7FFFFFF0 + 100 is 0x80000054, a negative int32, so TickReached must compare by signed
    // difference to treat it as later.
    EXPECT_EQ(due, static_cast<int32_t>(0x80000054u));
    EXPECT_FALSE(TickReached(TickDeadline(0), due));
    EXPECT_EQ(TickDiff(due, TickDeadline(0)), 100);
    platform.clock.now = 0x80000054u;
    EXPECT_TRUE(TickReached(TickDeadline(0), due));

    // A sum that lands on 0 would read as "not set".
    platform.clock.now = 0xFFFFFF00u;
    // 0xFFFFFF00 + 0x100 wraps to 0 and is returned as 1; the same holds for -0x100 + 0x100, while
    // -10 + 100 stays 90.
    EXPECT_EQ(TickDeadline(0x100), 1);
    EXPECT_EQ(NextTickDeadline(-0x100, 0x100), 1);
    EXPECT_EQ(NextTickDeadline(-10, 100), 90);
}

}  // namespace
