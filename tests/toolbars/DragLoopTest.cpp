// The user's hand on a toolbar, scripted: mouse and key messages are queued first, then
// the press that starts a loop, which takes them in turn. Dragging docks into a row or
// floats, Ctrl keeps it from docking, a second press or a lost capture cancels, the rest
// of the program is served meanwhile, and whatever ends a loop it leaves nothing behind.
// Sizing steps through the shapes the controls wrap into; the close box closes only on a
// release inside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <map>

#include "tests/toolbars/ToolbarsTestSupport.h"
#include "ui/DesktopOverlay.h"

namespace {

constexpr win::UINT WM_PROBE = win::WM_USER + 50;

// A window of the program that is not a control (as a socket's is): messages posted to it
// run a check or an action of the script when their turn comes.
class TProbe {
public:
    TProbe() { m_window = win::CreateObjectWindow("ToolbarTestProbe", &TProbe::Procedure, this); }
    ~TProbe() { win::DestroyWindow(m_window); }
    // Queues an action; it runs when the loop gets to it.
    void Post(std::function<void()> action) {
        m_actions[m_next] = std::move(action);
        win::PostMessage(m_window, WM_PROBE, m_next++, 0);
    }
    int Served() const { return m_served; }

private:
    static win::LRESULT Procedure(win::HWND window, win::UINT msg, win::WPARAM wParam, win::LPARAM) {
        auto* self = static_cast<TProbe*>(win::WindowObject(window));
        if (self && msg == WM_PROBE) {
            ++self->m_served;
            auto action = self->m_actions[wParam];
            if (action) action();
        }
        return 0;
    }
    win::HWND m_window = 0;
    std::map<win::WPARAM, std::function<void()>> m_actions;
    win::WPARAM m_next = 0;
    int m_served = 0;
};

struct DragFixture : TDockFixture {
    TProbe Probe;
    win::UINT_PTR Watchdog = 0;
    bool QuitSeen = false;

    DragFixture() {
        // A loop the script fails to end is ended by taking its capture away.
        Watchdog = win::SetTimer(0, 0, 5000, [](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
            SetCaptureControl(nullptr);
        });
    }
    ~DragFixture() { win::KillTimer(0, Watchdog); }

    // Dispatches the queue, as the program's loop would, up to a WM_QUIT.
    void Run() {
        win::MSG msg;
        while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
            if (msg.message == win::WM_QUIT) {
                QuitSeen = true;
                return;
            }
            win::DispatchMessage(&msg);
        }
    }

    // Everything a loop takes back when it ends.
    void ExpectLeftNothingBehind() {
        EXPECT_EQ(GetCaptureControl(), nullptr);
        EXPECT_TRUE(Application->ShowHint());
        EXPECT_FALSE(TDesktopOverlay::AnythingInverted());
    }

    // A floating toolbar of two boxes at (150, 150), window 62 by 48.
    TToolbarX* Floating() {
        TToolbarX* bar = AddToolbar(nullptr, {23, 23});
        bar->PlaceAt(150, 150, bar->Width(), bar->Height());
        return bar;
    }
    // Presses a floating toolbar's caption at (10, 4) from its window's corner + frame.
    void PressCaption(TToolbarX* bar) { PostMouse(bar, win::WM_LBUTTONDOWN, TPoint{10, -5}); }
};

TEST(DragLoop, DraggedOutOfItsDockAToolbarFloatsAtTheOutline) {
    DragFixture f;
    TToolbarX* bar = f.AddToolbar(f.Top, {23, 23});
    PostMouse(bar, win::WM_LBUTTONDOWN, TPoint{5, 5});
    PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{300, 250});
    PostMouseAt(bar, win::WM_LBUTTONUP, TPoint{300, 250});
    f.Run();
    EXPECT_EQ(bar->DockedTo(), nullptr);
    // The grab point keeps its place: 5 of 56 along and 5 of 25 across.
    EXPECT_EQ(bar->BoundsRect(), Bounds(300 - 5, 250 - 9, 62, 48));
    EXPECT_EQ(bar->FloatingRect(), bar->BoundsRect());
    EXPECT_EQ(f.Top->Height(), 0);
    f.ExpectLeftNothingBehind();
}

