// The drawing procedures: point packing, bevel rings, standard borders, gradient colours
// and their painting in each style, bitmap layouts and transparency, effect text, and
// the small geometry and path helpers.
#include <gtest/gtest.h>

#include <QRect>
#include <algorithm>

#include "effects/fxobjs.h"
#include "effects/fxprocs.h"
#include "effects/fxutils.h"
#include "tests/effects/EffectsTestSupport.h"

namespace {

using S = TFxBevelStyle;

TEST(FxPointList, PacksXUnsignedAndYSignedIn32Bits) {
    TFxPointList list;
    // These points hit the ends of the packed ranges: X runs from 0 to 65535 and Y from -32768 to
    // 32767.
    const TPoint points[] = {{0, 0}, {65535, -32768}, {1234, 32767}, {3, -1}};
    for (const TPoint& p : points) AddListPoint(&list, p);
    ASSERT_EQ(list.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        // The point starts at -7,-7, so a read that wrote nothing would show up.
        TPoint back{-7, -7};
        GetListPoint(&list, i, back);
        EXPECT_EQ(back, points[i]) << i;
    }
    // X goes in the upper 16 bits and Y as 16-bit two's complement in the lower: (3, -1) →
    // 0x0003FFFF.
    EXPECT_EQ(static_cast<std::uint32_t>(list.Items(3)), (3u << 16) | 0xFFFFu);

    TPoint untouched{42, 43};
    // Index 4 (equal to Count) and -1 are outside the list. Reads leave the point untouched, and
    // the write neither stores anything nor grows the list.
    GetListPoint(&list, 4, untouched);
    GetListPoint(&list, -1, untouched);
    EXPECT_EQ(untouched, Point(42, 43));
    SetListPoint(&list, 4, Point(1, 1));
    EXPECT_EQ(list.Count(), 4);
}

// A white canvas to draw on.
struct Surface {
    // Owns its bitmap. C and At are shorthand for its canvas and for reading one pixel.
    std::unique_ptr<TBitmap> bitmap;
    Surface(int w, int h, TColor color = clWhite) : bitmap(SolidBitmap(w, h, color)) {}
    TCanvas* C() { return bitmap->Canvas(); }
    TColor At(int x, int y) { return C()->Pixels(x, y); }
};

TEST(FxBevelFrame, NoRingForWidthZeroNoneOrShadow) {
    Surface s(10, 10);
    for (auto [style, width] : {std::pair{S::bvRaised, 0}, {S::bvNone, 2}, {S::bvShadow, 2}}) {
        TRect r = Rect(0, 0, 10, 10);
        // Width 0, bvNone and bvShadow draw no ring: the call returns false, leaves the rectangle
        // as it was, and paints nothing.
        EXPECT_FALSE(DrawBevelFrame(s.C(), r, style, width, clRed, clBlue));
        EXPECT_EQ(r, Rect(0, 0, 10, 10));
    }
    EXPECT_EQ(s.At(0, 0), clWhite);
}

TEST(FxBevelFrame, RingsLeaveTheirInsideAndPaintTheirSides) {
    // Each case gives a style, a width, the rectangle left inside, the expected colours of the
    // top-left and bottom-right sides, and the right-side column to probe.
    struct Case {
        S style;
        int width;
        TRect inside;
        TColor topLeft, bottomRight;  // the outermost pixels of the sides
        int right;                    // the outermost column painted on the right
    } cases[] = {
        {S::bvRaised, 1, Rect(1, 1, 19, 19), clBlue, clRed, 19},
        {S::bvLowered, 1, Rect(1, 1, 19, 19), clRed, clBlue, 19},
        {S::bvNormal, 1, Rect(1, 1, 19, 19), clBlack, clBlack, 19},
        // The wide band's polygon ends at Right - 1, which a fill leaves out.
        {S::bvRaised, 3, Rect(3, 3, 16, 17), clBlue, clRed, 18},
        {S::bvLowered, 3, Rect(3, 3, 16, 17), clRed, clBlue, 18},
        {S::bvFrameRaised, 2, Rect(3, 3, 17, 17), clBlue, clRed, 19},
        {S::bvFrameLowered, 1, Rect(2, 2, 18, 18), clRed, clBlue, 19},
    };
    // Raised rings put the light colour (blue) top-left and the shadow colour (red) bottom-right.
    // Lowered rings swap them, and bvNormal is black on both. A framed ring of width w takes w + 1
    // pixels per side.
    for (const Case& c : cases) {
        Surface s(20, 20);
        TRect r = Rect(0, 0, 20, 20);
        ASSERT_TRUE(DrawBevelFrame(s.C(), r, c.style, c.width, /*shadow*/ clRed, /*light*/ clBlue));
        const std::string what = std::to_string(int(c.style)) + "/" + std::to_string(c.width);
        EXPECT_EQ(r, c.inside) << what;
        // The probes are the top at (5,0), the left at (0,5), the right at (right,10) and the
        // bottom at (10,19). The centre (10,10) must stay white.
        EXPECT_EQ(s.At(5, 0), c.topLeft) << what;
        EXPECT_EQ(s.At(0, 5), c.topLeft) << what;
        EXPECT_EQ(s.At(c.right, 10), c.bottomRight) << what;
        EXPECT_EQ(s.At(10, 19), c.bottomRight) << what;
        EXPECT_EQ(s.At(10, 10), clWhite) << what;
    }
}

TEST(FxBevelFrame, ShadowBevelStandsUpLeftOfItsShadow) {
    Surface s(30, 30);
    TRect r = Rect(0, 0, 30, 30);
    // The expected face spans (1,1)-(25,25). Taking its 2-pixel outline off each side gives the
    // returned rectangle (3,3,23,23).
    EXPECT_TRUE(DrawShadowBevel(s.C(), r, clBlack, false, 2, 4, clYellow, clGray));
    EXPECT_EQ(r, Rect(3, 3, 23, 23));     // the face (1,1)-(25,25) inside its 2-pixel pen
    EXPECT_EQ(s.At(28, 28), clGray);      // the shadow
    // Right of the face but above the shadow, the face colour is painted rather than the canvas
    // being left showing.
    EXPECT_EQ(s.At(28, 1), clYellow);     // the face colour outside, not transparent
    EXPECT_EQ(s.At(1, 10), clBlack);      // the outline
    EXPECT_EQ(s.At(12, 12), clYellow);
}

TEST(FxStandardBorder, WidthsAndTheRectangleLeftInside) {
    EXPECT_EQ(StandardBorderWidth(lsNone), 0);
    // lsNone takes 0 pixels, the single styles take 1, and every other listed style takes 2.
    for (TFxBorderStyle style : {lsSingle, lsSingleRaised, lsSingleLowered}) EXPECT_EQ(StandardBorderWidth(style), 1);
    for (TFxBorderStyle style : {lsLowered, lsRaised, lsRaisedspb, lsLoweredspb, lsFrameInset, lsFrameOffset,
                                 lsWindowBorder, lsDoubleRaised, lsDoubleLowered})
        EXPECT_EQ(StandardBorderWidth(style), 2);
    struct Case {
        TFxBorderStyle style;
        TRect inside;
    } cases[] = {{lsNone, Rect(0, 0, 20, 20)},         {lsSingle, Rect(1, 1, 20, 20)},
                 {lsSingleLowered, Rect(1, 1, 19, 19)}, {lsLowered, Rect(2, 2, 18, 18)},
                 {lsWindowBorder, Rect(2, 2, 18, 18)},  {lsDoubleRaised, Rect(2, 2, 18, 18)},
                 {lsRaisedspb, Rect(1, 1, 18, 18)},     {lsLoweredspb, Rect(2, 2, 19, 19)}};
    for (const Case& c : cases) {
        Surface s(20, 20);
        TRect r = Rect(0, 0, 20, 20);
        EXPECT_TRUE(DrawStandardBorder(s.C(), r, c.style, 0));
        EXPECT_EQ(r, c.inside) << c.style;
    }
}

TEST(FxGradientColors, BothEndsExactAndEvenSteps) {
    std::vector<TColor> list;
    BuildGradientColors(clBlack, clWhite, 16, &list);
    ASSERT_EQ(list.size(), 16u);
    // 16 colours from 0 to 255 step by 255 / 15 = 17, so entry i is 17·i and both ends are exact.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(list[i], RGB(17 * i, 17 * i, 17 * i));
    BuildGradientColors(RGB(10, 200, 30), RGB(250, 0, 31), 2, &list);
    EXPECT_EQ(list, (std::vector<TColor>{RGB(10, 200, 30), RGB(250, 0, 31)}));
    // Equal ends given as a system colour resolve through ColorToRGB, so every entry holds its RGB
    // value.
    BuildGradientColors(clBtnFace, clBtnFace, 3, &list);
    EXPECT_EQ(list, std::vector<TColor>(3, ColorToRGB(clBtnFace)));
}

TEST(FxGradientColors, OneColourIsTheStartColourAndNoneLeavesTheList) {
    std::vector<TColor> list{clRed};
    // A count of 0 leaves the list as it was. A count of 1 gives just the start colour. A null
    // list pointer is accepted without fault.
    BuildGradientColors(clBlack, clWhite, 0, &list);
    EXPECT_EQ(list, std::vector<TColor>{clRed});
    BuildGradientColors(RGB(0, 0, 0), clWhite, 1, &list);
    EXPECT_EQ(list, std::vector<TColor>{clBlack});  // not a step of "-1" past black
    BuildGradientColors(clBlack, clWhite, 4, nullptr);
}

TEST(FxGradientColors, PaletteHoldsTheListsColours) {
    // There is no palette for a null or empty list. Otherwise the palette holds the list's colours
    // in order.
    EXPECT_EQ(CreateGradientPalette(nullptr), nullptr);
    std::vector<TColor> list;
    EXPECT_EQ(CreateGradientPalette(&list), nullptr);
    BuildGradientColors(clRed, clBlue, 5, &list);
    auto palette = CreateGradientPalette(&list);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->Entries, list);
}

