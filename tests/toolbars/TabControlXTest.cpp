// The owner-drawn tab control: its window styles, the style combinations it refuses,
// the colours and rectangles of the tabs it draws, measuring, tool tips, and changing
// tabs with the mouse and the keys.
#include <gtest/gtest.h>

#include <QCursor>

#include "tests/toolbars/ToolbarsTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "toolbars/ComCtlX.h"
#include "toolbars/TabControlX.h"
#include "ui/Forms.h"

namespace {

// Returns the low word of the style that CreateParams builds, which is where the tab-control TCS_
// flags live, so a test can check styles without creating a window.
class TProbeTabControl : public TTabControlX {
public:
    using TTabControlX::TTabControlX;
    win::DWORD Style() {
        TCreateParams params;
        CreateParams(params);
        return params.Style & 0xFFFF;
    }
};

// Each test gets a 300x120 control with the three tabs One, Two and Three; changes counts OnChange
// calls.
class TabControlXTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterToolbarsTestClasses();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 200);
        tabs = new TProbeTabControl(form.get());
        tabs->SetParent(form.get());
        tabs->SetBounds(0, 0, 300, 120);
        tabs->Tabs()->Add("One");
        tabs->Tabs()->Add("Two");
        tabs->Tabs()->Add("Three");
        tabs->OnChange = [this](TObject*) { ++changes; };
    }

    // EXPECT is used rather than ASSERT, so a missing rectangle is reported and the test carries
    // on with whatever r holds.
    TRect ItemRect(int tab) {
        TRect r;
        EXPECT_TRUE(TabCtrl_GetItemRect(tabs, tab, r));
        return r;
    }

    std::unique_ptr<TForm> form;
    TProbeTabControl* tabs = nullptr;
    int changes = 0;
};

