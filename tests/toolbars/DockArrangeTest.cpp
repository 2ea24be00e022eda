// The rows of a dock: the arrangement on plain records (order, compaction, overflow,
// thickness, the row a drop goes to), and a real dock that fits its thickness to its
// rows, keeps its edge, lists its visible toolbars and refuses what it cannot do.
#include <gtest/gtest.h>

#include "tests/toolbars/ToolbarsTestSupport.h"

namespace {

// Sets ContentWidth to the same value as contentHeight, so one number sizes the slot in a
// top/bottom dock and in a left/right dock alike. Bounds is left for ArrangeDockSlots to fill.
TDockSlot Slot(int row, int pos, int length, int contentHeight = 22, int index = 0) {
    TDockSlot slot;
    slot.Row = row;
    slot.Pos = pos;
    slot.Length = length;
    slot.ContentHeight = contentHeight;
    slot.ContentWidth = contentHeight;
    slot.Index = index;
    return slot;
}

// One arrangement of a top/bottom dock. The name becomes the test's name through the lambda given
// to INSTANTIATE_TEST_SUITE_P.
struct ArrangeCase {
    const char* name;
    std::vector<TDockSlot> bars;
    int clientLength;
    bool limitToOneRow;
    // Expected, by the slot's Index: row and position.
    std::vector<std::pair<int, int>> rowAndPos;
    int thickness;
};

class DockArrangement : public testing::TestWithParam<ArrangeCase> {};

TEST_P(DockArrangement, PlacesEachToolbar) {
    ArrangeCase c = GetParam();
    // ArrangeDockSlots rewrites Row, Pos and Bounds in the vector in place and returns the dock's
    // thickness across its rows.
    int thickness = ArrangeDockSlots(c.bars, doTopBottom, c.clientLength, c.limitToOneRow);
    EXPECT_EQ(thickness, c.thickness);
    for (const TDockSlot& slot : c.bars) {
        // Expectations are looked up by Index, not by place in the vector, so the check holds
        // whatever order the call leaves the slots in.
        auto expected = c.rowAndPos[static_cast<std::size_t>(slot.Index)];
        EXPECT_EQ(slot.Row, expected.first) << "toolbar " << slot.Index;
        EXPECT_EQ(slot.Pos, expected.second) << "toolbar " << slot.Index;
        // In a top/bottom dock a slot's bounds run along x, so Left must equal Pos and the width
        // must equal Length.
        EXPECT_EQ(slot.Bounds.Left, slot.Pos) << "toolbar " << slot.Index;
        EXPECT_EQ(slot.Bounds.Width(), slot.Length) << "toolbar " << slot.Index;
    }
}

// Worked cases. A toolbar at 10 overlapping one of length 137 at 0 is pushed to 137. A row 200 +
// 50 = 250 long in a dock of 220 slides its last toolbar back by the excess of 30, to 170. A row
// of 200 in a dock of 150 starts at 0 and overruns. A dock of length 0 puts every toolbar at 0.
// Rows 0 and 3 close up to 0 and 1. With limitToOneRow, slots are taken by row and then by
// position (100, then row 1's 0 and 10) and each is pushed past the one before: 100, 150, 200. A
// row's thickness is its thickest content plus 4, so 30 gives 34, while a row of content 4 is
// expected at 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, DockArrangement,
    testing::Values(
        ArrangeCase{"PushedPastTheOneBefore", {Slot(0, 0, 137, 22, 0), Slot(0, 10, 50, 22, 1)}, 400, false,
                    {{0, 0}, {0, 137}}, 26},
        ArrangeCase{"SortedByRowThenPosition", {Slot(0, 200, 50, 22, 0), Slot(0, 20, 50, 22, 1)}, 400, false,
                    {{0, 200}, {0, 20}}, 26},
        ArrangeCase{"RowSlidesBackByTheExcess", {Slot(0, 0, 50, 22, 0), Slot(0, 200, 50, 22, 1)}, 220, false,
                    {{0, 0}, {0, 170}}, 26},
        ArrangeCase{"RowTooLongStartsAtZeroAndSticksOut", {Slot(0, 0, 100, 22, 0), Slot(0, 110, 100, 22, 1)}, 150,
                    false, {{0, 0}, {0, 100}}, 26},
        ArrangeCase{"ToolbarWiderThanTheDock", {Slot(0, 30, 500, 22, 0)}, 120, false, {{0, 0}}, 26},
        ArrangeCase{"DockOfNoWidth", {Slot(0, 30, 40, 22, 0), Slot(1, 5, 40, 22, 1)}, 0, false, {{0, 0}, {1, 0}}, 52},
        ArrangeCase{"EmptyRowsCloseUp", {Slot(0, 0, 50, 22, 0), Slot(3, 0, 50, 22, 1)}, 400, false,
                    {{0, 0}, {1, 0}}, 52},
        ArrangeCase{"RowBelowZeroIsTheFirst", {Slot(-2, 0, 50, 22, 0), Slot(1, 0, 50, 22, 1)}, 400, false,
                    {{0, 0}, {1, 0}}, 52},
        ArrangeCase{"OneRowKeepsThePreviousOrder",
                    {Slot(1, 0, 50, 22, 0), Slot(0, 100, 50, 22, 1), Slot(1, 10, 50, 22, 2)}, 400, true,
                    {{0, 150}, {0, 100}, {0, 200}}, 26},
        ArrangeCase{"RowsAsThickAsTheirThickest",
                    {Slot(0, 0, 50, 16, 0), Slot(0, 60, 50, 30, 1), Slot(1, 0, 50, 4, 2)}, 400, false,
                    {{0, 0}, {0, 60}, {1, 0}}, 34 + 12}),
    [](const testing::TestParamInfo<ArrangeCase>& info) { return std::string(info.param.name); });

