// The layout of a toolbar's controls: one line along a horizontal or a vertical dock with
// the drag handle's margin, the row's thickness shared by its toolbars, and a floating
// toolbar wrapped into lines at its separators (which collapse into etched lines).
#include <gtest/gtest.h>

#include "tests/toolbars/ToolbarsTestSupport.h"

namespace {

// After the 11-pixel handle margin and a 2-pixel top margin, each control follows the last: b at
// 11 + 23 = 34 and the separator, 6 wide, at 57, while the 16-high box sits at 2 + (22 - 16) / 2 =
// 5; the bar is 63 + 23 + 2 = 88 wide and 2 + 22 + 2 = 26 high.
TEST(ToolbarLayout, ALineAlongAHorizontalDockAfterTheHandle) {
    TDockFixture f;
    auto* bar = new TToolbarX(f.Form);
    TPaintBox* a = AddBox(bar, 23, 22);
    TPaintBox* b = AddBox(bar, 23, 22);
    TToolbarSepX* separator = AddSeparator(bar);
    TPaintBox* c = AddBox(bar, 23, 16);
    bar->SetDockedTo(f.Top);
    EXPECT_EQ(a->BoundsRect(), Bounds(11, 2, 23, 22));
    EXPECT_EQ(b->BoundsRect(), Bounds(34, 2, 23, 22));
    EXPECT_EQ(separator->BoundsRect(), Bounds(57, 2, 6, 22));
    EXPECT_EQ(c->BoundsRect(), Bounds(63, 5, 23, 16));  // centred across the line
    EXPECT_EQ(bar->BoundsRect(), Bounds(0, 0, 88, 26));
}

// Down the side the margins swap: 2 across and 11 along; the separator spans the 23 across and is
// 6 long, while b, 17 wide, sits at 2 + (23 - 17) / 2 = 5; the bar is 27 wide and 39 + 22 + 2 = 63
// long, and the dock takes the bar's width.
TEST(ToolbarLayout, ALineDownAVerticalDock) {
    TDockFixture f;
    auto* bar = new TToolbarX(f.Form);
    TPaintBox* a = AddBox(bar, 23, 22);
    TToolbarSepX* separator = AddSeparator(bar);
    TPaintBox* b = AddBox(bar, 17, 22);
    bar->SetDockedTo(f.Left);
    EXPECT_EQ(a->BoundsRect(), Bounds(2, 11, 23, 22));
    EXPECT_EQ(separator->BoundsRect(), Bounds(2, 33, 23, 6));
    EXPECT_EQ(b->BoundsRect(), Bounds(5, 39, 17, 22));
    EXPECT_EQ(bar->BoundsRect(), Bounds(0, 0, 27, 63));
    EXPECT_EQ(f.Left->Width(), 27);
}

// The handle's margin follows the dock's AllowDrag at once: 2 + 23 + 2 = 27 without it, and 9 more
// with it.
TEST(ToolbarLayout, WithoutDraggingThereIsNoHandle) {
    TDockFixture f;
    f.Top->SetAllowDrag(false);
    TToolbarX* bar = f.AddToolbar(f.Top, {23});
    EXPECT_EQ(bar->Controls(0)->Left(), 2);
    EXPECT_EQ(bar->Width(), 27);
    f.Top->SetAllowDrag(true);
    EXPECT_EQ(bar->Controls(0)->Left(), 11);
    EXPECT_EQ(bar->Width(), 36);
}

// Both toolbars take the row's thickness, the tallest control plus 4, 30 + 4 = 34, and the shorter
// one's 22-high control is centred in it.
TEST(ToolbarLayout, AToolbarIsAsThickAsItsRowWithItsControlsCentred) {
    TDockFixture f;
    f.AddToolbar(f.Top, {23});
    TToolbarX* tall = new TToolbarX(f.Form);
    AddBox(tall, 23, 30);
    tall->SetDockPos(100);
    tall->SetDockedTo(f.Top);
    // The small toolbar is taken as whichever end of the dock list is not the tall one, so the
    // test does not rest on their order.
    TToolbarX* small = f.Top->DockList().front() == tall ? f.Top->DockList().back() : f.Top->DockList().front();
    EXPECT_EQ(tall->Height(), 34);
    EXPECT_EQ(small->Height(), 34);
    EXPECT_EQ(small->Controls(0)->Top(), 2 + (30 - 22) / 2);
    EXPECT_EQ(f.Top->Height(), 34);
}

// Parented to the form, the toolbar ends up with no dock and some other parent.
TEST(ToolbarLayout, AToolbarPutOnTheFormFloats) {
    TDockFixture f;
    auto* bar = new TToolbarX(f.Form);
    bar->SetParent(f.Form);
    EXPECT_EQ(bar->DockedTo(), nullptr);
    EXPECT_NE(bar->Parent(), f.Form);
    // Empty, its content is the margins around an 8 by 8 nothing.
    TSize content = bar->ArrangeControls(false, false, 0, nullptr);
    // Floating margins are 4 on each side and 2 above and 1 below: 4 + 8 + 4 = 16 and 2 + 8 + 1 =
    // 11.
    EXPECT_EQ(content.cx, 16);
    EXPECT_EQ(content.cy, 11);
}

TEST(ToolbarLayout, AFloatingToolbarWrapsAtItsSeparators) {
    TDockFixture f;
    auto* bar = new TToolbarX(f.Form);
    TPaintBox* a = AddBox(bar, 23, 22);
    AddBox(bar, 23, 22);
    TToolbarSepX* first = AddSeparator(bar);
    TPaintBox* c = AddBox(bar, 23, 22);
    AddBox(bar, 23, 22);
    TToolbarSepX* second = AddSeparator(bar);
    second->SetBlank(true);
    TPaintBox* e = AddBox(bar, 23, 22);
    bar->SetHiddenOffScreen(false);

    // In one line: 4 + 5 × 23 + 2 × 6 + 4 = 135 wide and 2 + 22 + 1 = 25 high, with no wrap lines.
    TSize unwrapped = bar->ArrangeControls(true, true, 0, nullptr);
    EXPECT_EQ(unwrapped.cx, 135);
    EXPECT_EQ(unwrapped.cy, 25);
    EXPECT_TRUE(bar->LineSeparators().empty());

    // A width of 60 holds two boxes, 4 + 46 + 4 = 54, so each separator ends a line; the lines
    // begin at 2, 30 and 58, each separator adding a 6-pixel gap after its 22-pixel line, so the
    // height is 58 + 22 + 1 = 81.
    TSize wrapped = bar->ArrangeControls(true, true, 60, nullptr);
    EXPECT_EQ(wrapped.cx, 54);
    EXPECT_EQ(wrapped.cy, 81);
    EXPECT_EQ(bar->ClientWidth(), 54);
    EXPECT_EQ(bar->ClientHeight(), 81);
    EXPECT_EQ(a->BoundsRect(), Bounds(4, 2, 23, 22));
    EXPECT_EQ(c->BoundsRect(), Bounds(4, 30, 23, 22));  // 6 below the first line
    EXPECT_EQ(e->BoundsRect(), Bounds(4, 58, 23, 22));
    EXPECT_EQ(first->Width(), 0);  // the separators at a line's end collapse
    EXPECT_EQ(second->Width(), 0);
    // Each entry is the top of the line after a wrap; the second, from the blank separator, is the
    // one ORed with 0x10000.
    EXPECT_EQ(bar->LineSeparators(), (std::vector<std::uint32_t>{30, 58 | 0x10000u}));

    // The first wrap leaves an etched line 4 and 3 pixels above the next line; the blank
    // separator's wrap leaves none.
    QImage image = RenderControl(bar);
    TPoint client = bar->ClientOrigin();
    auto pixel = [&](int x, int y) { return FromQColor(image.pixelColor(client.X + x, client.Y + y)); };
    // The etched line spans x 1 to 52 of the 54-pixel client, so x 53 stays face; the rows above
    // the blank separator's line at 58 stay face.
    EXPECT_EQ(pixel(1, 26), ColorToRGB(clBtnShadow));
    EXPECT_EQ(pixel(52, 27), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(pixel(53, 26), ColorToRGB(clBtnFace));
    EXPECT_EQ(pixel(10, 54), ColorToRGB(clBtnFace));
    EXPECT_EQ(pixel(10, 55), ColorToRGB(clBtnFace));
}

// With no separators the wrap falls between boxes, with no gap: the lines start at 2, 24 and 46,
// and the toolbar is 4 + 23 + 4 = 31 wide and 46 + 22 + 1 = 69 high.
TEST(ToolbarLayout, AGroupTooWideForTheLineWrapsWithinItself) {
    TDockFixture f;
    auto* bar = new TToolbarX(f.Form);
    TPaintBox* a = AddBox(bar, 23, 22);
    TPaintBox* b = AddBox(bar, 23, 22);
    TPaintBox* c = AddBox(bar, 23, 22);
    TSize size = bar->ArrangeControls(true, true, 40, nullptr);
    EXPECT_EQ(a->BoundsRect(), Bounds(4, 2, 23, 22));
    EXPECT_EQ(b->BoundsRect(), Bounds(4, 24, 23, 22));  // no gap between the lines
    EXPECT_EQ(c->BoundsRect(), Bounds(4, 46, 23, 22));
    EXPECT_EQ(size.cx, 31);
    EXPECT_EQ(size.cy, 69);
}

// The 80-pixel box is wider than 40 but is first, so it stays on the first line and the next box
// wraps under it.
TEST(ToolbarLayout, AControlWiderThanTheWrapStartsItsOwnLineOnce) {
    TDockFixture f;
    auto* bar = new TToolbarX(f.Form);
    TPaintBox* wide = AddBox(bar, 80, 22);
    TPaintBox* next = AddBox(bar, 23, 22);
    bar->ArrangeControls(true, true, 40, nullptr);
    EXPECT_EQ(wide->BoundsRect(), Bounds(4, 2, 80, 22));  // no empty line above it
    EXPECT_EQ(next->BoundsRect(), Bounds(4, 24, 23, 22));
}

// Given a dock other than its own, or none, ArrangeControls only reports the size it would take
// there, such as 27 by 11 + 2 × 22 + 2 on the left dock or 4 + 46 + 4 wide floating; bounds
// already set stay as they were.
TEST(ToolbarLayout, ALayoutForAnotherPlaceLeavesTheToolbarAsItWas) {
    TDockFixture f;
    TToolbarX* bar = f.AddToolbar(f.Top, {23, 23});
    TRect bounds = bar->BoundsRect();
    TRect first = bar->Controls(0)->BoundsRect();
    TSize vertical = bar->ArrangeControls(false, false, 0, f.Left);
    EXPECT_EQ(vertical.cx, 27);
    EXPECT_EQ(vertical.cy, 11 + 44 + 2);
    TSize floating = bar->ArrangeControls(false, false, 0, nullptr);
    EXPECT_EQ(floating.cx, 4 + 46 + 4);
    EXPECT_EQ(bar->BoundsRect(), bounds);
    EXPECT_EQ(bar->Controls(0)->BoundsRect(), first);
}

// Adding, resizing and hiding a control each lay the bar out again: the new box at 11 + 23 = 34
// makes it 34 + 40 + 2 = 76, widening the box to 60 makes it 96, and hiding the box gives back the
// one-button width of 36.
TEST(ToolbarLayout, ControlsAddedOrResizedLaterAreLaidOutAgain) {
    TDockFixture f;
    TToolbarX* bar = f.AddToolbar(f.Top, {23});
    TPaintBox* added = AddBox(bar, 40, 22);
    EXPECT_EQ(added->Left(), 34);
    EXPECT_EQ(bar->Width(), 76);
    added->SetWidth(60);
    EXPECT_EQ(bar->Width(), 96);
    added->Hide();
    EXPECT_EQ(bar->Width(), 36);
}

}  // namespace
