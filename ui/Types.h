// Points, rectangles and the two integer-arithmetic helpers whose rounding the system's
// drawing code depends on. Rectangles follow the windowing API: Right and Bottom are
// exclusive. Plain data, no toolkit.
#pragma once

#include <algorithm>

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint& o) const { return X == o.X && Y == o.Y; }
    bool operator!=(const TPoint& o) const { return !(*this == o); }
};

struct TSize {
    int cx = 0;
    int cy = 0;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    TPoint TopLeft() const { return TPoint{Left, Top}; }
    TPoint BottomRight() const { return TPoint{Right, Bottom}; }
    bool operator==(const TRect& o) const {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
    bool operator!=(const TRect& o) const { return !(*this == o); }
};

inline TPoint Point(int x, int y) { return TPoint{x, y}; }
inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) {
    return TRect{left, top, left + width, top + height};
}
inline bool IsRectEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }
inline bool PtInRect(const TRect& r, const TPoint& p) {
    return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}
inline void InflateRect(TRect& r, int dx, int dy) {
    r.Left -= dx;
    r.Top -= dy;
    r.Right += dx;
    r.Bottom += dy;
}
inline void OffsetRect(TRect& r, int dx, int dy) {
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
}
// The overlap; an empty result is all zeros, as the windowing API returns it.
inline bool IntersectRect(TRect& out, const TRect& a, const TRect& b) {
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    if (IsRectEmpty(r)) {
        out = TRect{};
        return false;
    }
    out = r;
    return true;
}
inline bool UnionRect(TRect& out, const TRect& a, const TRect& b) {
    if (IsRectEmpty(a)) out = b;
    else if (IsRectEmpty(b)) out = a;
    else out = TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                     std::max(a.Bottom, b.Bottom)};
    return !IsRectEmpty(out);
}
// R moved, its size kept, so that it ends at or before Area's right and bottom edges and
// then starts at or after its left and top ones: a rectangle larger than Area starts at
// Area's left or top. Any int coordinates are safe, as long as R's size fits an int.
TRect MoveRectInside(const TRect& R, const TRect& Area);

// number × numerator / denominator with a 64-bit intermediate, rounded half away from
// zero; a zero denominator or a result outside 32 bits gives -1, as the windowing API does.
int MulDiv(int number, int numerator, int denominator);

// To the nearest integer, ties to the even one (the system's rounding everywhere).
long long Round(long double value);