// Where each style puts its first (outer) and last (inner) colour on a 20 x 10 area.
struct GradientCase {
    // Per style, a point expected to show the list's first colour and a point expected to show its
    // last.
    TFxGradientStyle style;
    TPoint start, end;
};
const GradientCase kGradientCases[] = {
    {gstHorizontal, {0, 5}, {19, 5}}, {gstVertical, {10, 0}, {10, 9}},   {gstSquare, {0, 0}, {10, 5}},
    {gstElliptic, {10, 0}, {10, 5}},  {gstTopLeft, {0, 0}, {19, 9}},     {gstTopRight, {19, 0}, {0, 9}},
    {gstBottomLeft, {0, 9}, {19, 0}}, {gstBottomRight, {19, 9}, {0, 0}},
};

TEST(FxFillGradient, EachStylePlacesItsColours) {
    std::vector<TColor> list;
    // With a two-colour red-to-blue list, every probed pixel must be one end or the other.
    BuildGradientColors(clRed, clBlue, 2, &list);
    for (const GradientCase& c : kGradientCases) {
        Surface s(20, 10);
        FillGradient(s.C(), Rect(0, 0, 20, 10), c.style, 0, &list);
        // The squares and ellipses grow from the middle: the first colour is outside.
        const bool fromMiddle = c.style == gstSquare || c.style == gstElliptic;
        EXPECT_EQ(s.At(c.start.X, c.start.Y), fromMiddle ? clBlue : clRed) << c.style;
        EXPECT_EQ(s.At(c.end.X, c.end.Y), fromMiddle ? clRed : clBlue) << c.style;
    }
}

