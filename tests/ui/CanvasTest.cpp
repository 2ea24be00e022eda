// The canvas keeps the windowing API's pixel rules: exclusive right and bottom edges,
// a clear pen shrinking filled shapes, XOR that undoes itself, pies by radial points,
// monochrome conversion by the text and background colours, raster operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "tests/ui/UiTestSupport.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"

namespace {

// A white w x h bitmap for one test to draw on; EnsureApplication runs before the bitmap is sized.
struct Surface {
    TBitmap bitmap;
    Surface(int w, int h) {
        EnsureApplication();
        bitmap.SetSize(w, h);
        bitmap.Canvas()->Brush()->SetColor(clWhite);
        bitmap.Canvas()->FillRect(Rect(0, 0, w, h));
    }
    TCanvas* C() { return bitmap.Canvas(); }
};

TEST(Canvas, FillRectLeavesRightAndBottomEdgesOut) {
    Surface s(20, 20);
    s.C()->Brush()->SetColor(clRed);
    // Fills x 2 to 6 and y 3 to 8: the right and bottom coordinates are exclusive.
    s.C()->FillRect(Rect(2, 3, 7, 9));
    EXPECT_EQ(s.C()->Pixels(2, 3), clRed);
    EXPECT_EQ(s.C()->Pixels(6, 8), clRed);
    EXPECT_EQ(s.C()->Pixels(7, 8), clWhite);
    EXPECT_EQ(s.C()->Pixels(6, 9), clWhite);
    EXPECT_EQ(s.C()->Pixels(1, 3), clWhite);
}

TEST(Canvas, RectangleOutlineAndClearPenShrink) {
    Surface s(20, 20);
    s.C()->Pen()->SetColor(clBlue);
    s.C()->Brush()->SetColor(clLime);
    // With a pen the outline covers 2 to 7 on both axes, and the brush fills inside it.
    s.C()->Rectangle(2, 2, 8, 8);
    EXPECT_EQ(s.C()->Pixels(2, 2), clBlue);
    EXPECT_EQ(s.C()->Pixels(7, 7), clBlue);
    EXPECT_EQ(s.C()->Pixels(8, 7), clWhite);
    EXPECT_EQ(s.C()->Pixels(4, 4), clLime);
    s.C()->Pen()->SetStyle(psClear);
    // Without a pen the fill ends one pixel earlier, covering 10 to 14, so 15 stays white.
    s.C()->Rectangle(10, 10, 16, 16);
    EXPECT_EQ(s.C()->Pixels(10, 10), clLime);
    EXPECT_EQ(s.C()->Pixels(14, 14), clLime);
    EXPECT_EQ(s.C()->Pixels(15, 14), clWhite);  // one pixel short without a pen
    EXPECT_EQ(s.C()->Pixels(14, 15), clWhite);
}

// A frame drawn with a clear brush keeps what lay inside it.
TEST(Canvas, RectangleWithAClearBrushDrawsOnlyTheOutline) {
    Surface s(20, 20);
    s.C()->Brush()->SetColor(clLime);
    s.C()->FillRect(Rect(0, 0, 20, 20));
    // bsClear leaves the interior unpainted, so the lime background shows through.
    s.C()->Brush()->SetStyle(bsClear);
    s.C()->Pen()->SetColor(clBlue);
    s.C()->Rectangle(2, 2, 8, 8);
    EXPECT_EQ(s.C()->Pixels(2, 2), clBlue);
    EXPECT_EQ(s.C()->Pixels(7, 5), clBlue);
    EXPECT_EQ(s.C()->Pixels(3, 3), clLime);
    EXPECT_EQ(s.C()->Pixels(6, 6), clLime);
}

TEST(Canvas, LineToLeavesTheEndPointOut) {
    Surface s(20, 20);
    s.C()->MoveTo(2, 5);
    // The end point 10 stays undrawn although the pen position moves there, so a following LineTo
    // starts from it without drawing it twice.
    s.C()->LineTo(10, 5);
    EXPECT_EQ(s.C()->Pixels(2, 5), clBlack);
    EXPECT_EQ(s.C()->Pixels(9, 5), clBlack);
    EXPECT_EQ(s.C()->Pixels(10, 5), clWhite);
    EXPECT_EQ(s.C()->PenPos(), Point(10, 5));
}

// Each shape is drawn twice in white with XOR, so every pixel flips twice and the bitmap must
// equal its earlier copy; a width-3 line and a focus rectangle are among them.
TEST(Canvas, XorDrawnTwiceLeavesNothing) {
    Surface s(40, 40);
    s.C()->Brush()->SetColor(clYellow);
    s.C()->FillRect(Rect(0, 0, 20, 40));
    QImage before = s.bitmap.ToQImage();
    s.C()->Pen()->SetMode(pmXor);
    s.C()->Pen()->SetColor(clWhite);
    for (int pass = 0; pass < 2; ++pass) {
        s.C()->Polyline({Point(1, 1), Point(35, 20), Point(5, 38), Point(1, 1)});
        // Each pass sets the widths in the same order, so the second pass repeats the first
        // exactly.
        s.C()->Pen()->SetWidth(3);
        s.C()->MoveTo(0, 30);
        s.C()->LineTo(39, 2);
        s.C()->Pen()->SetWidth(1);
        s.C()->DrawFocusRect(Rect(3, 3, 30, 30));
    }
    EXPECT_EQ(s.bitmap.ToQImage(), before);
}

TEST(Canvas, PieCoversOnlyTheSweepBetweenItsRadials) {
    Surface s(80, 80);
    s.C()->Pen()->SetStyle(psClear);
    s.C()->Brush()->SetColor(clBlue);
    // Counter-clockwise from the right radial to the top one: the upper-right quarter.
    s.C()->Pie(0, 0, 80, 80, 80, 40, 40, 0);
    EXPECT_EQ(s.C()->Pixels(60, 20), clBlue);
    EXPECT_EQ(s.C()->Pixels(20, 20), clWhite);
    EXPECT_EQ(s.C()->Pixels(60, 60), clWhite);
    EXPECT_EQ(s.C()->Pixels(20, 60), clWhite);
    // Coinciding radials make the whole ellipse.
    Surface full(80, 80);
    full.C()->Pen()->SetStyle(psClear);
    full.C()->Brush()->SetColor(clBlue);
    // Both radial points at (80,40).
    full.C()->Pie(0, 0, 80, 80, 80, 40, 80, 40);
    EXPECT_EQ(full.C()->Pixels(20, 60), clBlue);
}

TEST(Canvas, MonochromeBlitsMapThroughTextAndBackgroundColours) {
    EnsureApplication();
    TBitmap mono;
    mono.SetSize(2, 1);
    mono.SetMonochrome(true);
    // Black bits in the monochrome source take the destination's text colour and white bits its
    // background colour.
    mono.Canvas()->SetPixels(0, 0, clBlack);
    mono.Canvas()->SetPixels(1, 0, clWhite);
    Surface s(4, 1);
    s.C()->SetTextColor(clRed);
    s.C()->SetBkColor(clBlue);
    s.C()->BitBlt(0, 0, 2, 1, mono.Canvas(), 0, 0, SRCCOPY);
    EXPECT_EQ(s.C()->Pixels(0, 0), clRed);
    EXPECT_EQ(s.C()->Pixels(1, 0), clBlue);
    // Colour to monochrome: the source's background colour becomes white.
    TBitmap colour;
    colour.SetSize(2, 1);
    colour.Canvas()->SetPixels(0, 0, clFuchsia);
    colour.Canvas()->SetPixels(1, 0, clGreen);
    // Copying into a monochrome bitmap turns source pixels equal to the source's background colour
    // white and all others black.
    colour.Canvas()->SetBkColor(clFuchsia);
    TBitmap mask;
    mask.SetSize(2, 1);
    mask.SetMonochrome(true);
    mask.Canvas()->BitBlt(0, 0, 2, 1, colour.Canvas(), 0, 0, SRCCOPY);
    EXPECT_EQ(mask.Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(mask.Canvas()->Pixels(1, 0), clBlack);
}

TEST(Canvas, RasterOperationsCombineSourceDestinationAndBrush) {
    struct Case {
        std::uint32_t rop;
        TColor expected;
    };
    // Destination red, source lime, brush blue; 0xB8074A takes the destination where the
    // source is set and the brush elsewhere, 0xE20746 the other way round.
    const Case cases[] = {{SRCCOPY, clLime},       {SRCPAINT, clYellow},    {SRCAND, clBlack},
                          {SRCINVERT, clYellow},   {PATCOPY, clBlue},       {PATINVERT, clFuchsia},
                          {DSTINVERT, clAqua},     {BLACKNESS, clBlack},    {WHITENESS, clWhite},
                          {0x00B8074A, clBlue},    {0x00E20746, clRed}};
    // Each case starts afresh: red destination, lime source, blue brush, one pixel each; for
    // example SRCPAINT ors red and lime into yellow, PATINVERT xors blue and red into fuchsia, and
    // DSTINVERT turns red into aqua.
    for (const Case& c : cases) {
        Surface source(1, 1);
        source.C()->SetPixels(0, 0, clLime);
        Surface dest(1, 1);
        dest.C()->SetPixels(0, 0, clRed);
        dest.C()->Brush()->SetColor(clBlue);
        dest.C()->BitBlt(0, 0, 1, 1, source.C(), 0, 0, c.rop);
        EXPECT_EQ(dest.C()->Pixels(0, 0), c.expected) << std::hex << c.rop;
    }
}

// A blit within one surface reads the source as it was, as a scroll needs.
TEST(Canvas, OverlappingBlitWithinOneSurfaceScrolls) {
    Surface ramp(10, 1);
    // A ramp of distinct values x * 20, so the column each pixel came from can be read back.
    for (int x = 0; x < 10; ++x) ramp.C()->SetPixels(x, 0, static_cast<TColor>(x * 20));
    // Copies 9 pixels one step right onto themselves; each pixel x must end as (x - 1) * 20, which
    // holds only if no copied value is read again as a source.
    ramp.C()->BitBlt(1, 0, 9, 1, ramp.C(), 0, 0, SRCCOPY);
    for (int x = 1; x < 10; ++x) EXPECT_EQ(ramp.C()->Pixels(x, 0), static_cast<TColor>((x - 1) * 20)) << x;
}

// The caption's close glyph is a whole cross of two-pixel strokes, one column wider than
// it is high, inside the button's face at each size the frames use: a floating toolbar's
// close box, a window's and a tool window's caption button. Pushed, it moves down and
// right by one pixel and stays inside.
TEST(Canvas, TheCaptionCloseGlyphIsAWholeCrossAtEachSizeTheFramesUse) {
    // Each size is drawn both plain and pushed.
    const struct {
        const char* where;
        int width, height;
    } buttons[] = {{"floating toolbar", 12, 12}, {"window caption", 16, 18}, {"tool window caption", 10, 14},
                   {"large", 24, 22}};
    for (const auto& button : buttons) {
        std::vector<TPoint> glyphs[2];
        for (int pushed = 0; pushed < 2; ++pushed) {
            Surface s(40, 40);
            const TRect r = Bounds(5, 5, button.width, button.height);
            s.C()->DrawFrameControl(r, DFC_CAPTION, DFCS_CAPTIONCLOSE | (pushed ? DFCS_PUSHED : 0));
            TRect face = r;
            // The face is the button shrunk by 2 on every side, and every glyph pixel must lie
            // within it.
            InflateRect(face, -2, -2);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    if (s.C()->Pixels(x, y) == ColorToRGB(clBtnText)) {
                        EXPECT_TRUE(PtInRect(face, TPoint{x, y})) << button.where << " at " << x << "," << y;
                        // Points are kept relative to the face, and pushed ones are shifted back
                        // by one, so equal lists show the pushed glyph is the same shape moved one
                        // pixel down and right.
                        glyphs[pushed].push_back(TPoint{x - face.Left - pushed, y - face.Top - pushed});
                    }
        }
        EXPECT_EQ(glyphs[0], glyphs[1]) << button.where;
        ASSERT_FALSE(glyphs[0].empty()) << button.where;
        int left = 99, top = 99, bottom = 0;
        for (const TPoint& p : glyphs[0]) {
            left = std::min(left, p.X);
            top = std::min(top, p.Y);
            bottom = std::max(bottom, p.Y);
        }
        const int rows = bottom - top + 1;
        EXPECT_GE(rows, 4) << button.where;
        std::vector<TPoint> cross;
        // Row i holds columns i, i+1, rows-1-i and rows-i from the left, two-pixel strokes down
        // both diagonals; the set merges columns where they meet. With 4 rows, row 0 gives 0, 1,
        // 3, 4 and row 1 gives 1, 2, 3.
        for (int i = 0; i < rows; ++i)
            for (int x : std::set<int>{i, i + 1, rows - 1 - i, rows - i}) cross.push_back(TPoint{left + x, top + i});
        // Sorted by row and then by column, the order in which the scan collected the glyph.
        std::sort(cross.begin(), cross.end(), [](TPoint a, TPoint b) { return std::tie(a.Y, a.X) < std::tie(b.Y, b.X); });
        EXPECT_EQ(glyphs[0], cross) << button.where << ": " << rows << " rows";
    }
}

TEST(Canvas, DrawTextCalcRectMeasuresWithoutDrawing) {
    Surface s(200, 50);
    QImage before = s.bitmap.ToQImage();
    TRect r = Rect(0, 0, 0, 0);
    // DT_CALCRECT only sets r's right and bottom to the text's extent and returns its height; the
    // ampersand is a prefix marker, so the width is that of Hello alone.
    int height = s.C()->DrawText("&Hello", r, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(s.bitmap.ToQImage(), before);
    EXPECT_GT(r.Right, 0);
    EXPECT_EQ(r.Bottom, height);
    EXPECT_EQ(r.Right, s.C()->TextWidth("Hello"));
}

TEST(Canvas, ObserverSeesOuterCallsInOrderWithTheStateInForce) {
    struct Recorder : TCanvasObserver {
        std::vector<std::string> calls;
        // Records each call with its arguments, any text, and the pen colour at that moment, which
        // shows the state in force.
        void CanvasCall(const TCanvas& canvas, const TCanvasCall& call) override {
            std::string line = call.Name;
            for (int a : call.Args) line += " " + std::to_string(a);
            if (!call.Text.empty()) line += " '" + call.Text + "'";
            line += " pen=" + std::to_string(canvas.Pen()->Color());
            calls.push_back(line);
        }
    } recorder;
    Surface s(40, 40);
    s.C()->SetObserver(&recorder);
    s.C()->Pen()->SetColor(clRed);
    s.C()->MoveTo(1, 2);
    s.C()->LineTo(10, 2);
    s.C()->FrameRect(Rect(0, 0, 5, 5));  // its four fills are the canvas's own
    s.C()->TextOut(3, 4, "ab");          // so is the ExtTextOut behind it
    s.C()->Polygon({{1, 1}, {5, 1}, {3, 4}});
    EXPECT_EQ(s.C()->Pixels(9, 2), clRed);  // observed calls still draw
    s.bitmap.SetSize(50, 50);            // a new surface keeps the observer
    s.C()->Pen()->SetColor(clBlue);
    s.C()->SetPixels(7, 8, clLime);
    // Detached, so the LineTo below must not be recorded.
    s.C()->SetObserver(nullptr);
    s.C()->LineTo(0, 0);
    // Colours appear as integers in the 0x00BBGGRR layout: 255 is red, 65280 lime and 16711680
    // blue.
    const std::vector<std::string> expected{"MoveTo 1 2 pen=255", "LineTo 10 2 pen=255",
                                            "FrameRect 0 0 5 5 pen=255", "TextOut 3 4 'ab' pen=255",
                                            "Polygon 1 1 5 1 3 4 pen=255", "SetPixels 7 8 65280 pen=16711680"};
    EXPECT_EQ(recorder.calls, expected);
}

TEST(Canvas, MulDivRoundsHalfAwayFromZeroAndRoundTiesToEven) {
    struct Case {
        int number, numerator, denominator, expected;
    };
    // Halves round away from zero: 5/2 gives 3 and -5/2 gives -3; -7 * 3 / -2 is 10.5 and gives
    // 11. A zero denominator, or a result beyond the int range as in 0x7FFFFFFF * 2, gives -1.
    const Case cases[] = {{5, 1, 2, 3},   {-5, 1, 2, -3},  {7, 1, 2, 4},       {1, 1, 3, 0},
                          {2, 1, 3, 1},   {10, 0, 3, 0},   {1, 1, 0, -1},      {0x7FFFFFFF, 2, 1, -1},
                          {300, 96, 72, 400}, {-7, 3, -2, 11}};
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << "*" << c.numerator << "/" << c.denominator;
    // Round sends ties to the even neighbour: 0.5 to 0, 1.5 and 2.5 to 2, -2.5 to -2; 2.6 goes to
    // the nearest, 3.
    EXPECT_EQ(Round(0.5L), 0);
    EXPECT_EQ(Round(1.5L), 2);
    EXPECT_EQ(Round(2.5L), 2);
    EXPECT_EQ(Round(-2.5L), -2);
    EXPECT_EQ(Round(2.6L), 3);
}

TEST(Graphics, BitmapAndIconFilesRoundTrip) {
    EnsureApplication();
    std::string dir = testing::TempDir();
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    bitmap.Canvas()->SetPixels(2, 1, clRed);
    // A 3 x 2 bitmap written and read back keeps its width and its red pixel.
    bitmap.SaveToFile(dir + "/round.bmp");
    TBitmap loaded;
    loaded.LoadFromFile(dir + "/round.bmp");
    EXPECT_EQ(loaded.Width(), 3);
    EXPECT_EQ(loaded.Canvas()->Pixels(2, 1), clRed);
    EXPECT_EQ(loaded.TransparentColor() & 0xFFFFFF, clWhite);  // the bottom-left pixel

    TBitmap mono;
    mono.SetSize(8, 8);
    // A monochrome bitmap must come back monochrome with its set pixel still black.
    mono.SetMonochrome(true);
    mono.Canvas()->SetPixels(1, 1, clBlack);
    mono.SaveToFile(dir + "/mono.bmp");
    TBitmap monoLoaded;
    monoLoaded.LoadFromFile(dir + "/mono.bmp");
    EXPECT_TRUE(monoLoaded.Monochrome());
    EXPECT_EQ(monoLoaded.Canvas()->Pixels(1, 1), clBlack);

    TIcon icon;
    // A 32-bit image with alpha; the icon file must keep both the transparent background and the
    // opaque red pixel.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(3, 4, qRgba(255, 0, 0, 255));
    icon.SetQImage(image);
    icon.SaveToFile(dir + "/round.ico");
    TIcon iconLoaded;
    iconLoaded.LoadFromFile(dir + "/round.ico");
    EXPECT_EQ(iconLoaded.Width(), 16);
    EXPECT_EQ(qAlpha(iconLoaded.ToQImage().pixel(0, 0)), 0);
    EXPECT_EQ(iconLoaded.ToQImage().pixel(3, 4), qRgba(255, 0, 0, 255));
    // A bitmap file is refused when loaded as an icon.
    EXPECT_THROW(iconLoaded.LoadFromFile(dir + "/round.bmp"), EInvalidGraphic);
}

TEST(Graphics, ColoursByNameAndHex) {
    // Names map to their constants; a $ string is hex in the 0x00BBGGRR layout, so $000000FF is
    // red, and colours without a name print as $ and eight hex digits.
    EXPECT_EQ(StringToColor("clBtnFace"), clBtnFace);
    EXPECT_EQ(StringToColor("$000000FF"), clRed);
    EXPECT_EQ(ColorToString(clRed), "clRed");
    EXPECT_EQ(ColorToString(0x123456), "$00123456");
    // A system colour such as clBtnFace converts to the system's current value.
    EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
    EXPECT_THROW(StringToColor("clNoSuch"), EConvertError);
}

}  // namespace
