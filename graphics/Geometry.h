#pragma once
// Rectangles, points and the two tick helpers.
#include <cstdint>

// Half-open: (0, 0, 10, 5) covers 10 x 5 pixels. The empty rectangle is all zero.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

// Stage coordinates use this for "unset".
constexpr int32_t kUnset = 999999999;

inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) { return TRect{left, top, right, bottom}; }
inline TPoint Point(int32_t x, int32_t y) { return TPoint{x, y}; }

bool RectsOverlap(const TRect& a, const TRect& b);
// The gap between a and b is at most 20 pixels on both axes.
bool RectsNear(const TRect& a, const TRect& b);
TRect RectUnion(const TRect& a, const TRect& b);
// r becomes the intersection, or empty (and false) when they do not overlap.
bool IntersectRectInPlace(TRect& r, const TRect& b);
TRect RectPlus(const TRect& a, const TRect& b);
TRect RectMinus(const TRect& a, const TRect& b);
bool PointInRect(const TRect& r, const TPoint& p);
bool InsideX(const TRect& r, const TPoint& p);
bool InsideY(const TRect& r, const TPoint& p);
// Moves p into r; true when it was outside.
bool ClampPointToRect(const TRect& r, TPoint& p);
// Moves every edge out by n (in for negative n) without letting edges cross.
void InflateRectOrdered(TRect& r, int32_t n);
bool IsEmptyRect(const TRect& r);

// Tick count now plus `delay` milliseconds. Never 0, which marks a due time
// as "not set": a sum that wraps to 0 becomes 1.
int32_t TickDeadline(int32_t delay);
// previous + period when previous is set (non-zero), else TickDeadline(period);
// never 0 either.
int32_t NextTickDeadline(int32_t previous, int32_t period);

// The tick count wraps after 2^32 ms and changes sign after 2^31 ms (24.8
// days), so ticks are never compared directly: `later - earlier` is taken in
// unsigned arithmetic, where it wraps instead of overflowing, and read back
// as signed. Right as long as the two lie less than 24.8 days apart.
inline int32_t TickDiff(int32_t later, int32_t earlier)
{
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

// `now` has come to `due` (or passed it).
inline bool TickReached(int32_t now, int32_t due) { return TickDiff(now, due) >= 0; }