// Both toolbars get the row's thickness, not their own: top 0 and height 34, which is the 30-high
// content plus 4.
TEST(DockArrangement, EveryToolbarOfARowTakesTheRowsThickness) {
    std::vector<TDockSlot> bars{Slot(0, 0, 50, 16, 0), Slot(0, 60, 50, 30, 1)};
    ArrangeDockSlots(bars, doTopBottom, 400, false);
    for (const TDockSlot& slot : bars) {
        EXPECT_EQ(slot.Bounds.Top, 0);
        EXPECT_EQ(slot.Bounds.Height(), 34);
    }
}

// In a left/right dock, rows become columns running down. bars[0] is 80 long from 0, so bars[1] at
// 50 is pushed to 80. Column 0 is 23 + 4 = 27 wide because of bars[0]'s ContentWidth, and column 1
// starts at x 27 and is 22 + 4 = 26 wide.
TEST(DockArrangement, ColumnsOfAVerticalDockRunDown) {
    std::vector<TDockSlot> bars{Slot(0, 0, 80, 22, 0), Slot(0, 50, 40, 22, 1), Slot(1, 0, 40, 22, 2)};
    bars[0].ContentWidth = 23;
    int thickness = ArrangeDockSlots(bars, doLeftRight, 300, false);
    EXPECT_EQ(thickness, 27 + 26);
    EXPECT_EQ(bars[0].Bounds, Bounds(0, 0, 27, 80));
    EXPECT_EQ(bars[1].Bounds, Bounds(0, 80, 27, 40));
    EXPECT_EQ(bars[2].Bounds, Bounds(27, 0, 26, 40));
}

struct DropCase {
    int pos;
    int row;
    bool before;
};

class DockDrop : public testing::TestWithParam<DropCase> {};

// The cases trace the rule. At row 0's start, 0..5 answer row 0 with before true, and 6..21 answer
// row 0 with before false. Around the boundary at 26, 22..31 answer row 1 with before true. Around
// the end at 52, 48..57 answer 2 (one past the last row, a new row), and anything further also
// answers 2 with before false.
TEST_P(DockDrop, FiveCrossPixelsAtARowBoundaryOpenANewRow) {
    // Two rows, each 26 thick: 0..26 and 26..52.
    std::vector<TRowSize> rows{TRowSize{22, 22, 26, 26}, TRowSize{22, 22, 26, 26}};
    // Starts true so that the cases expecting false prove DockRowForDrop writes the flag.
    bool before = true;
    EXPECT_EQ(DockRowForDrop(rows, doTopBottom, GetParam().pos, before), GetParam().row);
    EXPECT_EQ(before, GetParam().before);
}