TEST_F(TabControlXTest, WindowStylesFollowTheProperties) {
    // The styles of a control with default properties: tool tips, fixed owner-drawn tabs, and
    // labels and icons forced to the left.
    const win::DWORD base = TCS_TOOLTIPS | TCS_OWNERDRAWFIXED | TCS_FORCELABELLEFT | TCS_FORCEICONLEFT;
    struct Case {
        const char* name;
        std::function<void(TProbeTabControl*)> set;
        win::DWORD style;
    };
    // Some cases collapse: right-justified text gives the same style as centred text, the default
    // icon place loses TCS_FORCEICONLEFT just as ijRightIcon does, and both side positions add
    // TCS_MULTILINE.
    const std::vector<Case> cases = {
        {"defaults", [](TProbeTabControl*) {}, base},
        {"multi-select", [](TProbeTabControl* t) { t->SetMultiSelect(true); }, base | TCS_MULTISELECT},
        {"drawn by the control", [](TProbeTabControl* t) { t->SetDrawStyle(tdDefault); }, base & ~TCS_OWNERDRAWFIXED},
        {"buttons", [](TProbeTabControl* t) { t->SetTabStyle(tsButtons); }, base | TCS_BUTTONS},
        {"flat buttons", [](TProbeTabControl* t) { t->SetTabStyle(tsIE4FlatButtons); },
         base | TCS_BUTTONS | TCS_FLATBUTTONS},
        {"centred text", [](TProbeTabControl* t) { t->SetTabJustification(tjCenterText); }, base & ~TCS_FORCELABELLEFT},
        {"right text as centred", [](TProbeTabControl* t) { t->SetTabJustification(tjRightText); },
         base & ~TCS_FORCELABELLEFT},
        {"icon right", [](TProbeTabControl* t) { t->SetTabIconJustification(ijRightIcon); }, base & ~TCS_FORCEICONLEFT},
        {"icon default", [](TProbeTabControl* t) { t->SetTabIconJustification(ijDefault); }, base & ~TCS_FORCEICONLEFT},
        {"bottom", [](TProbeTabControl* t) { t->SetTabPosition(tpBottom); }, base | TCS_BOTTOM},
        {"left", [](TProbeTabControl* t) { t->SetTabPosition(tpLeft); }, base | TCS_VERTICAL | TCS_MULTILINE},
        {"right", [](TProbeTabControl* t) { t->SetTabPosition(tpRight); },
         base | TCS_RIGHT | TCS_VERTICAL | TCS_MULTILINE},
        {"rows", [](TProbeTabControl* t) { t->SetMultiLine(true); }, base | TCS_MULTILINE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new control is made for each case so that settings do not pile up; SCOPED_TRACE names
        // the case that fails.
        TProbeTabControl control(nullptr);
        c.set(&control);
        EXPECT_EQ(control.Style(), c.style);
    }
}

TEST_F(TabControlXTest, StylesTheStripCannotShowAreRefused) {
    // Flat buttons are refused on the left side and the style falls back to tsDefault. At the top
    // they are taken, and the bottom position is then refused, as it is with tsButtons. Going the
    // other way, tsButtons set at the bottom is refused too.
    tabs->SetTabPosition(tpLeft);
    tabs->SetTabStyle(tsIE4FlatButtons);
    EXPECT_EQ(tabs->TabStyle(), tsDefault);
    tabs->SetTabPosition(tpTop);
    tabs->SetTabStyle(tsIE4FlatButtons);
    EXPECT_EQ(tabs->TabStyle(), tsIE4FlatButtons);
    tabs->SetTabPosition(tpBottom);
    EXPECT_EQ(tabs->TabPosition(), tpTop);
    tabs->SetTabStyle(tsButtons);
    tabs->SetTabPosition(tpBottom);
    EXPECT_EQ(tabs->TabPosition(), tpTop);
    tabs->SetTabPosition(tpLeft);
    EXPECT_EQ(tabs->TabPosition(), tpLeft);
    tabs->SetTabPosition(tpTop);
    tabs->SetTabStyle(tsDefault);
    tabs->SetTabPosition(tpBottom);
    tabs->SetTabStyle(tsButtons);
    EXPECT_EQ(tabs->TabStyle(), tsDefault);
}

TEST_F(TabControlXTest, EachTabIsDrawnInItsOwnColoursAndRectangle) {
    tabs->SetDefaultDrawing(ddNone);
    std::vector<int> asked;
    // Only tab 1 is recoloured; the sender is checked so the handler is known to come from this
    // control.
    tabs->OnGetTabColor = [&](TObject* sender, int tab, TColor& tabColor, TColor&) {
        EXPECT_EQ(sender, tabs);
        asked.push_back(tab);
        if (tab == 1) tabColor = clRed;
    };
    std::vector<std::pair<int, TRect>> drawn;
    tabs->OnDrawTab = [&](TObject*, int tab, const TRect& r) { drawn.emplace_back(tab, r); };
    QImage image = RenderControl(tabs);
    // The selected tab is drawn last, over its neighbours.
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 0}));
    // Drawing runs in the same order as the colour requests: tab 1, tab 2, then the selected tab
    // 0. So drawn[0] is unselected tab 1 and drawn[2] is selected tab 0, and TabDrawRect is given
    // the matching selected flag for each.
    ASSERT_EQ(drawn.size(), 3u);
    const win::DWORD style = tabs->Style();
    EXPECT_EQ(drawn[0].second, TabDrawRect(ItemRect(1), style, false));
    EXPECT_EQ(drawn[2].second, TabDrawRect(ItemRect(0), style, true));
    TRect red = drawn[0].second;
    EXPECT_EQ(image.pixel((red.Left + red.Right) / 2, (red.Top + red.Bottom) / 2), qRgb(255, 0, 0));
    TRect face = drawn[1].second;
    // Tab 2 got no colour from the handler, so its centre keeps the button-face colour.
    EXPECT_EQ(image.pixel((face.Left + face.Right) / 2, (face.Top + face.Bottom) / 2), ToQColor(clBtnFace).rgb());
}

