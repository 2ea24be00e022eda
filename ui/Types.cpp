/*
 * Implements the out-of-line geometry and arithmetic helpers: moving a rectangle inside an area,
 * scaling with rounded integer division, and rounding long doubles.
 */
#include "ui/Types.h"

#include <cmath>
#include <cstdint>
#include <limits>

TRect MoveRectInside(const TRect& R, const TRect& Area) {
    // In 64 bits: a stored rectangle may lie far out, where the distances pass an int.
    const long long width = static_cast<long long>(R.Right) - R.Left;
    const long long height = static_cast<long long>(R.Bottom) - R.Top;
    // The right-edge clamp comes before the left-edge one, so the left edge wins for an oversized
    // rectangle: width 300 in Area 0..200 gives min(Left, -100), then max with 0, so 0.
    const long long left = std::max<long long>(std::min<long long>(R.Left, Area.Right - width), Area.Left);
    const long long top = std::max<long long>(std::min<long long>(R.Top, Area.Bottom - height), Area.Top);
    return Bounds(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height));
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    // Half the divisor is added before dividing, so halves round away from zero: 5×1/2 gives
    // (5+1)/2 = 3, and -5×1/2 gives -3.
    std::int64_t magnitude = (std::llabs(product) + std::llabs(static_cast<std::int64_t>(denominator)) / 2) /
                             std::llabs(static_cast<std::int64_t>(denominator));
    bool negative = (product < 0) != (denominator < 0);
    std::int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) return -1;
    return static_cast<int>(result);
}

long long Round(long double value) {
    return static_cast<long long>(std::nearbyintl(value));  // default mode: ties to even
}