INSTANTIATE_TEST_SUITE_P(Cases, DockDrop,
                         testing::Values(DropCase{0, 0, true}, DropCase{5, 0, true}, DropCase{6, 0, false},
                                         DropCase{21, 0, false}, DropCase{22, 1, true}, DropCase{31, 1, true},
                                         DropCase{32, 1, false}, DropCase{47, 1, false}, DropCase{48, 2, true},
                                         DropCase{57, 2, true}, DropCase{58, 2, false},
                                         DropCase{100000, 2, false}),
                         [](const testing::TestParamInfo<DropCase>& info) { return "At" + std::to_string(info.param.pos); });

// --- A real dock ----------------------------------------------------------------

TEST(Dock, AnEmptyDockHasNoThicknessOrOnePixelWithFixAlign) {
    // An empty dock takes no room until FixAlign is set, which leaves it 1 pixel thick.
    TDockFixture f;
    EXPECT_EQ(f.Top->Height(), 0);
    EXPECT_EQ(f.Left->Width(), 0);
    f.Top->SetFixAlign(true);
    EXPECT_EQ(f.Top->Height(), 1);
}

// A bottom dock grows upward and a right dock grows leftward, so their outer edges stay on the
// form's client edges while they resize.
TEST(Dock, FitsItsRowsAndKeepsTheFormEdgeItIsOn) {
    TDockFixture f;
    int formBottom = f.Form->ClientHeight(), formRight = f.Form->ClientWidth();
    TToolbarX* bottom = f.AddToolbar(f.Bottom, {23, 23});
    TToolbarX* right = f.AddToolbar(f.Right, {23});
    EXPECT_EQ(f.Bottom->Height(), 26);
    EXPECT_EQ(f.Bottom->Top() + f.Bottom->Height(), formBottom);
    EXPECT_EQ(f.Right->Width(), 27);
    EXPECT_EQ(f.Right->Left() + f.Right->Width(), formRight);
    // A second row, then back to one: the bottom edge stays on the form's.
    TToolbarX* second = f.AddToolbar(f.Bottom, {23}, 0, 1);
    EXPECT_EQ(f.Bottom->Height(), 52);
    EXPECT_EQ(f.Bottom->Top() + f.Bottom->Height(), formBottom);
    delete second;
    EXPECT_EQ(f.Bottom->Height(), 26);
    EXPECT_EQ(f.Bottom->Top() + f.Bottom->Height(), formBottom);
    (void)bottom;
    (void)right;
}

// Hiding a toolbar is reported to OnInsertRemoveBar as a removal and showing it as an insertion.
// After being shown again, b returns after a, in its DockPos order, not at the end.
TEST(Dock, ListsOnlyVisibleToolbarsAndTellsOfThem) {
    TDockFixture f;
    std::vector<std::pair<bool, TToolbarX*>> told;
    f.Top->OnInsertRemoveBar = [&](TObject*, bool inserting, TToolbarX* bar) { told.emplace_back(inserting, bar); };
    TToolbarX* a = f.AddToolbar(f.Top, {23});
    TToolbarX* b = f.AddToolbar(f.Top, {23}, 100);
    ASSERT_EQ(f.Top->DockList().size(), 2u);
    EXPECT_EQ(told.back(), std::make_pair(true, b));
    told.clear();
    b->Hide();
    EXPECT_EQ(f.Top->DockList(), std::vector<TToolbarX*>{a});
    b->Show();
    EXPECT_EQ(f.Top->DockList(), (std::vector<TToolbarX*>{a, b}));
    std::vector<std::pair<bool, TToolbarX*>> expected{{false, b}, {true, b}};
    EXPECT_EQ(told, expected);
}

// Freeing the only toolbar of row 0 leaves that row empty, so the rows close up: the survivor
// moves to row 0 at top 0 and the dock halves to 26.
TEST(Dock, ATwoRowDockClosesUpWhenAToolbarIsFreed) {
    TDockFixture f;
    TToolbarX* first = f.AddToolbar(f.Top, {23}, 0, 0);
    TToolbarX* second = f.AddToolbar(f.Top, {23}, 0, 1);
    ASSERT_EQ(f.Top->Height(), 52);
    delete first;
    EXPECT_EQ(f.Top->Height(), 26);
    EXPECT_EQ(second->DockRow(), 0);
    EXPECT_EQ(second->Top(), 0);
}