TEST_F(TabControlXTest, MeasuringTakesTheWidestCaption) {
    TCanvas canvas;
    canvas.Font()->Assign(tabs->Font());
    const int three = canvas.TextWidth("Three");
    // The request is always for item 0, yet the width that comes back is that of "Three", the
    // widest caption. A result of 1 means the message was handled.
    auto measure = [&](UINT height) {
        MEASUREITEMSTRUCT item;
        item.CtlType = ODT_TAB;
        item.itemID = 0;
        item.itemHeight = height;
        EXPECT_EQ(tabs->Perform(CN_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&item)), 1);
        return std::make_pair(static_cast<int>(item.itemWidth), static_cast<int>(item.itemHeight));
    };
    EXPECT_EQ(measure(10), std::make_pair(three, 10));
    tabs->SetTabPosition(tpBottom);
    // At the bottom the width grows by 20. An image list adds 16 + 4 more and raises a smaller
    // height to 20, while a taller one (30) is kept. OnMeasureTab overrides both values; for tab 0
    // the height it gives is 7.
    EXPECT_EQ(measure(10), std::make_pair(three + 20, 10));
    TImageList images(form.get());
    FillSampleImages(&images);
    tabs->SetImages(&images);
    EXPECT_EQ(measure(10), std::make_pair(three + 20 + 16 + 4, 20));
    EXPECT_EQ(measure(30), std::make_pair(three + 20 + 16 + 4, 30));
    tabs->OnMeasureTab = [](TObject*, int tab, int& height, int& width) {
        height = 7 + tab;
        width = 70;
    };
    EXPECT_EQ(measure(10), std::make_pair(70, 7));
}

TEST_F(TabControlXTest, ToolTipsNameTheTabUnderTheMouse) {
    tabs->SetHint("All tabs");
    form->Show();
    // The real cursor is moved because the control finds the tab under the cursor's screen
    // position; the message itself carries no point. A null text pointer is turned into an empty
    // string.
    auto tipAt = [&](TPoint client, win::HWND from) {
        TPoint p = tabs->ClientToScreen(client);
        QCursor::setPos(p.X, p.Y);
        TOOLTIPTEXT tip;
        tip.hdr.hwndFrom = from;
        tip.hdr.code = TTN_NEEDTEXT;
        LRESULT handled = win::SendMessage(tabs->Handle(), win::WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
        return std::make_pair(handled, std::string(tip.lpszText ? tip.lpszText : ""));
    };
    const auto toolTip = static_cast<win::HWND>(tabs->Perform(TCM_GETTOOLTIPS));
    TRect two = ItemRect(1);
    EXPECT_EQ(tipAt(TPoint{two.Left + 5, two.Top + 5}, toolTip), std::make_pair(LRESULT{1}, std::string("Two")));
    // The point (150, 100) is inside the control but below the tabs, so the control's own hint is
    // shown.
    EXPECT_EQ(tipAt(TPoint{150, 100}, toolTip), std::make_pair(LRESULT{1}, std::string("All tabs")));
    // Another window's tip is not this control's business.
    EXPECT_EQ(tipAt(TPoint{two.Left + 5, two.Top + 5}, toolTip + 1000), std::make_pair(LRESULT{0}, std::string()));
}

// A refused click asks OnChanging once and changes nothing. An allowed click moves to tab 2, and
// clicking that selected tab again asks nothing. Left then moves to tab 1 and Right back to 2; a
// second Right stays on the last tab without a change event, which leaves three changes in all.
TEST_F(TabControlXTest, TheMouseAndTheArrowKeysChangeTabsWhenAllowed) {
    bool allow = false;
    int asked = 0;
    tabs->OnChanging = [&](TObject*, bool& allowChange) {
        ++asked;
        allowChange = allow;
    };
    TRect three = ItemRect(2);
    ClickWidget(tabs, three.Left + 5, three.Top + 5);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tabs->TabIndex(), 0);
    EXPECT_EQ(changes, 0);
    allow = true;
    ClickWidget(tabs, three.Left + 5, three.Top + 5);
    EXPECT_EQ(tabs->TabIndex(), 2);
    EXPECT_EQ(changes, 1);
    // Clicking the selected tab asks nothing.
    ClickWidget(tabs, three.Left + 5, three.Top + 5);
    EXPECT_EQ(asked, 2);
    PressKey(tabs, Qt::Key_Left, "");
    EXPECT_EQ(tabs->TabIndex(), 1);
    PressKey(tabs, Qt::Key_Right, "");
    PressKey(tabs, Qt::Key_Right, "");
    EXPECT_EQ(tabs->TabIndex(), 2);  // no further than the last tab
    EXPECT_EQ(changes, 3);
}

}  // namespace
