/*
 * Tests the helpers for placing windows on the screen, shortening text with an ellipsis, building
 * checker and disabled bitmaps, drawing bitmaps with a transparent colour, discarding queued
 * messages, painting what lies under a control, flagging palette colours, bringing windows forward
 * and registering cursors. Most tests draw into small bitmaps made by `Filled` or `Glyph` and read
 * single pixels back. Anything using the toolkit starts the application first, either through
 * `Filled` or with an explicit `EnsureApplication`.
 */
#include <gtest/gtest.h>

#include "controls/ExConst.h"
#include "controls/ExUtils.h"
#include "platform/Messages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"

namespace {

// Fills the whole bitmap with one colour, so any pixel not drawn over later reads back as `Color`.
std::unique_ptr<TBitmap> Filled(int Width, int Height, TColor Color) {
    EnsureApplication();  // text and pixels need the toolkit
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(Width, Height);
    bitmap->Canvas()->Brush()->SetColor(Color);
    bitmap->Canvas()->FillRect(Rect(0, 0, Width, Height));
    return bitmap;
}

// A 4 × 4 glyph: fuchsia background with a black 2 × 2 square at (1, 1).
std::unique_ptr<TBitmap> Glyph() {
    auto glyph = Filled(4, 4, clFuchsia);
    glyph->Canvas()->Brush()->SetColor(clBlack);
    glyph->Canvas()->FillRect(Rect(1, 1, 3, 3));
    return glyph;
}

}  // namespace

// A rectangle that fits is only moved, never resized. For example, the second case is 100 × 100 at
// (w − 50, h − 10) and is shifted back by 50 and 90 to end at (w, h). One wider than the screen
// keeps its width, with its left edge at 0.
TEST(ExUtilsTest, FitRectToScreenKeepsTheSizeAndTheScreen) {
    EnsureApplication();
    const int w = Screen->Width(), h = Screen->Height();
    struct Case {
        TRect in, out;
    } cases[] = {
        {Rect(10, 20, 110, 220), Rect(10, 20, 110, 220)},                  // inside: unchanged
        {Rect(w - 50, h - 10, w + 50, h + 90), Rect(w - 100, h - 100, w, h)},  // past right and bottom
        {Rect(-30, -40, 70, 60), Rect(0, 0, 100, 100)},                    // before left and top
        {Rect(-10, 5, w + 90, 25), Rect(0, 5, w + 100, 25)},               // wider than the screen
    };
    for (const Case& c : cases) {
        TRect r = c.in;
        FitRectToScreen(r);
        EXPECT_EQ(r, c.out) << c.in.Left << "," << c.in.Top;
    }
}

TEST(ExUtilsTest, CenterWindowOnScreenKeepsTheSize) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    CenterWindowOnScreen(&form);
    // Integer division. A 200 × 100 form on a 1366-wide screen gets left (1366 − 200) / 2 = 583.
    EXPECT_EQ(form.BoundsRect(), Bounds((Screen->Width() - 200) / 2, (Screen->Height() - 100) / 2, 200, 100));
}

TEST(ExUtilsTest, ShortenTextCutsUntilItFits) {
    auto bitmap = Filled(10, 10, clWhite);
    TCanvas* canvas = bitmap->Canvas();
    const std::string text = "A caption much too long for the button";
    // Text that exactly fits comes back unchanged, and empty text stays empty even with no room.
    EXPECT_EQ(ShortenText(text, canvas, canvas->TextWidth(text)), text);
    EXPECT_EQ(ShortenText("", canvas, 0), "");

    // With room for "A caption...", the result fits, ends in "...", and begins with the same
    // characters as the full text.
    const int room = canvas->TextWidth("A caption...");
    std::string shortened = ShortenText(text, canvas, room);
    EXPECT_LE(canvas->TextWidth(shortened), room);
    EXPECT_EQ(shortened.substr(shortened.size() - 3), "...");
    EXPECT_EQ(text.compare(0, shortened.size() - 3, shortened, 0, shortened.size() - 3), 0);
    // Nothing fits: the cutting stops after length - 1 steps at the bare ellipsis.
    EXPECT_EQ(ShortenText("abcd", canvas, 0), "...");
}