TEST(FxFillGradient, OffscreenPaintsWhatDirectPaintingPaints) {
    std::vector<TColor> list;
    BuildGradientColors(clYellow, clNavy, 7, &list);
    for (const GradientCase& c : kGradientCases) {
        Surface direct(26, 18), offscreen(26, 18);
        // gfClip painting directly and gfOffscreen painting through a buffer must give identical
        // images. The pixels just outside the corners of (3,2,23,16) must stay white.
        FillGradient(direct.C(), Rect(3, 2, 23, 16), c.style, gfClip, &list);
        FillGradient(offscreen.C(), Rect(3, 2, 23, 16), c.style, gfOffscreen, &list);
        EXPECT_EQ(direct.bitmap->ToQImage(), offscreen.bitmap->ToQImage()) << c.style;
        EXPECT_EQ(direct.At(2, 1), clWhite) << c.style;  // nothing outside the rectangle
        EXPECT_EQ(direct.At(23, 16), clWhite) << c.style;
    }
}

TEST(FxFillGradient, MoreColoursThanPixelsStillReachTheRightEdge) {
    std::vector<TColor> list;
    BuildGradientColors(clRed, clBlue, 16, &list);
    Surface s(5, 2);
    // 16 colours over 5 pixels make stripes narrower than a pixel, so some colours never appear.
    FillGradient(s.C(), Rect(0, 0, 5, 2), gstHorizontal, 0, &list);
    // Some stripes are empty; every pixel still gets a colour of the list, in order.
    std::vector<TColor> row;
    for (int x = 0; x < 5; ++x) row.push_back(s.At(x, 0));
    // std::find returns the end when a colour is missing, which makes the index 16 and fails the
    // check below.
    auto index = [&](TColor c) { return std::find(list.begin(), list.end(), c) - list.begin(); };
    // Every pixel must come from the list, with indices rising strictly left to right. The last
    // pixel must hold index 14 or 15.
    for (int x = 0; x < 5; ++x) ASSERT_LT(index(row[x]), 16) << x;
    for (int x = 1; x < 5; ++x) EXPECT_GT(index(row[x]), index(row[x - 1]));
    EXPECT_GE(index(row[4]), 14);
}

