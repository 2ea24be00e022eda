#include "ui/Types.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

TEST(TypesTest, MoveRectInsideKeepsTheSizeAndPrefersTheLeftAndTopEdges) {
    const TRect area = Rect(10, 20, 110, 220);
    struct Case {
        TRect in, out;
    } cases[] = {
        {Rect(30, 40, 60, 80), Rect(30, 40, 60, 80)},            // inside: unchanged
        {Rect(100, 200, 130, 240), Rect(80, 180, 110, 220)},     // past the right and bottom
        {Rect(-30, -40, 0, 0), Rect(10, 20, 40, 60)},            // before the left and top
        {Rect(50, 0, 250, 30), Rect(10, 20, 210, 50)},           // wider than the area
        {Bounds(INT_MIN, INT_MAX - 50, 40, 50), Bounds(10, 170, 40, 50)},  // as far out as an int goes
        {Bounds(INT_MAX - 40, INT_MIN, 40, 50), Bounds(70, 20, 40, 50)},
    };
    for (const Case& c : cases) EXPECT_EQ(MoveRectInside(c.in, area), c.out) << c.in.Left << "," << c.in.Top;
}

}  // namespace