TEST(ExUtilsTest, CheckerBitmapAlternatesByParity) {
    EnsureApplication();
    auto checker = MakeCheckerBitmap(clBtnFace, clWhite);
    ASSERT_EQ(checker->Width(), 8);
    ASSERT_EQ(checker->Height(), 8);
    // Pixels whose x and y have the same parity get the second colour. For example, (0, 0) is
    // white and (1, 0) is the button face.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(checker->Canvas()->Pixels(x, y), (x % 2 == y % 2) ? clWhite : ColorToRGB(clBtnFace)) << x << "," << y;
}

TEST(ExUtilsTest, DrawBitmapTransparentLeavesTheTransparentColourOut) {
    auto glyph = Glyph();
    struct Case {
        const char* what;
        TColor transparent;
        TColor corner;  // what the destination shows at the glyph's corner
    } cases[] = {
        {"given colour", clFuchsia, clYellow},
        {"bottom-left pixel", clDefault, clYellow},
        {"every pixel copied", clNone, clFuchsia},
        {"a colour the glyph lacks", clRed, clFuchsia},
    };
    for (const Case& c : cases) {
        auto dest = Filled(10, 10, clYellow);
        DrawBitmapAt(dest->Canvas(), 3, 3, glyph.get(), c.transparent);
        EXPECT_EQ(dest->Canvas()->Pixels(3, 3), c.corner) << c.what;
        EXPECT_EQ(dest->Canvas()->Pixels(4, 4), clBlack) << c.what;
        EXPECT_EQ(dest->Canvas()->Pixels(2, 2), clYellow) << c.what;  // outside the glyph
    }
}

TEST(ExUtilsTest, DrawBitmapTransparentStretchesAndTakesDefaultSizes) {
    auto glyph = Glyph();
    auto dest = Filled(20, 20, clYellow);
    // Source size below 1: the whole glyph; destination twice its size.
    DrawBitmapTransparent(dest->Canvas(), glyph.get(), clFuchsia, 5, 5, 0, 0, 0, 0, 8, 8);
    EXPECT_EQ(dest->Canvas()->Pixels(1, 1), clYellow);
    EXPECT_EQ(dest->Canvas()->Pixels(2, 2), clBlack);
    EXPECT_EQ(dest->Canvas()->Pixels(5, 5), clBlack);
    EXPECT_EQ(dest->Canvas()->Pixels(6, 6), clYellow);

    // A monochrome bitmap always leaves its white out.
    TBitmap mono;
    mono.SetMonochrome(true);
    mono.SetSize(2, 1);
    mono.Canvas()->SetPixels(0, 0, clBlack);
    mono.Canvas()->SetPixels(1, 0, clWhite);
    auto back = Filled(4, 4, clYellow);
    // Red is passed as the transparent colour, yet the monochrome bitmap's white is what is left
    // out.
    DrawBitmapAt(back->Canvas(), 0, 0, &mono, clRed);
    EXPECT_EQ(back->Canvas()->Pixels(0, 0), clBlack);
    EXPECT_EQ(back->Canvas()->Pixels(1, 0), clYellow);
}