TEST(FxFillGradient, OnePixelAndOneColourPaintWithoutFault) {
    std::vector<TColor> one{clGreen};
    for (const GradientCase& c : kGradientCases) {
        Surface s(3, 3);
        // A one-pixel rectangle with a one-colour list must paint nowhere outside it. The larger
        // area must be green at its centre.
        FillGradient(s.C(), Rect(1, 1, 2, 2), c.style, gfClip, &one);
        EXPECT_EQ(s.At(0, 0), clWhite) << c.style;
        Surface big(12, 8);
        FillGradient(big.C(), Rect(0, 0, 12, 8), c.style, 0, &one);
        EXPECT_EQ(big.At(6, 4), clGreen) << c.style;
    }
    Surface s(3, 3);
    // An empty rectangle and a null list both paint nothing and raise no fault.
    FillGradient(s.C(), Rect(1, 1, 1, 1), gstSquare, 0, &one);  // empty: nothing
    FillGradient(s.C(), Rect(0, 0, 3, 3), gstSquare, 0, nullptr);
    EXPECT_EQ(s.At(1, 1), clWhite);
}

TEST(FxBitmaps, LayoutsPlaceTheCopies) {
    struct Case {
        // Each case gives the draw flags, the source size, one pixel that must be red, and one
        // that must stay white; an X below 0 skips the white check.
        unsigned flags;
        int sw, sh;
        TPoint inside, outside;
    } cases[] = {
        {0, 4, 2, {3, 1}, {4, 1}},                               // own size at the top-left
        {dbCenter, 4, 2, {4, 3}, {3, 3}},                        // at (4, 3)
        {dbStretch, 4, 2, {11, 7}, {12, 7}},                     // the whole 12 x 8
        {dbStretch | dbKeepAspect, 4, 2, {11, 5}, {11, 6}},      // 12 x 6
        {dbStretch | dbKeepWidth, 4, 2, {11, 5}, {0, 6}},        // height 12 / 4 x 2 = 6
        {dbStretch | dbKeepHeight, 2, 4, {3, 7}, {4, 0}},        // width 8 / 4 x 2 = 4
        {dbTile, 5, 3, {13, 8}, {-1, -1}},                       // past the rectangle, unclipped
    };
    // keepAspect: scale min(12/4, 8/2) = 3 gives 12 × 6. Centred: ((12-4)/2, (8-2)/2) = (4,3).
    // keepHeight: 8 / 4 × 2 = 4 wide. 5 × 3 tiles at 10 and 6 run to (15,9).
    for (const Case& c : cases) {
        auto red = SolidBitmap(c.sw, c.sh, clRed);
        Surface s(14, 9);
        // The 14 × 9 surface is bigger than the 12 × 8 target, so anything drawn past the target
        // can be seen.
        DrawBitmapNoClip(s.C(), Rect(0, 0, 12, 8), red.get(), clNone, c.flags);
        EXPECT_EQ(s.At(c.inside.X, c.inside.Y), clRed) << c.flags;
        if (c.outside.X >= 0) {
            EXPECT_EQ(s.At(c.outside.X, c.outside.Y), clWhite) << c.flags;
        }
    }
}