// The fixture holds toolbars on two docks and one with no dock, so deleting the form exercises
// each kind while the docks are being freed.
TEST(Dock, AFormWithDocksAndToolbarsIsTornDownQuietly) {
    // Freeing the form frees docks whose toolbars leave them while their lists go.
    TDockFixture f;
    f.AddToolbar(f.Top, {23, 23});
    f.AddToolbar(f.Top, {40}, 100);
    f.AddToolbar(f.Left, {23});
    f.AddToolbar(nullptr, {23});
    EXPECT_NO_THROW({
        delete f.Form;
        f.Form = nullptr;
    });
}

// Each setter rearranges at once. Row 1 starts at 26, below row 0's 26, so the dock grows to 52.
TEST(Dock, SettingARowOrPositionRearranges) {
    TDockFixture f;
    TToolbarX* a = f.AddToolbar(f.Top, {23}, 0);
    TToolbarX* b = f.AddToolbar(f.Top, {23}, 50);
    b->SetDockPos(200);
    EXPECT_EQ(b->Left(), 200);
    b->SetDockRow(1);
    EXPECT_EQ(b->Top(), 26);
    EXPECT_EQ(f.Top->Height(), 52);
    EXPECT_EQ(f.Top->MaxDockRow(), 1);
    (void)a;
}

// message returns the text of an EInvalidOperation, or "no error" when the action completes. Any
// other exception leaves the lambda uncaught.
TEST(Dock, RefusesWhatItCannotDo) {
    TDockFixture f;
    f.AddToolbar(f.Top, {23});
    TToolbarX* bar = f.AddToolbar(f.Left, {23});
    auto message = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const EInvalidOperation& e) {
            return e.Message();
        }
        return std::string("no error");
    };
    TComponent owner(nullptr);
    EXPECT_EQ(message([&] { TDockX dock(&owner); }), "TDockX must be owned by a form");
    EXPECT_EQ(message([&] { TToolbarX toolbar(&owner); }), "TToolbarX must be owned by a form");
    auto* inner = new TDockX(f.Form);
    EXPECT_EQ(message([&] { inner->SetParent(bar); }), "A TDockX control cannot be placed inside a TToolbarX or another TDockX");
    EXPECT_EQ(message([&] { inner->SetParent(f.Top); }), "A TDockX control cannot be placed inside a TToolbarX or another TDockX");
    // Hiding a dock is refused while showing it is not. Position is refused only because f.Top
    // already holds a toolbar.
    EXPECT_EQ(message([&] { f.Top->Hide(); }), "Cannot hide a TDockX");
    EXPECT_EQ(message([&] { f.Top->Show(); }), "no error");
    EXPECT_EQ(message([&] { f.Top->SetPosition(dpBottom); }), "Cannot change Position of a TDockX if it already contains controls");
    auto* panel = new TPanel(f.Form);
    panel->SetParent(f.Form);
    EXPECT_EQ(message([&] { bar->SetParent(panel); }), "TToolbarX can only be placed on a TDockX or directly on the form");
    EXPECT_EQ(message([&] { AddSeparator(bar)->SetParent(panel); }), "TToolbarSepX can only be placed on a TToolbarX");
}

// The 4 by 4 picture is tiled over the dock. With transparency on, its red (the corner colour) is
// replaced by the dock's lime, so (0,0) and (2,2) read lime. The blue pixel at (1,1) repeats at
// (5,5), one tile later.
TEST(Dock, ATransparentBackgroundShowsTheDockColourForItsCornerColour) {
    TDockFixture f;
    f.AddToolbar(f.Top, {23}, 200);
    TBitmap picture;
    picture.SetSize(4, 4);
    picture.Canvas()->Brush()->SetColor(clRed);
    picture.Canvas()->FillRect(Rect(0, 0, 4, 4));
    picture.Canvas()->SetPixels(1, 1, clBlue);
    f.Top->SetColor(clLime);
    f.Top->SetBackground(&picture);
    f.Top->SetBackgroundTransparent(true);
    QImage image = RenderControl(f.Top);
    // Red (the bottom-left pixel's colour) shows the dock's colour; blue stays.
    EXPECT_EQ(FromQColor(image.pixelColor(0, 0)), clLime);
    EXPECT_EQ(FromQColor(image.pixelColor(1, 1)), clBlue);
    EXPECT_EQ(FromQColor(image.pixelColor(5, 5)), clBlue);
    EXPECT_EQ(FromQColor(image.pixelColor(2, 2)), clLime);
}

}  // namespace