TEST(DragLoop, TheToolkitsMouseEventsDriveItToo) {
    DragFixture f;
    TToolbarX* bar = f.Floating();
    QWidget* widget = bar->Widget();
    auto send = [widget](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QPointF local = widget->mapFromGlobal(QPointF(global));
        QMouseEvent event(type, local, QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    // While the loop runs, the toolkit delivers the moves and the release to the toolbar.
    f.Probe.Post([&] {
        send(QEvent::MouseMove, QPoint(300, 250), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPoint(300, 250), Qt::NoButton);
    });
    send(QEvent::MouseButtonPress, QPoint(150 + 14, 150 + 14), Qt::LeftButton);  // on the caption
    f.Run();
    EXPECT_EQ(bar->BoundsRect(), Bounds(300 - 14, 250 - 14, 62, 48));
    f.ExpectLeftNothingBehind();
}

TEST(DragLoop, AnEmptyDockTakesAToolbarWhoseOutlineCrossesItsEdge) {
    DragFixture f;
    TToolbarX* bar = f.Floating();
    TPoint bottomEdge = ScreenOf(f.Bottom, TPoint{0, 0});
    ASSERT_EQ(f.Bottom->Height(), 0);
    f.PressCaption(bar);
    PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{200, bottomEdge.Y - 5});
    PostMouseAt(bar, win::WM_LBUTTONUP, TPoint{200, bottomEdge.Y - 5});
    f.Run();
    EXPECT_EQ(bar->DockedTo(), f.Bottom);
    EXPECT_EQ(bar->DockRow(), 0);
    EXPECT_EQ(bar->Left(), 200 - 13 - bottomEdge.X);  // the outline's left, 13 of 58 before the cursor
    EXPECT_EQ(f.Bottom->Height(), 26);
    f.ExpectLeftNothingBehind();
}

TEST(DragLoop, CtrlKeepsTheToolbarFromDockingFromThePressOnOrAtOnce) {
    struct Case {
        const char* name;
        bool ctrlAtPress;
        std::vector<win::UINT> keys;  // Ctrl key messages during the drag
        bool docks;
    };
    const Case cases[] = {{"held at the press", true, {}, false},
                          {"pressed during the drag", false, {win::WM_KEYDOWN}, false},
                          {"pressed and let go", false, {win::WM_KEYDOWN, win::WM_KEYUP}, true},
                          {"held, then let go", true, {win::WM_KEYUP}, true}};
    for (const Case& c : cases) {
        DragFixture f;
        TToolbarX* bar = f.Floating();
        TPoint bottomEdge = ScreenOf(f.Bottom, TPoint{0, 0});
        TPoint over{200, bottomEdge.Y - 5};
        PostMouse(bar, win::WM_LBUTTONDOWN, TPoint{10, -5}, c.ctrlAtPress ? MK_CONTROL : 0);
        PostMouseAt(bar, win::WM_MOUSEMOVE, over);
        for (win::UINT key : c.keys) PostKey(f.Form, key, VK_CONTROL);
        PostMouseAt(bar, win::WM_LBUTTONUP, over);
        f.Run();
        EXPECT_EQ(bar->DockedTo() == f.Bottom, c.docks) << c.name;
        f.ExpectLeftNothingBehind();
    }
}

TEST(DragLoop, TheOutlineIsThinOverADockAndFrameWideInTheOpen) {
    DragFixture f;
    TToolbarX* bar = f.Floating();
    TPoint bottomEdge = ScreenOf(f.Bottom, TPoint{0, 0});
    bool thinOverDock = false, wideInTheOpen = false;
    f.PressCaption(bar);
    PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{200, bottomEdge.Y - 5});
    f.Probe.Post([&] {
        // The docked outline: 59 by 26 from (187, edge - 12), one pixel wide.
        TPoint corner{187, bottomEdge.Y - 12};
        thinOverDock = TDesktopOverlay::IsInverted(corner) && !TDesktopOverlay::IsInverted({corner.X + 1, corner.Y + 1});
    });
    PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{300, 250});
    f.Probe.Post([&] {
        TPoint corner{300 - 14, 250 - 14};
        wideInTheOpen = TDesktopOverlay::IsInverted({corner.X + 3, corner.Y + 3}) &&
                        !TDesktopOverlay::IsInverted({corner.X + 4, corner.Y + 4}) &&
                        !TDesktopOverlay::IsInverted({187, bottomEdge.Y - 12});
    });
    PostMouse(bar, win::WM_LBUTTONDOWN, TPoint{10, -5});
    f.Run();
    EXPECT_TRUE(thinOverDock);
    EXPECT_TRUE(wideInTheOpen);
    f.ExpectLeftNothingBehind();
}