TEST(FxBitmaps, ClipKeepsTilesInsideTheRectangle) {
    auto red = SolidBitmap(3, 3, clRed);
    Surface s(12, 12);
    // 3 × 3 tiles from (2,2) cover up to column and row 7. dbClip stops them at 6; without it,
    // pixel (7,7) is painted.
    DrawBitmapFlags(s.C(), Rect(2, 2, 7, 7), red.get(), clNone, dbTile | dbClip);
    EXPECT_EQ(s.At(6, 6), clRed);
    EXPECT_EQ(s.At(7, 7), clWhite);
    Surface unclipped(12, 12);
    DrawBitmapFlags(unclipped.C(), Rect(2, 2, 7, 7), red.get(), clNone, dbTile);
    EXPECT_EQ(unclipped.At(7, 7), clRed);
}

TEST(FxBitmaps, EmptySourcesDrawNothing) {
    TBitmap empty;
    Surface s(6, 6);
    // A zero-size bitmap, and source rectangles of zero width (2,2,2,4) and zero height (0,0,3,0),
    // each draw nothing.
    DrawBitmapFlags(s.C(), Rect(0, 0, 6, 6), &empty, clNone, dbTile | dbClip);
    DrawBitmapRect(s.C(), Rect(0, 0, 6, 6), s.C(), nullptr, nullptr, clNone, dbTile, Rect(2, 2, 2, 4));
    DrawBitmapRect(s.C(), Rect(0, 0, 6, 6), s.C(), nullptr, nullptr, clNone, dbStretch | dbKeepHeight, Rect(0, 0, 3, 0));
    EXPECT_EQ(s.At(0, 0), clWhite);
}

// A 4 x 2 bitmap: the left half red, the right half white.
std::unique_ptr<TBitmap> HalfRed() {
    // Columns 0 and 1 are red, columns 2 and 3 white.
    auto bitmap = SolidBitmap(4, 2, clWhite);
    bitmap->Canvas()->Brush()->SetColor(clRed);
    bitmap->Canvas()->FillRect(Rect(0, 0, 2, 2));
    return bitmap;
}

TEST(FxBitmaps, TransparentColourLetsTheSurfaceShow) {
    auto picture = HalfRed();
    Surface s(8, 4, clBlue);
    // Stretched ×2 to 8 × 4 with white as the transparent colour: columns 0-3 turn red and the
    // blue surface shows at column 6.
    DrawBitmapNoClip(s.C(), Rect(0, 0, 8, 4), picture.get(), clWhite, dbTransparent | dbStretch);
    EXPECT_EQ(s.At(1, 1), clRed);
    EXPECT_EQ(s.At(6, 1), clBlue);

    TBitmap mask, image;
    // The mask comes out monochrome: white where the source has the transparent colour, black
    // elsewhere. The image keeps the other pixels and blacks out the transparent ones.
    MakeBitmapMask(picture.get(), &mask, &image, clWhite);
    EXPECT_TRUE(mask.Monochrome());
    EXPECT_EQ(mask.Canvas()->Pixels(3, 0), clWhite);  // transparent
    EXPECT_EQ(mask.Canvas()->Pixels(0, 0), clBlack);
    EXPECT_EQ(image.Canvas()->Pixels(3, 0), clBlack);  // blacked out for the OR
    EXPECT_EQ(image.Canvas()->Pixels(0, 0), clRed);
}

TEST(FxBitmaps, BrushCopyShowsTheBrushForTheColour) {
    auto picture = HalfRed();
    Surface s(4, 2, clBlue);
    s.C()->Brush()->SetColor(clYellow);
    // With dbBrushCopy, pixels of the given colour (white) show the canvas brush colour (yellow)
    // while red stays red.
    DrawBitmapFlags(s.C(), Rect(0, 0, 4, 2), picture.get(), clWhite, dbBrushCopy);
    EXPECT_EQ(s.At(0, 0), clRed);
    EXPECT_EQ(s.At(3, 0), clYellow);
}

TEST(FxBitmaps, FillBitmapColourSizesAndFills) {
    TBitmap bitmap;
    // FillBitmapColor sizes the bitmap to the rectangle, 8 - 5 = 3 by 9 - 5 = 4, and fills it. A
    // zero-width rectangle leaves it empty.
    FillBitmapColor(&bitmap, Rect(5, 5, 5, 9), clRed);  // empty: nothing
    EXPECT_TRUE(bitmap.Empty());
    FillBitmapColor(&bitmap, Rect(5, 5, 8, 9), clRed);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 4);
    EXPECT_EQ(bitmap.Canvas()->Pixels(2, 3), clRed);
}

