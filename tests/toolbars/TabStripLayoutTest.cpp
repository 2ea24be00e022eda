// The tab strip's layout on plain rectangles: each side, several rows stretched to the
// line with the selected tab's row next to the page, buttons, a single line that
// scrolls, and the display area left for the pages.
#include <gtest/gtest.h>

#include <ostream>

#include "ui/TabStrip.h"

std::ostream& operator<<(std::ostream& out, const TRect& r) {
    return out << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}

namespace {

TTabLayout Lay(win::DWORD style, TRect client, std::vector<int> lengths, int selected, int firstVisible = 0) {
    TTabLayoutParams params;
    params.Style = style;
    params.Client = client;
    params.Thickness = 20;
    params.Lengths = std::move(lengths);
    params.Selected = selected;
    params.FirstVisible = firstVisible;
    return LayoutTabStrip(params);
}

struct SideCase {
    const char* name;
    win::DWORD style;
    TRect client;
    std::vector<TRect> items;
    TRect display;
};

TEST(TabStripLayout, OneRowOnEachSide) {
    const std::vector<SideCase> cases = {
        {"top", 0, Rect(0, 0, 200, 100), {Rect(2, 2, 52, 22), Rect(52, 2, 112, 22), Rect(112, 2, 152, 22)},
         Rect(4, 26, 196, 96)},
        {"bottom", TCS_BOTTOM, Rect(0, 0, 200, 100),
         {Rect(2, 78, 52, 98), Rect(52, 78, 112, 98), Rect(112, 78, 152, 98)}, Rect(4, 4, 196, 74)},
        {"left", TCS_VERTICAL, Rect(0, 0, 200, 200),
         {Rect(2, 2, 22, 52), Rect(2, 52, 22, 112), Rect(2, 112, 22, 152)}, Rect(26, 4, 196, 196)},
        {"right", TCS_VERTICAL | TCS_RIGHT, Rect(0, 0, 200, 200),
         {Rect(178, 2, 198, 52), Rect(178, 52, 198, 112), Rect(178, 112, 198, 152)}, Rect(4, 4, 174, 196)},
    };
    for (const SideCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTabLayout layout = Lay(c.style, c.client, {50, 60, 40}, 1);
        EXPECT_EQ(layout.RowCount, 1);
        EXPECT_FALSE(layout.Scrolls);
        ASSERT_EQ(layout.Items.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(layout.Items[i], c.items[i]) << "tab " << i;
        EXPECT_EQ(layout.Display, c.display);
    }
}

TEST(TabStripLayout, RowsAreStretchedAndTheSelectedRowLiesAtThePage) {
    // Two rows of two: 50 + 60 fit in 146 pixels, 40 does not any more.
    TTabLayout layout = Lay(TCS_MULTILINE, Rect(0, 0, 150, 100), {50, 60, 40, 30}, 3);
    ASSERT_EQ(layout.RowCount, 2);
    EXPECT_EQ(layout.Rows, (std::vector<int>{1, 1, 0, 0}));
    // Each row fills the line (2 to 148); the second row holds the selected tab and
    // lies next to the page.
    EXPECT_EQ(layout.Items[0], Rect(2, 2, 70, 22));
    EXPECT_EQ(layout.Items[1], Rect(70, 2, 148, 22));
    EXPECT_EQ(layout.Items[2], Rect(2, 22, 80, 42));
    EXPECT_EQ(layout.Items[3], Rect(80, 22, 148, 42));
    EXPECT_EQ(layout.Display, Rect(4, 46, 146, 96));

    // Selecting a tab of the first row brings that row to the page.
    TTabLayout other = Lay(TCS_MULTILINE, Rect(0, 0, 150, 100), {50, 60, 40, 30}, 0);
    EXPECT_EQ(other.Rows, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(other.Items[0], Rect(2, 22, 70, 42));
    EXPECT_EQ(other.Items[2], Rect(2, 2, 80, 22));

    // Ragged rows keep the measured lengths.
    TTabLayout ragged = Lay(TCS_MULTILINE | TCS_RAGGEDRIGHT, Rect(0, 0, 150, 100), {50, 60, 40, 30}, 3);
    EXPECT_EQ(ragged.Items[1], Rect(52, 2, 112, 22));
    EXPECT_EQ(ragged.Items[3], Rect(42, 22, 72, 42));
}

TEST(TabStripLayout, VerticalStripsWrapIntoColumns) {
    // Too long for one column of 96 pixels: one tab a column, each the column's length.
    TTabLayout left = Lay(TCS_VERTICAL, Rect(0, 0, 200, 100), {50, 60, 40}, 1);
    ASSERT_EQ(left.RowCount, 3);
    EXPECT_EQ(left.Items[1], Rect(42, 2, 62, 98));  // the selected tab's column at the page
    EXPECT_EQ(left.Items[2], Rect(22, 2, 42, 98));
    EXPECT_EQ(left.Items[0], Rect(2, 2, 22, 98));
    EXPECT_EQ(left.Display, Rect(66, 4, 196, 96));
    TTabLayout right = Lay(TCS_VERTICAL | TCS_RIGHT, Rect(0, 0, 200, 100), {50, 60, 40}, 1);
    EXPECT_EQ(right.Items[1], Rect(138, 2, 158, 98));
    EXPECT_EQ(right.Items[0], Rect(178, 2, 198, 98));
    EXPECT_EQ(right.Display, Rect(4, 4, 134, 96));
}

TEST(TabStripLayout, ButtonsKeepApartAndLeaveNoBorder) {
    TTabLayout top = Lay(TCS_BUTTONS, Rect(0, 0, 200, 100), {50, 60}, 0);
    EXPECT_EQ(top.Items[0], Rect(0, 0, 50, 20));
    EXPECT_EQ(top.Items[1], Rect(53, 0, 113, 20));
    EXPECT_EQ(top.Display, Rect(0, 23, 200, 100));
    EXPECT_TRUE(IsRectEmpty(top.Frame));
    TTabLayout bottom = Lay(TCS_BUTTONS | TCS_BOTTOM, Rect(0, 0, 200, 100), {50, 60}, 0);
    EXPECT_EQ(bottom.Items[1], Rect(53, 80, 113, 100));
    EXPECT_EQ(bottom.Display, Rect(0, 0, 200, 77));
}

TEST(TabStripLayout, ALineTooLongScrollsPastTheFirstTabs) {
    TTabLayout layout = Lay(0, Rect(0, 0, 100, 50), {40, 40, 40}, 1, 1);
    EXPECT_TRUE(layout.Scrolls);
    EXPECT_EQ(layout.Items[0], Rect(-38, 2, 2, 22));
    EXPECT_EQ(layout.Items[1], Rect(2, 2, 42, 22));
    EXPECT_EQ(layout.ScrollArrows, Rect(68, 2, 100, 20));
    // A first visible tab past the end is taken as the last one.
    EXPECT_EQ(Lay(0, Rect(0, 0, 100, 50), {40, 40, 40}, 1, 7).Items[2], Rect(2, 2, 42, 22));
}

TEST(TabStripLayout, NoTabsLeaveTheWholeClientToThePages) {
    TTabLayout layout = Lay(0, Rect(0, 0, 200, 100), {}, -1);
    EXPECT_EQ(layout.RowCount, 0);
    EXPECT_EQ(layout.Display, Rect(4, 4, 196, 96));
    // A control smaller than its border gets an empty display area, not a negative one.
    TTabLayout tiny = Lay(0, Rect(0, 0, 6, 30), {40}, 0);
    EXPECT_EQ(tiny.Display.Width(), 0);
    EXPECT_EQ(tiny.Display.Height(), 0);
}

TEST(TabStripLayout, TheSelectedTabStandsOutAndReachesOverTheBorder) {
    const TRect item = Rect(50, 2, 100, 22);
    EXPECT_EQ(SelectedTabRect(item, 0), Rect(48, 0, 102, 22));
    EXPECT_EQ(TabDrawRect(item, 0, false), Rect(52, 4, 98, 22));
    EXPECT_EQ(TabDrawRect(item, 0, true), Rect(50, 2, 100, 24));
    EXPECT_EQ(TabDrawRect(Rect(2, 50, 22, 100), TCS_VERTICAL | TCS_RIGHT, true), Rect(0, 50, 22, 100));
    // Buttons do not stand out.
    EXPECT_EQ(SelectedTabRect(item, TCS_BUTTONS), item);
    EXPECT_EQ(TabDrawRect(item, TCS_BUTTONS, true), Rect(52, 4, 98, 20));
}

}  // namespace
