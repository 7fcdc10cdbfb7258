/*
 * Integer tests and arithmetic on half-open rectangles and points, plus deadline helpers that add
 * a delay to the platform's tick count. IntersectRectInPlace builds on RectsOverlap, and
 * ClampPointToRect builds on PointInRect. Every deadline goes through AddTicks, so none is ever 0.
 */
#include "graphics/Geometry.h"

#include <algorithm>

#include "platform/Platform.h"

bool RectsOverlap(const TRect& a, const TRect& b)
{
    // Comparisons are strict, so rectangles that only share an edge do not overlap: (0,0,10,10)
    // and (10,0,20,10) fail because 10 < 10 is false.
    return b.Left < a.Right && b.Right > a.Left && b.Top < a.Bottom && b.Bottom > a.Top;
}

bool RectsNear(const TRect& a, const TRect& b)
{
    // Overlapping rectangles count as near too. With a.Right = 100, a b.Left of 120 (a gap of 20)
    // passes, and 121 does not.
    return b.Left - a.Right <= 20 && b.Right - a.Left >= -20 && b.Top - a.Bottom <= 20 && b.Bottom - a.Top >= -20;
}

TRect RectUnion(const TRect& a, const TRect& b)
{
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
}

bool IntersectRectInPlace(TRect& r, const TRect& b)
{
    if (!RectsOverlap(r, b)) {
        // A failed intersection leaves the all-zero rectangle, which is the header's empty value,
        // rather than an inverted one.
        r = TRect{};
        return false;
    }
    r = TRect{std::max(r.Left, b.Left), std::max(r.Top, b.Top), std::min(r.Right, b.Right),
              std::min(r.Bottom, b.Bottom)};
    return true;
}

TRect RectPlus(const TRect& a, const TRect& b)
{
    return TRect{a.Left + b.Left, a.Top + b.Top, a.Right + b.Right, a.Bottom + b.Bottom};
}

TRect RectMinus(const TRect& a, const TRect& b)
{
    return TRect{a.Left - b.Left, a.Top - b.Top, a.Right - b.Right, a.Bottom - b.Bottom};
}

bool PointInRect(const TRect& r, const TPoint& p)
{
    return r.Left <= p.X && p.X < r.Right && r.Top <= p.Y && p.Y < r.Bottom;
}

// Leaves out a one-pixel border on each side: for Left 0 and Right 10, only X from 1 to 8 passes.
bool InsideX(const TRect& r, const TPoint& p) { return r.Left + 1 <= p.X && p.X < r.Right - 1; }

bool InsideY(const TRect& r, const TPoint& p) { return r.Top + 1 <= p.Y && p.Y < r.Bottom - 1; }

bool ClampPointToRect(const TRect& r, TPoint& p)
{
    if (PointInRect(r, p)) return false;
    // Right and Bottom are exclusive, so the last pixel inside is one less than the edge.
    if (p.X < r.Left)
        p.X = r.Left;
    else if (p.X >= r.Right)
        p.X = r.Right - 1;
    if (p.Y < r.Top)
        p.Y = r.Top;
    else if (p.Y >= r.Bottom)
        p.Y = r.Bottom - 1;
    return true;
}

void InflateRectOrdered(TRect& r, int32_t n)
{
    // Each edge is limited by the opposite edge's current value, so a large negative n collapses
    // the rectangle instead of inverting it. For (0,0,10,10) with n = -8, Left becomes min(8, 10)
    // = 8 and then Right becomes max(2, 8) = 8, giving width 0.
    r.Left = std::min(r.Left - n, r.Right);
    r.Top = std::min(r.Top - n, r.Bottom);
    r.Right = std::max(r.Right + n, r.Left);
    r.Bottom = std::max(r.Bottom + n, r.Top);
}

bool IsEmptyRect(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

namespace {

// tick + delay with the wrap of the tick count, skipping the 0 of "not set".
int32_t AddTicks(uint32_t tick, int32_t delay)
{
    // The sum is done in unsigned arithmetic so that passing 2^32 wraps instead of overflowing a
    // signed int.
    uint32_t sum = tick + static_cast<uint32_t>(delay);
    return static_cast<int32_t>(sum != 0 ? sum : 1);
}

}  // namespace

int32_t TickDeadline(int32_t delay) { return AddTicks(ThePlatform().clock->TickCount(), delay); }

int32_t NextTickDeadline(int32_t previous, int32_t period)
{
    // A set deadline moves on from itself rather than from the current tick, so the schedule does
    // not drift by however late the call comes.
    return previous != 0 ? AddTicks(static_cast<uint32_t>(previous), period) : TickDeadline(period);
}