TEST(FxLightColors, PairsOfEachFamily) {
    struct Case {
        TFxLightColor value;
        TColor bright, dark;
    } cases[] = {{lcNone, clBtnFace, clBtnFace}, {lcBlue, 0xFF0000, 0x800000},   {lcRed, 0x0000FF, 0x000080},
                 {lcGreen, 0x00FF00, 0x008000},  {lcYellow, 0x00FFFF, 0x008080}, {lcMarine, 0xFFFF00, 0x808000},
                 {lcPurple, 0xFF00FF, 0x800080}};
    for (const Case& c : cases) {
        TColor bright = 0, dark = 0;
        LightColorPair(c.value, bright, dark);
        EXPECT_EQ(bright, c.bright) << c.value;
        EXPECT_EQ(dark, c.dark) << c.value;
    }
}

TEST(FxAlign, NinePlacesOfARectangle) {
    // Inner 10 × 4 in outer 30 × 20 at (5,5): X is 5, 5 + (30-10)/2 = 15 or 35 - 10 = 25, and Y is
    // 5, 13 or 21. The alignments run row by row from agTopLeft and index expected.
    const TRect inner = Rect(0, 0, 10, 4), outer = Rect(5, 5, 35, 25);
    const TPoint expected[] = {{5, 5},  {15, 5},  {25, 5},  {5, 13}, {15, 13},
                               {25, 13}, {5, 21}, {15, 21}, {25, 21}};
    for (int a = agTopLeft; a <= agBottomRight; ++a) {
        const TRect r = AlignRectInRect(static_cast<TFxAlignment>(a), inner, outer);
        EXPECT_EQ(r.TopLeft(), expected[a]) << a;
        EXPECT_EQ(r.Width(), 10);
        EXPECT_EQ(r.Height(), 4);
    }
    // agTopLeft needs no flags. The other alignments map to vertical and horizontal text-format
    // flags.
    EXPECT_EQ(AlignmentTextFormat(agTopLeft), 0u);
    EXPECT_EQ(AlignmentTextFormat(agCenter), DT_VCENTER | DT_CENTER);
    EXPECT_EQ(AlignmentTextFormat(agBottomRight), DT_BOTTOM | DT_RIGHT);
}

TEST(FxGeometry, AspectRotationAndExtremes) {
    // 40 × 30 into 120 × 90 fits exactly. Into 20 wide it becomes 20 × 15 at the top-left. A
    // zero-width source gives an empty rectangle at the target's corner.
    EXPECT_EQ(FitRectKeepAspect(Rect(0, 0, 40, 30), Rect(10, 10, 130, 100)), Rect(10, 10, 130, 100));
    EXPECT_EQ(FitRectKeepAspect(Rect(0, 0, 40, 30), Rect(0, 0, 20, 100)), Rect(0, 0, 20, 15));
    EXPECT_EQ(FitRectKeepAspect(Rect(0, 0, 0, 30), Rect(3, 4, 20, 100)), Rect(3, 4, 3, 4));

    TRect r = Rect(5, 5, 45, 25);
    // Angle 0 leaves the rectangle alone. Angle 90 gives a 20 × 40 box at the origin; angle 180
    // keeps the size.
    RotatedRectBounds(r, 0);
    EXPECT_EQ(r, Rect(5, 5, 45, 25));
    RotatedRectBounds(r, 90);
    EXPECT_EQ(r, Rect(0, 0, 20, 40));
    r = Rect(0, 0, 40, 20);
    RotatedRectBounds(r, 180);
    EXPECT_EQ(r, Rect(0, 0, 40, 20));
    r = Rect(0, 0, 20, 20);
    RotatedRectBounds(r, 45);
    EXPECT_EQ(r, Rect(0, 0, 28, 28));  // 2 x round(10 cos 45 + 10 sin 45)

    // MaxIntValue of an empty list is 0.
    EXPECT_EQ(MaxIntValue({3, -7, 12, 0}), 12);
    EXPECT_EQ(MinIntValue({3, -7, 12, 0}), -7);
    EXPECT_EQ(MinExtValue({2.5L, -0.25L}), -0.25L);
    EXPECT_EQ(MaxIntValue({}), 0);
}

