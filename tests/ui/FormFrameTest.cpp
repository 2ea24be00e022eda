// A frame the layer draws: the room it takes, what a point on it means, its caption
// buttons, its active and inactive title bar; the buttons and sizing that a form asks of
// the window manager's frame; and the application window's hooks, removed one by one.
#include <gtest/gtest.h>

#include <QWidget>

#include "tests/ui/UiTestSupport.h"
#include "ui/Forms.h"

namespace {

TEST(FormFrame, TakesItsRoomAroundTheClientAreaItKeeps) {
    EnsureApplication();
    struct Case {
        TFormBorderStyle style;
        TPoint origin;
    };
    for (const Case& c : {Case{bsSizeable, TPoint{4, 23}}, Case{bsSingle, TPoint{3, 22}},
                          Case{bsToolWindow, TPoint{3, 18}}, Case{bsNone, TPoint{0, 0}}}) {
        SCOPED_TRACE(c.style);
        TForm form(nullptr);
        form.SetBorderStyle(c.style);
        form.SetClientSize(300, 200);
        form.SetDrawnFrame(true);
        EXPECT_EQ(form.ClientWidth(), 300);
        EXPECT_EQ(form.ClientHeight(), 200);
        EXPECT_EQ(form.ClientOrigin(), c.origin);
        EXPECT_EQ(form.Width(), 300 + 2 * c.origin.X);
        form.SetDrawnFrame(false);
        EXPECT_EQ(form.ClientOrigin(), (TPoint{0, 0}));
        EXPECT_EQ(form.ClientWidth(), 300);
    }
}

TEST(FormFrame, CaptionButtonsFollowTheStyleAndTheIcons) {
    const TBorderIcons sys = 1u << biSystemMenu, help = 1u << biHelp, min = 1u << biMinimize;
    EXPECT_EQ(FormCaptionButtons(bsDialog, sys | help | min), cbClose | cbHelp);
    EXPECT_EQ(FormCaptionButtons(bsSingle, sys | help), cbClose | cbHelp);
    EXPECT_EQ(FormCaptionButtons(bsSizeable, sys | help | min), cbClose | cbMinimize | cbMaximize);
    EXPECT_EQ(FormCaptionButtons(bsSizeToolWin, sys | min), cbClose);
    EXPECT_EQ(FormCaptionButtons(bsSizeable, min), 0u);
    EXPECT_EQ(FormCaptionButtons(bsNone, sys | min), 0u);
    // From the right: close, then maximize and minimize side by side.
    TCaptionButtonRects rects = FormCaptionButtonRects(Rect(4, 4, 304, 22), cbClose | cbMinimize | cbMaximize, 18);
    EXPECT_EQ(rects.Close, Rect(286, 6, 302, 20));
    EXPECT_EQ(rects.Maximize, Rect(266, 6, 282, 20));
    EXPECT_EQ(rects.Minimize, Rect(248, 6, 264, 20));
    EXPECT_TRUE(IsRectEmpty(rects.Help));
    EXPECT_EQ(FormCaptionTextArea(Rect(4, 4, 304, 22), cbClose | cbMinimize | cbMaximize, 18), Rect(4, 4, 248, 22));
    EXPECT_EQ(FormCaptionTextArea(Rect(4, 4, 30, 22), cbClose | cbMinimize | cbMaximize, 18), Rect(4, 4, 6, 22));
}

// A frame that the window manager draws offers the title bar's buttons that the border
// style keeps, and sizing only with a sizing border: a dialog keeps the size the program
// gives it, also when it gives another one.
TEST(FormFrame, TheWindowManagersFrameFollowsTheStyleAndTheIcons) {
    EnsureApplication();
    const TBorderIcons all = (1u << biSystemMenu) | (1u << biMinimize) | (1u << biMaximize);
    const Qt::WindowFlags sizeButtons = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    struct Case {
        TFormBorderStyle style;
        TBorderIcons icons;
        Qt::WindowFlags buttons;  // of the minimise and maximise buttons
        bool close;
        bool sizeable;
    };
    const Case cases[] = {
        {bsSizeable, all, sizeButtons, true, true},
        {bsSizeable, 1u << biSystemMenu | 1u << biMinimize, Qt::WindowMinimizeButtonHint, true, true},
        {bsSingle, all, sizeButtons, true, false},
        {bsDialog, all, {}, true, false},
        {bsDialog, 0, {}, false, false},
        {bsToolWindow, all, {}, true, false},
        {bsSizeToolWin, all, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", icons " << c.icons);
        TForm form(nullptr);
        form.SetBorderStyle(c.style);
        form.SetBorderIcons(c.icons);
        form.SetBounds(10, 10, 300, 200);
        const Qt::WindowFlags flags = form.Widget()->windowFlags();
        EXPECT_EQ(flags & sizeButtons, c.buttons);
        EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), c.close);
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        form.SetBounds(10, 10, 320, 240);
        EXPECT_EQ(form.Widget()->size(), QSize(320, 240));
        EXPECT_EQ(form.Widget()->minimumSize() == form.Widget()->maximumSize(), !c.sizeable);
    }
}

class DrawnFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(100, 100, 300, 200);
        form->SetDrawnFrame(true);
        bar = FormCaptionArea(form->Width(), form->Height(), bsSizeable, false);
    }
    // The hit-test code of a point in window coordinates.
    int HitAt(int x, int y) {
        TPoint origin = form->ClientOrigin();
        TPoint screen = form->ClientToScreen(TPoint{x - origin.X, y - origin.Y});
        return static_cast<int>(form->Perform(win::WM_NCHITTEST, 0, PointToLParam(screen)));
    }

    std::unique_ptr<TForm> form;
    TRect bar;
};

TEST_F(DrawnFrameTest, PointsOnTheFrameMeanWhatTheyShow) {
    TCaptionButtonRects rects = FormCaptionButtonRects(bar, cbClose | cbMinimize | cbMaximize, 18);
    EXPECT_EQ(HitAt(150, bar.Top + 5), HTCAPTION);
    EXPECT_EQ(HitAt(rects.Close.Left + 3, rects.Close.Top + 3), HTCLOSE);
    EXPECT_EQ(HitAt(rects.Minimize.Left + 3, rects.Minimize.Top + 3), HTMINBUTTON);
    EXPECT_EQ(HitAt(bar.Left + 4, bar.Top + 4), HTSYSMENU);
    EXPECT_EQ(HitAt(1, 100), HTLEFT);
    EXPECT_EQ(HitAt(1, 1), HTTOPLEFT);
    EXPECT_EQ(HitAt(form->Width() - 2, form->Height() - 2), HTBOTTOMRIGHT);
    EXPECT_EQ(HitAt(150, 100), HTCLIENT);
}

TEST_F(DrawnFrameTest, TheCloseButtonAsksToClose) {
    int asked = 0;
    form->OnCloseQuery = [&](TObject*, bool& canClose) {
        ++asked;
        canClose = false;
    };
    TCaptionButtonRects rects = FormCaptionButtonRects(bar, cbClose | cbMinimize | cbMaximize, 18);
    ClickWidget(form.get(), rects.Close.Left + 3, rects.Close.Top + 3);
    EXPECT_EQ(asked, 1);
    // A click on the caption is none of the button's.
    ClickWidget(form.get(), 150, bar.Top + 5);
    EXPECT_EQ(asked, 1);
}

TEST_F(DrawnFrameTest, TheTitleBarShowsWhetherTheWindowIsActive) {
    form->SetCaption("Title");
    const int x = bar.Right - 60, y = bar.Top + 1;  // clear of the text and the buttons
    win::SendMessage(form->Handle(), win::WM_NCACTIVATE, 1, 0);
    EXPECT_EQ(RenderControl(form.get()).pixel(x, y), ToQColor(clActiveCaption).rgb());
    win::SendMessage(form->Handle(), win::WM_NCACTIVATE, 0, 0);
    QImage inactive = RenderControl(form.get());
    EXPECT_EQ(inactive.pixel(x, y), ToQColor(clInactiveCaption).rgb());
    // The raised edge outside, the face colour between it and the client.
    EXPECT_EQ(inactive.pixel(2, 100), ToQColor(clBtnFace).rgb());
}

TEST(ApplicationHooks, EachHookGoesByItsOwnId) {
    EnsureApplication();
    std::vector<int> order;
    int first = Application->HookMainWindow([&](TMessage&) {
        order.push_back(1);
        return false;
    });
    int second = 0;
    second = Application->HookMainWindow([&](TMessage&) {
        order.push_back(2);
        Application->UnhookMainWindow(second);  // leaving from inside its own call
        return false;
    });
    int third = Application->HookMainWindow([&](TMessage&) {
        order.push_back(3);
        return false;
    });
    const UINT probe = win::WM_USER + 77;
    win::SendMessage(Application->Handle(), probe, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    order.clear();
    Application->UnhookMainWindow(third);
    win::SendMessage(Application->Handle(), probe, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{1}));
    Application->UnhookMainWindow(first);
}

}  // namespace