TEST(DragLoop, ASecondPressCancelsAndEscapeDoesNothing) {
    for (win::UINT cancel : {win::WM_LBUTTONDOWN, win::WM_LBUTTONDBLCLK}) {
        DragFixture f;
        TToolbarX* bar = f.Floating();
        f.PressCaption(bar);
        PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{300, 250});
        PostKey(f.Form, win::WM_KEYDOWN, VK_ESCAPE);
        PostMouseAt(bar, win::WM_RBUTTONDOWN, TPoint{300, 250});
        PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{320, 260});
        PostMouseAt(bar, cancel, TPoint{320, 260});
        f.Run();
        EXPECT_EQ(bar->BoundsRect(), Bounds(150, 150, 62, 48));
        EXPECT_EQ(bar->DockedTo(), nullptr);
        f.ExpectLeftNothingBehind();
    }
}

TEST(DragLoop, LosingTheCaptureEndsTheDragWithoutChange) {
    DragFixture f;
    TToolbarX* bar = f.Floating();
    f.PressCaption(bar);
    PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{300, 250});
    f.Probe.Post([] { SetCaptureControl(nullptr); });
    PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{320, 260});
    f.Run();
    EXPECT_EQ(bar->BoundsRect(), Bounds(150, 150, 62, 48));
    f.ExpectLeftNothingBehind();
}

TEST(DragLoop, TheRestOfTheProgramIsServedWhileTheUserDrags) {
    DragFixture f;
    TToolbarX* bar = f.Floating();
    int servedDuringDrag = -1;
    f.PressCaption(bar);
    for (int i = 0; i < 3; ++i) {
        PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{300 + i, 250});
        f.Probe.Post([] {});
    }
    f.Probe.Post([&] { servedDuringDrag = GetCaptureControl() == bar ? f.Probe.Served() : -1; });
    PostMouseAt(bar, win::WM_LBUTTONUP, TPoint{302, 250});
    f.Run();
    EXPECT_EQ(servedDuringDrag, 4);
    EXPECT_EQ(bar->Left(), 302 - 14);
}

TEST(DragLoop, TheProgramEndingEndsTheDragAndTheOuterLoopStillSeesIt) {
    DragFixture f;
    TToolbarX* bar = f.Floating();
    f.PressCaption(bar);
    PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{300, 250});
    f.Probe.Post([] { win::PostQuitMessage(3); });  // taken once nothing else is queued
    f.Run();
    EXPECT_TRUE(f.QuitSeen);
    EXPECT_EQ(bar->BoundsRect(), Bounds(150, 150, 62, 48));
    f.ExpectLeftNothingBehind();
}

TEST(DragLoop, AnExceptionOutOfTheLoopLeavesNothingBehind) {
    DragFixture f;
    TToolbarX* bar = f.Floating();
    std::string reported;
    Application->OnException = [&](TObject*, const Exception& e) { reported = e.Message(); };
    f.PressCaption(bar);
    PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{300, 250});
    f.Probe.Post([] {});
    Application->OnMessage = [](win::MSG& msg, bool&) {
        if (msg.message == WM_PROBE) throw Exception("filter failed");
    };
    f.Run();
    Application->OnMessage = nullptr;
    Application->OnException = nullptr;
    EXPECT_EQ(reported, "filter failed");
    EXPECT_EQ(bar->BoundsRect(), Bounds(150, 150, 62, 48));
    f.ExpectLeftNothingBehind();
}