TEST(ExUtilsTest, DisabledBitmapIsEmbossedInHighlightAndShadow) {
    auto glyph = Glyph();
    auto disabled = MakeDisabledBitmap(glyph.get(), clFuchsia);
    ASSERT_EQ(disabled->Width(), 4);
    TCanvas* c = disabled->Canvas();
    // The black square at (1, 1)–(2, 2) becomes shadow. Its highlight copy, offset one pixel down
    // and right, shows where the shadow does not cover it, at (3, 2) and (3, 3).
    EXPECT_EQ(c->Pixels(0, 0), ColorToRGB(clBtnFace));
    EXPECT_EQ(c->Pixels(1, 1), ColorToRGB(clBtnShadow));       // the shape
    EXPECT_EQ(c->Pixels(2, 2), ColorToRGB(clBtnShadow));
    EXPECT_EQ(c->Pixels(3, 3), ColorToRGB(clBtnHighlight));    // its highlight, one down and right
    EXPECT_EQ(c->Pixels(3, 2), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(c->Pixels(3, 0), ColorToRGB(clBtnFace));
    // The glyph itself is left as it was.
    EXPECT_EQ(glyph->Canvas()->Pixels(1, 1), clBlack);
}

TEST(ExUtilsTest, DiscardMessageTakesOneAndKeepsAQuitRequest) {
    EnsureApplication();
    win::HWND window = Application->Handle();
    const win::UINT kProbe = win::WM_USER + 77;
    win::PostMessage(window, kProbe, 1, 0);
    win::PostMessage(window, kProbe, 2, 0);
    // Removes only the first queued probe (wParam 1), so the second is still pending.
    DiscardMessage(window, kProbe);
    win::MSG msg;
    ASSERT_TRUE(win::PeekMessage(&msg, window, kProbe, kProbe, win::PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(win::PeekMessage(&msg, window, kProbe, kProbe, win::PM_REMOVE));
    DiscardMessage(window, kProbe);  // nothing pending: nothing happens

    win::PostQuitMessage(7);
    // A quit request is pending here, yet it survives the discard with its exit code 7.
    DiscardMessage(0, win::WM_QUIT);
    ASSERT_TRUE(win::PeekMessage(&msg, 0, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST(ExUtilsTest, ParentBackgroundIsWhatLiesUnderTheControl) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 120, 80);
    form.SetColor(clTeal);
    TPaintBox below(&form);
    below.SetParent(&form);
    below.SetBounds(10, 10, 20, 20);
    below.OnPaint = [&](TObject*) {
        below.Canvas()->Brush()->SetColor(clMaroon);
        below.Canvas()->FillRect(Rect(0, 0, 20, 20));
    };
    TPaintBox control(&form);
    control.SetParent(&form);
    control.SetBounds(20, 20, 30, 30);
    RenderControl(&form);

    auto offscreen = Filled(30, 30, clWhite);
    // Offscreen (0, 0) maps to form (20, 20), which the sibling covers up to 29, so it is maroon
    // through (9, 9). Offscreen (10, 10) maps to (30, 30), past the sibling, where the form's teal
    // shows.
    PaintParentBackground(&control, offscreen->Canvas());
    EXPECT_EQ(offscreen->Canvas()->Pixels(0, 0), clMaroon);   // the sibling below, at (20, 20)
    EXPECT_EQ(offscreen->Canvas()->Pixels(9, 9), clMaroon);
    EXPECT_EQ(offscreen->Canvas()->Pixels(10, 10), clTeal);   // the form at (30, 30)
    EXPECT_EQ(offscreen->Canvas()->Pixels(29, 29), clTeal);

    TPaintBox orphan(nullptr);
    PaintParentBackground(&orphan, offscreen->Canvas());  // no parent: nothing drawn
    EXPECT_EQ(offscreen->Canvas()->Pixels(0, 0), clMaroon);
}

TEST(ExUtilsTest, PaletteColorFlagsTheRgbValue) {
    // The result is the RGB value with 0x02000000 set.
    EXPECT_EQ(PaletteColor(clRed), 0x020000FF);
    EXPECT_EQ(PaletteColor(clBtnFace), ColorToRGB(clBtnFace) | 0x02000000);
}

TEST(ExUtilsTest, BringWindowForwardRefusesADisabledOrHiddenWindow) {
    TForm form(nullptr);
    form.SetEnabled(false);
    // With `true` as the second argument the form must also be visible. It has never been shown,
    // so that call fails, as does a null handle.
    EXPECT_FALSE(BringWindowForward(form.Handle(), false));
    form.SetEnabled(true);
    EXPECT_TRUE(BringWindowForward(form.Handle(), false));
    EXPECT_FALSE(BringWindowForward(form.Handle(), true));  // not visible
    EXPECT_FALSE(BringWindowForward(0, false));
}

TEST(ExUtilsTest, TheTwoCursorsAreRegistered) {
    RegisterExCursors();
    TPoint hotSpot;
    const TIcon* hand = Screen->Cursors(crHand, &hotSpot);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->Width(), 32);
    EXPECT_NE(Screen->Cursors(crDragHand), nullptr);
    // The slot past the two registered cursors returns null.
    EXPECT_EQ(Screen->Cursors(crHand + 2), nullptr);
}