TEST(FxPaths, BlanksAndBackslashes) {
    // IsBlank is true for empty or all-space text. AddBackslash turns blank text into a single
    // backslash and never doubles one. RemoveBackslash strips a single trailing one and leaves
    // blank text unchanged.
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("   "));
    EXPECT_FALSE(IsBlank(" a "));
    EXPECT_EQ(AddBackslash(""), "\\");
    EXPECT_EQ(AddBackslash("  "), "\\");
    EXPECT_EQ(AddBackslash("C:"), "C:\\");
    EXPECT_EQ(AddBackslash("C:\\"), "C:\\");
    EXPECT_EQ(RemoveBackslash("C:\\"), "C:");
    EXPECT_EQ(RemoveBackslash("C:\\a"), "C:\\a");
    EXPECT_EQ(RemoveBackslash("  "), "  ");
    // ppFixed gives an empty prefix either way. The true form ends in a backslash that the false
    // form lacks, as the program directory shows.
    EXPECT_EQ(GetPrefixPath(ppFixed, true), "");
    EXPECT_EQ(GetPrefixPath(ppFixed, false), "");
    const std::string program = GetPrefixPath(ppProgram, true);
    EXPECT_EQ(program.back(), '\\');
    EXPECT_EQ(GetPrefixPath(ppProgram, false) + "\\", program);
    EXPECT_EQ(program, ProgramDirectory());
    EXPECT_EQ(GetPrefixPath(ppWindows, true), WindowsDirectory() + "\\");
    EXPECT_EQ(GetPrefixPath(ppSystem, false), SystemDirectory());
}

// Arial of 14 pixels (the toolkit made first, for its fonts).
std::unique_ptr<TFont> Arial() {
    // The throwaway bitmap brings up the toolkit first, because fonts need it.
    SolidBitmap(1, 1, clWhite);
    auto font = std::make_unique<TFont>();
    font->SetName("Arial");
    font->SetHeight(-14);
    return font;
}

TEST(FxEffectText, MeasuresAnEmptyTextAsOneSpaceAndAddsTheEffect) {
    const auto font = Arial();
    // Each rectangle starts 100 wide and 0 high, and measuring fills in its bottom.
    TRect space = Rect(0, 0, 100, 0), empty = space, accel = space;
    MeasureEffectTextScreen(" ", nullptr, 0, true, false, font.get(), space);
    MeasureEffectTextScreen("", nullptr, 0, true, false, font.get(), empty);
    MeasureEffectTextScreen("&", nullptr, 0, true, false, font.get(), accel);
    // Empty text and a lone ampersand both measure as one space, so the height never collapses to
    // nothing.
    EXPECT_EQ(empty, space);
    EXPECT_EQ(accel, space);
    EXPECT_GT(space.Bottom, 2);

    TRect plain = Rect(0, 0, 100, 0), raised = plain, beveled = plain;
    TFx3DCaption effect;
    effect.SetStyle(tdRaisedShadow);
    effect.SetLightDepth(2);
    effect.SetShadowDepth(3);
    MeasureEffectTextScreen("Text", nullptr, 0, false, false, font.get(), plain);
    MeasureEffectTextScreen("Text", &effect, 0, false, false, font.get(), raised);
    MeasureEffectTextScreen("Text", nullptr, 2, false, false, font.get(), beveled);
    // Light depth 2 plus shadow depth 3 widen and heighten the measure by 5. A bevel of 2 adds
    // (2+1)×2 = 6 instead of 2, so 4 more.
    EXPECT_EQ(raised.Right, plain.Right + 5);
    EXPECT_EQ(raised.Bottom, plain.Bottom + 5);
    EXPECT_EQ(beveled.Right, plain.Right + 4);  // (2 + 1) x 2 instead of (0 + 1) x 2
}

TEST(FxEffectText, TracingWidensTheMeasure) {
    const auto font = Arial();
    TFx3DCaption traced;
    traced.SetTracing(3);
    TRect plain = Rect(0, 0, 200, 0), wide = plain;
    MeasureEffectTextScreen("Tracing", nullptr, 0, false, false, font.get(), plain);
    MeasureEffectTextScreen("Tracing", &traced, 0, false, false, font.get(), wide);
    // Tracing 3 between the seven letters adds at least 3 × 6 pixels.
    EXPECT_GE(wide.Right, plain.Right + 3 * 6);
}