TEST(DragLoop, AFloatingOutlineStaysTouchingTheWorkArea) {
    DragFixture f;
    TToolbarX* bar = f.Floating();
    TRect area = Screen->WorkAreaRect();
    // Grabbed near its right end and dragged far to the left and up.
    PostMouse(bar, win::WM_LBUTTONDOWN, TPoint{53, -5});
    PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{area.Left - 3000, area.Top - 3000});
    PostMouseAt(bar, win::WM_LBUTTONUP, TPoint{area.Left - 3000, area.Top - 3000});
    f.Run();
    EXPECT_EQ(bar->BoundsRect().Right, area.Left + 8);
    EXPECT_EQ(bar->BoundsRect().Bottom, area.Top + 34);
}

struct DropCase {
    int y;          // the cursor's height over the top dock, from its top
    int droppedRow;
    int othersRow;
};

class DropIntoRows : public testing::TestWithParam<DropCase> {};

TEST_P(DropIntoRows, ADropOpensAJoinsOrAddsARow) {
    DragFixture f;
    TToolbarX* a = f.AddToolbar(f.Top, {23}, 0);
    TToolbarX* b = f.AddToolbar(f.Top, {23}, 100);
    TToolbarX* bar = f.Floating();
    TPoint dock = ScreenOf(f.Top, TPoint{0, 0});
    TPoint at{dock.X + 200, dock.Y + GetParam().y};
    f.PressCaption(bar);
    PostMouseAt(bar, win::WM_MOUSEMOVE, at);
    PostMouseAt(bar, win::WM_LBUTTONUP, at);
    f.Run();
    ASSERT_EQ(bar->DockedTo(), f.Top);
    EXPECT_EQ(bar->DockRow(), GetParam().droppedRow);
    EXPECT_EQ(a->DockRow(), GetParam().othersRow);
    EXPECT_EQ(b->DockRow(), GetParam().othersRow);
    EXPECT_EQ(bar->Top(), 26 * GetParam().droppedRow);
    EXPECT_EQ(a->Top(), 26 * GetParam().othersRow);
    EXPECT_EQ(bar->DockPos(), 200 - 13);
}

std::string DropCaseName(std::size_t index) {
    const char* names[] = {"NewFirstRow", "JoinsTheRow", "NewLastRow"};
    return names[index];
}

// The outline's middle across the rows lies 6 below the cursor.
INSTANTIATE_TEST_SUITE_P(Cases, DropIntoRows,
                         testing::Values(DropCase{-5, 0, 1}, DropCase{13, 0, 0}, DropCase{29, 1, 0}),
                         [](const testing::TestParamInfo<DropCase>& info) { return DropCaseName(info.index); });

TEST(DragLoop, ADoubleClickFloatsAToolbarAndDocksItBackFirstInItsDefaultDock) {
    DragFixture f;
    TToolbarX* first = f.AddToolbar(f.Top, {23}, 0);
    TToolbarX* bar = f.AddToolbar(f.Top, {23, 23}, 100);
    bar->SetDefaultDock(f.Top);
    PostMouse(bar, win::WM_LBUTTONDBLCLK, TPoint{5, 5});
    f.Run();
    EXPECT_EQ(bar->DockedTo(), nullptr);
    PostMouse(bar, win::WM_LBUTTONDBLCLK, TPoint{10, -5});
    f.Run();
    EXPECT_EQ(bar->DockedTo(), f.Top);
    EXPECT_EQ(bar->DockPos(), 0);
    EXPECT_EQ(first->DockPos(), 59);
    // Without a default dock it stays floating.
    TToolbarX* loose = f.Floating();
    PostMouse(loose, win::WM_LBUTTONDBLCLK, TPoint{10, -5});
    f.Run();
    EXPECT_EQ(loose->DockedTo(), nullptr);
}

