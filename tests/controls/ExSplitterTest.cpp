/*
 * Drives a splitter with mouse messages sent to its window, on a form read from stored text. The
 * form has a 100-wide left panel, a 4-wide splitter and a client panel on a 400x300 client area. A
 * press starts a drag that draws an inverted line over the form and turns hints off. Moves shift
 * only the line, and the release resizes ControlFirst and moves the splitter. The fixture's
 * OnPosChanging logs each position asked for and answers with m_allow, and OnPosChanged logs each
 * finished move, so m_events records the order of calls.
 */
#include <gtest/gtest.h>

#include "controls/ExSplitter.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/StoredForms.h"
#include "ui/TypInfo.h"

namespace {

// The splitter covers x 100 to 103 between the two panels. Both panels are white, so an inverted
// line over them shows black.
const char kSplitForm[] = R"(
SplitForm : TForm {
  Left = 0 Top = 0 ClientWidth = 400 ClientHeight = 300
  LeftPanel : TPanel { Align = alLeft Width = 100 Color = clWhite }
  Splitter1 : TExSplitter { Left = 100 Width = 4 Align = alLeft ControlFirst = LeftPanel ControlSecond = RightPanel }
  RightPanel : TPanel { Align = alClient Color = clWhite }
}
)";

class ExSplitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        RegisterExSplitterClasses();
        m_form = std::make_unique<TForm>(nullptr);
        ReadComponentText(m_form.get(), kSplitForm);
        m_left = dynamic_cast<TPanel*>(m_form->FindComponent("LeftPanel"));
        m_right = dynamic_cast<TPanel*>(m_form->FindComponent("RightPanel"));
        m_splitter = dynamic_cast<TExSplitter*>(m_form->FindComponent("Splitter1"));
        ASSERT_TRUE(m_left && m_right && m_splitter);
        m_form->Show();
        // Each position asked for is logged with its x in splitter coordinates, and m_allow
        // decides whether it is taken.
        m_splitter->OnPosChanging = [this](TObject*, int X, int, bool& Allow) {
            m_events.push_back("changing " + std::to_string(X));
            Allow = m_allow;
        };
        m_splitter->OnPosChanged = [this](TObject*) { m_events.push_back("changed"); };
    }
    // Releasing the capture stops a drag left open by a failing test from holding the mouse into
    // the next test.
    void TearDown() override { SetCaptureControl(nullptr); }

    void Mouse(win::UINT Msg, int X, int Y) {
        // Sent synchronously to the splitter's window, at a point in its own coordinates, with
        // MK_LBUTTON held for every message except the release.
        win::SendMessage(m_splitter->Handle(), Msg, Msg == win::WM_LBUTTONUP ? 0 : MK_LBUTTON,
                         PointToLParam(Point(X, Y)));
    }
    // The x of the inverted line, in the form's client coordinates; -1 when none shows.
    int LineX() const {
        QImage image = RenderControl(m_form.get());
        // Only row 150 is scanned, left to right, for the first black pixel.
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, 150)) == QColor(Qt::black)) return x;
        return -1;
    }

    std::unique_ptr<TForm> m_form;
    TPanel* m_left = nullptr;
    TPanel* m_right = nullptr;
    TExSplitter* m_splitter = nullptr;
    std::vector<std::string> m_events;
    bool m_allow = true;
};

using Events = std::vector<std::string>;

}  // namespace

TEST_F(ExSplitterTest, DraggingResizesTheLeftPanelOnRelease) {
    EXPECT_EQ(m_splitter->Cursor(), crHSplit);
    EXPECT_EQ(m_splitter->Left(), 100);
    // x 1 lies inside the 4-wide splitter.
    Mouse(win::WM_LBUTTONDOWN, 1, 50);
    ASSERT_TRUE(m_splitter->Dragging());
    EXPECT_FALSE(Application->ShowHint());
    // A 2-pixel line at the splitter's centre: the splitter's face inverted.
    const QColor face = ToQColor(clBtnFace);
    EXPECT_EQ(QColor(RenderControl(m_form.get()).pixel(101, 150)),
              QColor(255 - face.red(), 255 - face.green(), 255 - face.blue()));
    Mouse(win::WM_MOUSEMOVE, 51, 50);
    // The line follows the mouse: 50 to the right of the press puts it at 101 + 50 = 151.
    EXPECT_EQ(LineX(), 151);
    EXPECT_EQ(m_left->Width(), 100);  // nothing moves before the release
    Mouse(win::WM_LBUTTONUP, 51, 50);
    EXPECT_FALSE(m_splitter->Dragging());
    EXPECT_TRUE(Application->ShowHint());
    EXPECT_EQ(LineX(), -1);
    EXPECT_EQ(m_left->Width(), 150);
    EXPECT_EQ(m_splitter->Left(), 150);
    // OnPosChanging runs on the move and again on the release, both with 51. OnPosChanged runs
    // only after the resize.
    EXPECT_EQ(m_events, (Events{"changing 51", "changing 51", "changed"}));
}