TEST(FxEffectText, RotatedMeasurePlacesTheTextWithoutTellingTheOwner) {
    const auto font = Arial();
    TFxEffectCaption caption;
    caption.SetAngle(90);
    int notices = 0;
    // The counter is set after the angle, so it only sees notices sent by the measuring calls
    // below.
    caption.OnChange = [&](TObject*) { ++notices; };
    TRect flat = Rect(0, 0, 0, 0), turned = flat;
    TFxEffectCaption level;
    MeasureEffectTextScreen("Rotated", &level, 0, false, false, font.get(), flat);
    MeasureEffectTextScreen("Rotated", &caption, 0, false, false, font.get(), turned);
    EXPECT_EQ(notices, 0);
    // At 90 degrees width and height swap, within 2 pixels. PosX and PosY are written during
    // measuring without any notice.
    EXPECT_NEAR(turned.Right, flat.Bottom, 2);  // width and height change places
    EXPECT_NEAR(turned.Bottom, flat.Right, 2);
    // Turned up by 90 degrees the text starts at the bottom-left, reading upwards.
    EXPECT_LT(caption.PosX(), turned.Right / 2);
    EXPECT_GT(caption.PosY(), turned.Bottom / 2);
}

// The bounding box of the pixels of one colour.
QRect PixelsOf(TBitmap& bitmap, TColor color) {
    // A QRect starts empty and grows by union with each matching pixel, so it stays empty if no
    // pixel has the colour.
    QRect box;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Canvas()->Pixels(x, y) == color) box |= QRect(x, y, 1, 1);
    return box;
}

// A white surface of 80 x 30 whose canvas writes in black Arial of 16 pixels.
std::unique_ptr<TBitmap> TextSurface() {
    auto bitmap = SolidBitmap(80, 30, clWhite);
    bitmap->Canvas()->Font()->SetName("Arial");
    bitmap->Canvas()->Font()->SetHeight(-16);
    bitmap->Canvas()->Font()->SetColor(clBlack);
    return bitmap;
}

TEST(FxEffectText, PassesDrawShadowAndFaceApart) {
    auto bitmap = TextSurface();
    TCanvas* c = bitmap->Canvas();
    TFx3DCaption effect;
    effect.SetStyle(tdShadow);
    effect.SetShadowDepth(3);
    effect.SetShadowColor(clRed);
    // A red shadow 3 pixels deep under black text. The face hides the shadow's near corner, so the
    // far corners are compared instead.
    DrawEffectText(c, "Ix", &effect, nullptr, etEnabled, DT_SINGLELINE, Rect(2, 2, 78, 28));
    const QRect face = PixelsOf(*bitmap, clBlack), shadow = PixelsOf(*bitmap, clRed);
    ASSERT_FALSE(face.isEmpty());
    ASSERT_FALSE(shadow.isEmpty());
    // The face covers part of its shadow: compare the far corners.
    EXPECT_EQ(shadow.right(), face.right() + 3);
    EXPECT_EQ(shadow.bottom(), face.bottom() + 3);
    // The canvas's font colour and brush style are restored after drawing.
    EXPECT_EQ(c->Font()->Color(), clBlack);  // the canvas is given back as it was
    EXPECT_EQ(c->Brush()->Style(), bsSolid);
}

TEST(FxEffectText, DisabledTextIsGreyAndClippingHolds) {
    auto bitmap = TextSurface();
    TCanvas* c = bitmap->Canvas();
    TFx3DCaption effect;
    const TRect clip = Rect(0, 0, 12, 30);
    // etClip without etEnabled draws the text grey in clGrayText and not black. The clip rectangle
    // ends at column 12, so no grey pixel lies past column 11.
    DrawEffectText(c, "WWWW", &effect, &clip, etClip, DT_SINGLELINE, Rect(2, 2, 78, 28));
    EXPECT_TRUE(PixelsOf(*bitmap, clBlack).isEmpty());
    const QRect grey = PixelsOf(*bitmap, ColorToRGB(clGrayText));
    ASSERT_FALSE(grey.isEmpty());
    EXPECT_LE(grey.right(), 11);
}

}  // namespace
