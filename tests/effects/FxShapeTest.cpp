// The shape painter: outline points of each kind, the square box, the shadow's room,
// the LED's rectangle and its bevel edges, the caller's outline given back, and text
// letters that show a fill.
#include <gtest/gtest.h>

#include "effects/fxshapA.h"
#include "tests/effects/EffectsTestSupport.h"

namespace {

// Copies the list into a vector by reading each index from 0 to Count() - 1 with GetListPoint, so
// a whole outline can be compared with one EXPECT_EQ. An empty list gives an empty vector.
std::vector<TPoint> Points(const TFxPointList& list) {
    std::vector<TPoint> points;
    for (int i = 0; i < list.Count(); ++i) {
        TPoint p;
        GetListPoint(&list, i, p);
        points.push_back(p);
    }
    return points;
}

// Each case gives the outer box, then the inner box that the pen's width moves in. The numbers fit
// an inset of width / 2 at the top-left and (width - 1) / 2 at the bottom-right: width 3 gives 1
// and 1, so (29, 19); width 2 gives 1 and 0. Widths 0 and 1 leave both boxes equal.
TEST(FxShapeOutline, EllipseAndRectangleKeepTheBoxAndItsPenInset) {
    struct Case {
        int kind, width;
        std::vector<TPoint> points;
    } cases[] = {
        {0, 1, {{0, 0}, {30, 20}, {0, 0}, {30, 20}}},
        {1, 2, {{0, 0}, {30, 20}, {1, 1}, {30, 20}}},  // the LED: r = 1, s = 0
        {1, 3, {{0, 0}, {30, 20}, {1, 1}, {29, 19}}},
        {0, 0, {{0, 0}, {30, 20}, {0, 0}, {30, 20}}},
    };
    for (const Case& c : cases) {
        TFxSimpleBevel bevel;
        bevel.SetWidth(c.width);
        TFxPointList list;
        // The seeded (9, 9) would stand first in the result if DrawLightShapeOutline appended to
        // the list, so every expected vector would fail.
        AddListPoint(&list, Point(9, 9));  // cleared first
        // No shadow is passed and the last argument is false, so the box is used as given. The
        // next test shows that true makes the box square.
        DrawLightShapeOutline(Rect(0, 0, 30, 20), c.kind, &list, nullptr, &bevel, 0, false);
        EXPECT_EQ(Points(list), c.points) << c.kind << "/" << c.width;
    }
}

// With the last argument true, the box becomes a square whose side is the shorter side of the
// rectangle, centred on the longer one. For a 40 x 20 rectangle the side is 20 and the square
// starts at (40 - 20) / 2 = 10, so it spans 10..30.
TEST(FxShapeOutline, SquareBoxIsCentredAndTheShadowMakesRoom) {
    TFxSimpleBevel bevel;
    bevel.SetWidth(1);
    TFxPointList list;
    DrawLightShapeOutline(Rect(0, 0, 40, 20), 1, &list, nullptr, &bevel, 0, true);
    EXPECT_EQ(Points(list)[0], Point(10, 0));
    EXPECT_EQ(Points(list)[1], Point(30, 20));
    // The same list is reused, so only the first two points of the new outline are compared.
    DrawLightShapeOutline(Rect(0, 0, 20, 40), 0, &list, nullptr, &bevel, 0, true);
    EXPECT_EQ(Points(list)[0], Point(0, 10));
    EXPECT_EQ(Points(list)[1], Point(20, 30));

    TFxShadow shadow;  // solid, depth 6
    // A solid shadow of depth 6 moves the body's top-left corner in by 6 on both axes. The
    // bottom-right corner stays at (40, 30).
    DrawLightShapeOutline(Rect(0, 0, 40, 30), 1, &list, &shadow, &bevel, 0, false);
    EXPECT_EQ(Points(list)[0], Point(6, 6));
    EXPECT_EQ(Points(list)[1], Point(40, 30));
    shadow.SetStyle(hssNone);
    // With style hssNone, the shadow takes no room even though its depth is unchanged.
    DrawLightShapeOutline(Rect(0, 0, 40, 30), 1, &list, &shadow, &bevel, 0, false);
    EXPECT_EQ(Points(list)[0], Point(0, 0));
}

// A box of 34 x 20 keeps the half width of 17 and the half height of 10 whole. Every polygon kind
// gives its outer points, then the same number of inner points.
TEST(FxShapeOutline, PolygonKindsHaveTheirOuterPoints) {
    TFxSimpleBevel bevel;
    bevel.SetWidth(0);
    struct Case {
        int kind;
        std::vector<TPoint> outer;
    } cases[] = {
        {3, {{17, 0}, {34, 20}, {0, 20}}},
        {4, {{0, 0}, {34, 10}, {0, 20}}},
        {5, {{0, 0}, {34, 0}, {17, 20}}},
        {6, {{34, 0}, {0, 10}, {34, 20}}},
        {7, {{17, 0}, {34, 10}, {17, 20}, {0, 10}}},
        {8, {{17, 0}, {34, 4}, {34, 16}, {17, 20}, {0, 16}, {0, 4}}},
        // a = round(34 / 3.414) = 10, a2 = 10 + 14; b = round(20 / 3.414) = 6, b2 = 6 + 8
        {9, {{10, 0}, {24, 0}, {34, 6}, {34, 14}, {24, 20}, {10, 20}, {0, 14}, {0, 6}}},
    };
    for (const Case& c : cases) {
        TFxPointList list;
        DrawLightShapeOutline(Rect(0, 0, 34, 20), c.kind, &list, nullptr, &bevel, 0, false);
        const std::vector<TPoint> points = Points(list);
        // This is an ASSERT so that the slice below never reads past the end of the vector.
        ASSERT_EQ(points.size(), 2 * c.outer.size()) << c.kind;
        EXPECT_EQ(std::vector<TPoint>(points.begin(), points.begin() + c.outer.size()), c.outer) << c.kind;
    }
    // The star of kind 10 has 20 points, counted like the polygons as outer and inner points. Only
    // the count and the top-centre tip are checked.
    TFxPointList star;
    DrawLightShapeOutline(Rect(0, 0, 34, 20), 10, &star, nullptr, &bevel, 0, false);
    ASSERT_EQ(star.Count(), 20);
    EXPECT_EQ(Points(star)[0], Point(17, 0));
}

// The four inner points follow the four outer ones of the diamond. Those on the top and left move
// in by r = 2, for example (10, 0) to (10, 2). Those on the bottom and right move in by s = 1, for
// example (20, 10) to (19, 10).
TEST(FxShapeOutline, InnerPointsMoveInByHalfThePen) {
    TFxSimpleBevel bevel;
    bevel.SetWidth(4);  // r = 2, s = 1
    TFxPointList list;
    DrawLightShapeOutline(Rect(0, 0, 20, 20), 7, &list, nullptr, &bevel, 0, false);
    const std::vector<TPoint> points = Points(list);
    EXPECT_EQ(std::vector<TPoint>(points.begin() + 4, points.end()),
              (std::vector<TPoint>{{10, 2}, {19, 10}, {10, 19}, {2, 10}}));
}

// Owns a white bitmap of w x h through unique_ptr, so the bitmap is freed with the Canvas. At
// reads one pixel of the bitmap's canvas.
struct Canvas {
    std::unique_ptr<TBitmap> bitmap;
    Canvas(int w, int h) : bitmap(SolidBitmap(w, h, clWhite)) {}
    TCanvas* C() { return bitmap->Canvas(); }
    TColor At(int x, int y) { return C()->Pixels(x, y); }
};

// The shape of kind over the whole 20 x 20 canvas in a brush of color, as an LED draws it.
void DrawLed(Canvas& c, int kind, const TFxSimpleBevel& bevel, TColor color) {
    // The brush carries the LED's colour. Both colour arguments are white and no fill bitmap,
    // shadow or outline list is passed.
    TBrush brush;
    brush.SetColor(color);
    DrawShape(Rect(0, 0, 20, 20), c.C(), kind, clWhite, clWhite, nullptr, nullptr, &bevel, 0, &brush, false, nullptr);
}

// With width 0 no pen is drawn, and the fill covers x 0..18 only. The right and bottom edges of
// the box stay unpainted.
TEST(FxDrawShape, RectangleWithoutBevelIsTheBoxWithoutAPen) {
    Canvas c(20, 20);
    TFxSimpleBevel bevel;
    bevel.SetWidth(0);
    DrawLed(c, 1, bevel, clRed);
    EXPECT_EQ(c.At(0, 0), clRed);
    EXPECT_EQ(c.At(18, 18), clRed);
    EXPECT_EQ(c.At(19, 10), clWhite);  // no pen: the fill stops one short
}

// Pixels 0 and 1 on the left are the frame of width 2, and pixel 2 is already the body. On the
// right only pixel 19 is checked.
TEST(FxDrawShape, TheLedsRectangleHasABlackFrameOfTwo) {
    Canvas c(20, 20);
    TFxSimpleBevel bevel;  // black, 2, normal
    DrawLed(c, 1, bevel, clLime);
    EXPECT_EQ(c.At(0, 10), clBlack);
    EXPECT_EQ(c.At(1, 10), clBlack);
    EXPECT_EQ(c.At(2, 10), clLime);
    EXPECT_EQ(c.At(10, 10), clLime);
    EXPECT_EQ(c.At(19, 10), clBlack);
}

// The inset style paints the shadow colour on the top and left edges and the light colour on the
// bottom and right. The ellipse of kind 0 keeps the same split.
TEST(FxDrawShape, InsetBevelEdgesAreDarkAboveAndLightBelow) {
    Canvas c(20, 20);
    TFxSimpleBevel bevel;
    bevel.SetStyle(sbInset);
    bevel.SetShadowColor(clRed);
    bevel.SetLightColor(clBlue);
    DrawLed(c, 1, bevel, clLime);
    EXPECT_EQ(c.At(10, 1), clRed);   // top
    EXPECT_EQ(c.At(1, 10), clRed);   // left
    EXPECT_EQ(c.At(10, 19), clBlue);  // bottom
    EXPECT_EQ(c.At(19, 10), clBlue);  // right
    EXPECT_EQ(c.At(10, 10), clLime);

    Canvas round(20, 20);
    DrawLed(round, 0, bevel, clLime);
    // The arcs meet at the upper-right and lower-left: top and left dark, bottom and right light.
    EXPECT_EQ(round.At(10, 1), clRed);
    EXPECT_EQ(round.At(1, 10), clRed);
    EXPECT_EQ(round.At(10, 19), clBlue);
    EXPECT_EQ(round.At(19, 10), clBlue);
    EXPECT_EQ(round.At(10, 10), clLime);
}

// The outline is computed first with the same rectangle, kind, shadow and bevel. DrawShape is then
// handed that list and must leave it as it was, while it paints the body and a grey shadow of
// depth 4.
TEST(FxDrawShape, GivesTheCallersOutlineBackAndPaintsTheShadow) {
    Canvas c(40, 40);
    TFxSimpleBevel bevel;
    bevel.SetWidth(1);
    TFxShadow shadow;
    shadow.SetDepth(4);
    shadow.SetColor(clGray);
    TFxPointList list;
    DrawLightShapeOutline(Rect(5, 5, 35, 35), 3, &list, &shadow, &bevel, 0, false);
    const std::vector<TPoint> before = Points(list);
    TBrush brush;
    brush.SetColor(clYellow);
    DrawShape(Rect(5, 5, 35, 35), c.C(), 3, clWhite, clWhite, nullptr, &shadow, &bevel, 0, &brush, false, &list);
    EXPECT_EQ(Points(list), before);
    EXPECT_EQ(c.At(33, 33), clGray);     // the shadow's bottom-right corner
    EXPECT_EQ(c.At(17, 25), clYellow);  // the body, up and left of it
    EXPECT_EQ(c.At(2, 2), clWhite);

    // The tracing style paints the shadow as a checker, so two neighbouring pixels differ. The
    // reused list must still come back unchanged.
    shadow.SetStyle(hssTracing);
    Canvas traced(40, 40);
    DrawShape(Rect(5, 5, 35, 35), traced.C(), 3, clWhite, clWhite, nullptr, &shadow, &bevel, 0, &brush, false, &list);
    EXPECT_EQ(Points(list), before);
    // A checker of grey and white under the corner of the shadow.
    EXPECT_NE(traced.At(33, 33), traced.At(32, 33));
}

// No brush is passed, only a 4 x 4 fuchsia fill bitmap. The centre of the diamond of kind 7 shows
// the fill, and its corner at (1, 1) keeps the canvas's white.
TEST(FxDrawShape, AFillBitmapShowsThroughTheShape) {
    Canvas c(20, 20);
    auto fill = SolidBitmap(4, 4, clFuchsia);
    TFxSimpleBevel bevel;
    bevel.SetWidth(0);
    DrawShape(Rect(0, 0, 20, 20), c.C(), 7, clWhite, clAqua, fill.get(), nullptr, &bevel, 0, nullptr, false, nullptr);
    EXPECT_EQ(c.At(10, 10), clFuchsia);
    EXPECT_EQ(c.At(1, 1), clWhite);  // outside the diamond the canvas stays
}

// The text bitmap sits at (2, 1) on the canvas. Its black columns 0..2 take the red fill, at
// canvas (2, 1) and (4, 2). Its white columns 3..4 let the blue through, at canvas (5, 1). Its
// green column 5 is copied as it is, at canvas (7, 1).
TEST(FxTextWithFill, LettersShowTheFillAndTheBackgroundStaysTransparent) {
    auto text = SolidBitmap(6, 2, clWhite);
    text->Canvas()->Brush()->SetColor(clBlack);
    text->Canvas()->FillRect(Rect(0, 0, 3, 2));  // the "letters"
    text->Canvas()->Brush()->SetColor(clGreen);
    text->Canvas()->FillRect(Rect(5, 0, 6, 2));  // a 3D pass in another colour
    auto fill = SolidBitmap(2, 2, clRed);         // tiled over the text
    Canvas c(10, 4);
    c.C()->Brush()->SetColor(clBlue);
    c.C()->FillRect(Rect(0, 0, 10, 4));
    DrawTextWithFill(c.C(), Rect(2, 1, 8, 3), text.get(), clWhite, clBlack, fill.get());
    EXPECT_EQ(c.At(2, 1), clRed);
    EXPECT_EQ(c.At(4, 2), clRed);
    EXPECT_EQ(c.At(5, 1), clBlue);
    EXPECT_EQ(c.At(7, 1), clGreen);
    EXPECT_EQ(c.At(0, 0), clBlue);
    // A null text bitmap is passed. The test requires only that the call returns, and it checks
    // nothing afterwards.
    DrawTextWithFill(c.C(), Rect(2, 1, 8, 3), nullptr, clWhite, clBlack, fill.get());  // nothing
}

// OffsetPoints takes a count, then dx and dy, so (3, 4) becomes (13, 3). OffsetPointList accepts a
// null list, and it moves (5, 5) by (-2, 3) to (3, 8).
TEST(FxShapeOutline, OffsetsMoveEveryPoint) {
    TPoint points[] = {{1, 2}, {3, 4}};
    OffsetPoints(points, 2, 10, -1);
    EXPECT_EQ(points[1], Point(13, 3));
    TFxPointList list;
    AddListPoint(&list, Point(5, 5));
    OffsetPointList(&list, -2, 3);
    OffsetPointList(nullptr, 1, 1);
    EXPECT_EQ(Points(list), std::vector<TPoint>{Point(3, 8)});
}

}  // namespace