TEST_F(ExSplitterTest, TheLineStopsAtTheLimitWithTheNoDropCursor) {
    Mouse(win::WM_LBUTTONDOWN, 1, 50);
    // Far past the limit, the line stops and the cursor shows no-drop.
    Mouse(win::WM_MOUSEMOVE, -300, 50);
    EXPECT_EQ(Screen->Cursor(), crNoDrop);
    EXPECT_EQ(LineX(), 20 + 2 - 1);  // the splitter's centre 20 pixels from the edge, less half the pen
    Mouse(win::WM_MOUSEMOVE, -20, 50);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    Mouse(win::WM_MOUSEMOVE, -300, 50);
    Mouse(win::WM_LBUTTONUP, -300, 50);
    // A release beyond the limit leaves the panel 20 wide, where the line stopped.
    EXPECT_EQ(m_left->Width(), 20);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(ExSplitterTest, AVetoFreezesTheLineAndTheReleaseTakesItsPlace) {
    Mouse(win::WM_LBUTTONDOWN, 1, 50);
    Mouse(win::WM_MOUSEMOVE, 31, 50);
    m_allow = false;
    // The veto comes with the line at 131, 30 to the right of its start, so the move to 81 is
    // refused and the line stays where it is.
    Mouse(win::WM_MOUSEMOVE, 81, 50);
    EXPECT_EQ(LineX(), 131);
    EXPECT_EQ(Screen->Cursor(), crNoDrop);
    Mouse(win::WM_LBUTTONUP, 81, 50);
    // Where the line stood (its centre, 32) less where the splitter was taken (1).
    EXPECT_EQ(m_left->Width(), 131);
}

TEST_F(ExSplitterTest, EscapeCancelsWithoutResizingOrEvents) {
    int formKeys = 0;
    // A drag takes over the form's OnKeyDown, so calling it directly shows which handler is
    // installed.
    m_form->OnKeyDown = [&](TObject*, win::WORD&, TShiftState) { ++formKeys; };
    Mouse(win::WM_LBUTTONDOWN, 1, 50);
    Mouse(win::WM_MOUSEMOVE, 61, 50);
    m_events.clear();
    win::WORD key = 'A';
    m_form->OnKeyDown(m_form.get(), key, 0);  // other keys reach the form's own handler
    EXPECT_EQ(formKeys, 1);
    EXPECT_TRUE(m_splitter->Dragging());
    key = VK_ESCAPE;
    m_form->OnKeyDown(m_form.get(), key, 0);
    EXPECT_FALSE(m_splitter->Dragging());
    EXPECT_EQ(LineX(), -1);
    // Escape also releases the capture.
    EXPECT_EQ(GetCaptureControl(), nullptr);
    Mouse(win::WM_LBUTTONUP, 61, 50);
    EXPECT_EQ(m_left->Width(), 100);
    EXPECT_TRUE(m_events.empty());
    EXPECT_TRUE(Application->ShowHint());
    key = VK_ESCAPE;
    m_form->OnKeyDown(m_form.get(), key, 0);  // the form's handler is back
    EXPECT_EQ(formKeys, 2);
}

TEST_F(ExSplitterTest, LosingTheCaptureEndsTheDrag) {
    Mouse(win::WM_LBUTTONDOWN, 1, 50);
    Mouse(win::WM_MOUSEMOVE, 61, 50);
    EXPECT_NE(LineX(), -1);
    // Another control taking the capture ends the drag, removes the line and turns hints back on.
    SetCaptureControl(m_right);  // another window takes the mouse
    EXPECT_FALSE(m_splitter->Dragging());
    EXPECT_EQ(LineX(), -1);
    EXPECT_TRUE(Application->ShowHint());
    SetCaptureControl(nullptr);
    // Without a new press, these messages resize nothing.
    Mouse(win::WM_MOUSEMOVE, 91, 50);
    Mouse(win::WM_LBUTTONUP, 91, 50);
    EXPECT_EQ(m_left->Width(), 100);
    EXPECT_EQ(LineX(), -1);
}

TEST_F(ExSplitterTest, ASizeBeyondTheRoomStopsShortOfItOrDoesNothing) {
    m_splitter->SetTopLeftLimit(0);
    m_splitter->SetBottomRightLimit(0);
    Mouse(win::WM_LBUTTONDOWN, 1, 50);
    Mouse(win::WM_LBUTTONUP, 500, 50);
    // With both limits at 0, the release at 500 stops at 393: the client width of 400, less the
    // splitter's 4, less 3.
    EXPECT_EQ(m_left->Width(), 400 - 4 - 3);  // the room less 3
    Mouse(win::WM_LBUTTONDOWN, 1, 50);
    Mouse(win::WM_LBUTTONUP, -500, 50);
    // The far left end gives a width of 1, not 0.
    EXPECT_EQ(m_left->Width(), 1);

    // A parent too narrow to give any room leaves the panel alone.
    m_form->SetClientSize(5, 300);
    const int before = m_left->Width();
    Mouse(win::WM_LBUTTONDOWN, 1, 50);
    Mouse(win::WM_LBUTTONUP, 300, 50);
    EXPECT_EQ(m_left->Width(), before);
    EXPECT_GE(m_left->Width(), 0);
}

TEST_F(ExSplitterTest, ASplitterOnAnotherSideThanItsControlSplitsNothing) {
    // Changing Align alone leaves the cursor as it was. Setting a control makes the splitter check
    // the side again. An alRight splitter with the left panel as ControlFirst splits nothing,
    // which shows as the default cursor and no drag.
    m_splitter->SetAlign(alRight);
    EXPECT_EQ(m_splitter->Cursor(), crHSplit);  // the cursor follows a control change only
    m_splitter->SetControlFirst(m_left);
    EXPECT_EQ(m_splitter->Cursor(), crDefault);
    Mouse(win::WM_LBUTTONDOWN, 1, 50);
    EXPECT_FALSE(m_splitter->Dragging());
    Mouse(win::WM_LBUTTONUP, 50, 50);
    EXPECT_EQ(m_left->Width(), 100);
}

TEST_F(ExSplitterTest, AStoredLimitOffsetSetsBothLimits) {
    TForm form(nullptr);
    ReadComponentText(&form, R"(F : TForm { S : TExSplitter { LimitOffset = 30 } })");
    auto* splitter = dynamic_cast<TExSplitter*>(form.FindComponent("S"));
    // One LimitOffset sets both limits. A splitter with no align and no size in the text comes out
    // 185x3.
    EXPECT_EQ(splitter->TopLeftLimit(), 30);
    EXPECT_EQ(splitter->BottomRightLimit(), 30);
    EXPECT_EQ(splitter->Width(), 185);
    EXPECT_EQ(splitter->Height(), 3);
}

TEST_F(ExSplitterTest, TakingASideMakesItThinAndFindsTheControlThere) {
    TForm form(nullptr);
    form.SetClientSize(200, 200);
    TPanel top(&form);
    top.SetParent(&form);
    top.SetAlign(alTop);
    top.SetHeight(50);
    TExSplitter splitter(&form);
    splitter.SetParent(&form);
    splitter.SetBounds(0, 50, 200, 40);
    splitter.SetAlign(alTop);
    // Aligned to the top, the 40-high splitter shrinks to 3. It takes the panel above it as
    // ControlFirst and gets the vertical split cursor.
    EXPECT_EQ(splitter.Height(), 3);
    EXPECT_EQ(splitter.ControlFirst(), &top);
    EXPECT_EQ(splitter.Cursor(), crVSplit);
    // Naming the splitter itself is refused and clears ControlFirst to nullptr; the panel is not
    // kept.
    splitter.SetControlFirst(&splitter);  // itself: refused
    EXPECT_EQ(splitter.ControlFirst(), nullptr);
}

TEST_F(ExSplitterTest, AControlThatHadTheFocusDuringADragIsStillWatchedAfterIt) {
    // Owned elsewhere, the controls beside the splitter are watched only through the
    // splitter's own subscription, which the drag also takes for the focused control.
    auto first = std::make_unique<TEdit>(nullptr);
    first->SetParent(m_form.get());
    first->SetAlign(alLeft);
    auto second = std::make_unique<TEdit>(nullptr);
    second->SetParent(m_form.get());
    m_splitter->SetControlFirst(first.get());
    m_splitter->SetControlSecond(second.get());
    for (TEdit* focused : {first.get(), second.get()}) {
        m_form->SetActiveControl(focused);
        ASSERT_EQ(m_form->ActiveControl(), focused);
        Mouse(win::WM_LBUTTONDOWN, 1, 50);
        ASSERT_TRUE(m_splitter->Dragging());
        Mouse(win::WM_LBUTTONUP, 11, 50);
        EXPECT_FALSE(m_splitter->Dragging());
    }
    // The form's active control is cleared before the edits are destroyed.
    m_form->SetActiveControl(nullptr);
    first.reset();
    // Destroying each edit clears the splitter's reference to it.
    EXPECT_EQ(m_splitter->ControlFirst(), nullptr);
    second.reset();
    EXPECT_EQ(m_splitter->ControlSecond(), nullptr);
}