// --- Sizing -----------------------------------------------------------------------

TEST(SizingLoop, TheRightEdgeStepsThroughTheWrappedShapesWithTheLeftEdgeKept) {
    DragFixture f;
    TToolbarX* bar = f.AddToolbar(nullptr, {23, 23, 23, 23});
    bar->PlaceAt(300, 150, bar->Width(), bar->Height());
    ASSERT_EQ(bar->Width(), 108);
    std::vector<int> widths;
    auto record = [&] { f.Probe.Post([&] { widths.push_back(bar->Width()); }); };
    win::PostMessage(bar->Handle(), win::WM_NCLBUTTONDOWN, HTRIGHT, PointToLParam(TPoint{407, 170}));
    PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{400, 170});  // within the snap: stays
    PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{390, 170});  // two boxes a line
    PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{350, 170});  // one box a line
    record();
    PostMouseAt(bar, win::WM_LBUTTONUP, TPoint{350, 170});
    f.Run();
    EXPECT_EQ(widths, std::vector<int>{108});  // nothing changes before the release
    // The toolbar takes the shape its outline showed.
    EXPECT_EQ(bar->BoundsRect(), Bounds(300, 150, 39, 114));
    EXPECT_EQ(bar->WrapWidth(), 31);
    EXPECT_EQ(bar->ClientWidth(), 31);
    EXPECT_EQ(bar->Controls(3)->BoundsRect(), Bounds(4, 68, 23, 22));
    f.ExpectLeftNothingBehind();
}

TEST(SizingLoop, TheLeftEdgeKeepsTheRightOneAndKeysDoNothing) {
    DragFixture f;
    TToolbarX* bar = f.AddToolbar(nullptr, {23, 23, 23, 23});
    bar->PlaceAt(300, 150, bar->Width(), bar->Height());
    win::PostMessage(bar->Handle(), win::WM_NCLBUTTONDOWN, HTLEFT, PointToLParam(TPoint{301, 170}));
    PostKey(f.Form, win::WM_KEYDOWN, VK_CONTROL);
    PostKey(f.Form, win::WM_KEYDOWN, VK_ESCAPE);
    PostMouseAt(bar, win::WM_MOUSEMOVE, TPoint{330, 170});  // wants 78: two boxes a line
    PostMouseAt(bar, win::WM_LBUTTONUP, TPoint{330, 170});
    f.Run();
    EXPECT_EQ(bar->BoundsRect(), Rect(408 - 62, 150, 408, 150 + 70));
}

// --- The close box ------------------------------------------------------------------

TEST(CloseBox, ClosesOnlyOnAReleaseInsideIt) {
    DragFixture f;
    TToolbarX* bar = f.Floating();
    int closed = 0;
    bar->OnClose = [&](TObject*) { ++closed; };
    bool pushedInside = false, pushedOutside = true;
    TPoint inside = ScreenOf(bar, TPoint{47, -8});
    TPoint outside = ScreenOf(bar, TPoint{10, 10});

    win::PostMessage(bar->Handle(), win::WM_NCLBUTTONDOWN, HTCLOSE, PointToLParam(inside));
    f.Probe.Post([&] { pushedInside = bar->ClosePushed(); });
    PostMouseAt(bar, win::WM_MOUSEMOVE, outside);
    f.Probe.Post([&] { pushedOutside = bar->ClosePushed(); });
    PostMouseAt(bar, win::WM_LBUTTONUP, outside);
    f.Run();
    EXPECT_TRUE(pushedInside);
    EXPECT_FALSE(pushedOutside);
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(bar->ClosePushed());

    win::PostMessage(bar->Handle(), win::WM_NCLBUTTONDOWN, HTCLOSE, PointToLParam(inside));
    PostMouseAt(bar, win::WM_MOUSEMOVE, outside);
    PostMouseAt(bar, win::WM_MOUSEMOVE, inside);
    PostMouseAt(bar, win::WM_LBUTTONUP, inside);
    f.Run();
    EXPECT_FALSE(bar->Visible());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(bar->ClosePushed());
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

}  // namespace
