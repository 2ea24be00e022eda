// The page control: tab indexes against page indexes when tabs are hidden, the active
// page, Ctrl+Tab and the change events, a disabled page refused, page moves, images,
// hints and borders found by tab index, lifetimes, and stored forms that place one.
#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>
#include <QWidget>

#include "tests/toolbars/ToolbarsTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "toolbars/ComCtlX.h"
#include "toolbars/PageControlX.h"
#include "ui/Forms.h"
#include "ui/StoredForms.h"

namespace {

class PageControlXTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterToolbarsTestClasses();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 300);
        pages = new TPageControlX(form.get());
        pages->SetParent(form.get());
        pages->SetBounds(0, 0, 300, 200);
        pages->OnChange = [this](TObject*) { ++changes; };
    }

    TTabSheetX* AddPage(const std::string& caption, bool tabVisible = true) {
        auto* page = new TTabSheetX(form.get());
        page->SetCaption(caption);
        page->SetTabVisible(tabVisible);
        page->SetPageControl(pages);
        return page;
    }

    std::vector<std::string> TabCaptions() const {
        std::vector<std::string> captions;
        for (int i = 0; i < pages->Tabs()->Count(); ++i) captions.push_back(pages->Tabs()->Strings(i));
        return captions;
    }

    int TabImage(int tab) {
        TCITEM item;
        item.mask = TCIF_IMAGE;
        pages->Perform(TCM_GETITEM, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
        return item.iImage;
    }

    // Ctrl+Tab as the keyboard sends it, to a control of the form.
    void CtrlTab(bool shift) {
        Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
        if (shift) modifiers |= Qt::ShiftModifier;
        QTest::keyClick(pages->Widget(), Qt::Key_Tab, modifiers);
        QTest::keyClick(pages->Widget(), Qt::Key_Shift);  // leaves no modifier held
    }

    void ClickTab(int tab) {
        TRect r;
        ASSERT_TRUE(TabCtrl_GetItemRect(pages, tab, r));
        ClickWidget(pages, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }

    std::unique_ptr<TForm> form;
    TPageControlX* pages = nullptr;
    int changes = 0;
};

TEST_F(PageControlXTest, HiddenTabsKeepTheirPageIndexButHaveNoTabIndex) {
    TTabSheetX* a = AddPage("A");
    TTabSheetX* b = AddPage("B", false);
    TTabSheetX* c = AddPage("C");
    TTabSheetX* d = AddPage("D");
    EXPECT_EQ(b->PageIndex(), 1);
    EXPECT_EQ(b->TabIndex(), -1);
    EXPECT_EQ(c->TabIndex(), 1);
    EXPECT_EQ(d->TabIndex(), 2);
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(pages->PageForTab(1), c);
    c->SetTabVisible(false);
    EXPECT_EQ(d->TabIndex(), 1);
    b->SetTabVisible(true);
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(pages->PageForTab(1), b);
    EXPECT_EQ(a->TabIndex(), 0);
    // A caption change reaches the page's own tab only.
    d->SetCaption("Dee");
    c->SetCaption("Sea");
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"A", "B", "Dee"}));
}

TEST_F(PageControlXTest, ActivePageShowsOnePageAndSelectsItsTab) {
    TTabSheetX* a = AddPage("A");
    TTabSheetX* b = AddPage("B", false);
    TTabSheetX* c = AddPage("C");
    EXPECT_EQ(pages->ActivePage(), a);  // the first tab of all is selected
    pages->SetActivePage(c);
    EXPECT_EQ(pages->TabIndex(), 1);
    EXPECT_TRUE(c->Visible());
    EXPECT_FALSE(a->Visible());
    // A page without a tab can be shown; no tab is selected then.
    pages->SetActivePage(b);
    EXPECT_EQ(pages->ActivePage(), b);
    EXPECT_EQ(pages->TabIndex(), -1);
    // A page of another control is ignored.
    TPageControlX other(form.get());
    auto* foreign = new TTabSheetX(form.get());
    foreign->SetPageControl(&other);
    pages->SetActivePage(foreign);
    EXPECT_EQ(pages->ActivePage(), b);
    pages->SetActivePage(nullptr);
    EXPECT_EQ(pages->ActivePage(), nullptr);
    EXPECT_FALSE(b->Visible());
    // Showing a page makes it the active one.
    a->Show();
    EXPECT_EQ(pages->ActivePage(), a);
    EXPECT_EQ(changes, 0);  // none of this was the user's
}

TEST_F(PageControlXTest, CtrlTabTurnsThePagesRoundTheEndsPastHiddenTabs) {
    TTabSheetX* a = AddPage("A");
    AddPage("B", false);
    TTabSheetX* c = AddPage("C");
    TTabSheetX* d = AddPage("D");
    form->Show();
    CtrlTab(false);
    EXPECT_EQ(pages->ActivePage(), c);
    CtrlTab(false);
    EXPECT_EQ(pages->ActivePage(), d);
    CtrlTab(false);
    EXPECT_EQ(pages->ActivePage(), a);
    EXPECT_EQ(pages->TabIndex(), 0);
    CtrlTab(true);
    EXPECT_EQ(pages->ActivePage(), d);
    EXPECT_EQ(changes, 4);
    // A refusing OnChanging keeps the page.
    pages->OnChanging = [](TObject*, bool& allow) { allow = false; };
    CtrlTab(false);
    EXPECT_EQ(pages->ActivePage(), d);
    EXPECT_EQ(changes, 4);
}

TEST_F(PageControlXTest, CtrlTabWithOneVisiblePageChangesNothing) {
    TTabSheetX* a = AddPage("A");
    AddPage("B", false);
    form->Show();
    CtrlTab(false);
    CtrlTab(true);
    EXPECT_EQ(pages->ActivePage(), a);
    EXPECT_EQ(changes, 0);
}

TEST_F(PageControlXTest, ClickingADisabledPageChangesOnceAndComesBack) {
    TTabSheetX* a = AddPage("A");
    TTabSheetX* b = AddPage("B");
    b->SetEnabled(false);
    int changing = 0;
    pages->OnChanging = [&](TObject*, bool&) { ++changing; };
    ClickTab(1);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pages->ActivePage(), a);
    EXPECT_EQ(pages->TabIndex(), 0);
    // An enabled page is taken.
    TTabSheetX* c = AddPage("C");
    ClickTab(2);
    EXPECT_EQ(pages->ActivePage(), c);
    EXPECT_EQ(changes, 2);
}

TEST_F(PageControlXTest, PageIndexMovesPageAndTabAndRefusesOutOfRange) {
    TTabSheetX* a = AddPage("A");
    TTabSheetX* b = AddPage("B", false);
    TTabSheetX* c = AddPage("C");
    pages->SetActivePage(a);
    a->SetPageIndex(2);
    EXPECT_EQ(pages->Pages(0), b);
    EXPECT_EQ(pages->Pages(2), a);
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"C", "A"}));
    // The active page's tab is still the selected one where it went.
    EXPECT_EQ(pages->ActivePage(), a);
    EXPECT_EQ(pages->TabIndex(), 1);
    try {
        c->SetPageIndex(3);
        FAIL() << "no error";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "Index de page incorect");
    }
    try {
        c->SetPageIndex(-1);
        FAIL() << "no error";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (-1)");
    }
    EXPECT_EQ(c->PageIndex(), 1);
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"C", "A"}));
    // A page of no control has no index to set.
    TTabSheetX loose(form.get());
    loose.SetPageIndex(5);
    EXPECT_EQ(loose.PageIndex(), -1);
}

TEST_F(PageControlXTest, ImagesGoToThePagesOwnTabs) {
    TImageList images(form.get());
    FillSampleImages(&images);
    TTabSheetX* a = AddPage("A");
    TTabSheetX* b = AddPage("B", false);
    TTabSheetX* c = AddPage("C");
    a->SetImageIndex(0);
    b->SetImageIndex(1);
    c->SetImageIndex(2);
    pages->SetImages(&images);
    EXPECT_EQ(TabImage(0), 0);
    EXPECT_EQ(TabImage(1), 2);
    // A hidden page's image touches no tab; shown again, its tab has it.
    int sets = 0;
    TWndMethod inner = pages->WindowProc;
    pages->WindowProc = [&](TMessage& m) {
        if (m.Msg == TCM_SETITEM) ++sets;
        inner(m);
    };
    b->SetImageIndex(0);
    EXPECT_EQ(sets, 0);
    EXPECT_EQ(TabImage(1), 2);
    // The image a tab already shows is not sent again.
    c->SetImageIndex(2);
    EXPECT_EQ(sets, 0);
    b->SetTabVisible(true);
    EXPECT_EQ(TabImage(1), 0);
    EXPECT_EQ(TabImage(2), 2);
    b->SetTabVisible(false);
    b->SetTabVisible(true);
    EXPECT_EQ(TabImage(1), 0);
    pages->WindowProc = inner;
    pages->SetImages(nullptr);
    EXPECT_EQ(pages->Perform(TCM_GETIMAGELIST), 0);
    // A freed image list leaves no reference behind.
    auto* freed = new TImageList(form.get());
    FillSampleImages(freed);
    pages->SetImages(freed);
    delete freed;
    EXPECT_EQ(pages->Images(), nullptr);
    EXPECT_EQ(pages->Perform(TCM_GETIMAGELIST), 0);
    RenderControl(pages);
}

TEST_F(PageControlXTest, ToolTipsNameThePageUnderTheMouseByItsTab) {
    TTabSheetX* a = AddPage("A");
    TTabSheetX* b = AddPage("B", false);
    TTabSheetX* c = AddPage("C");
    a->SetHint("First page");
    b->SetHint("Hidden page");
    pages->SetHint("The pages");
    form->Show();
    auto tipAt = [&](int tab) {
        TRect r;
        EXPECT_TRUE(TabCtrl_GetItemRect(pages, tab, r));
        TPoint p = pages->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
        QCursor::setPos(p.X, p.Y);
        TOOLTIPTEXT tip;
        tip.hdr.hwndFrom = static_cast<win::HWND>(pages->Perform(TCM_GETTOOLTIPS));
        tip.hdr.code = TTN_NEEDTEXT;
        EXPECT_EQ(win::SendMessage(pages->Handle(), win::WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip)), 1);
        EXPECT_EQ(tip.lpszText, tip.szText);
        return std::string(tip.lpszText);
    };
    EXPECT_EQ(tipAt(0), "First page");
    // Tab 1 is page C (no hint of its own), not the hidden page B.
    EXPECT_EQ(tipAt(1), "The pages");
    c->SetHint(std::string(100, 'h'));
    EXPECT_EQ(tipAt(1), std::string(79, 'h'));
}

TEST_F(PageControlXTest, TheBorderBandIsPaintedFromThePagesOwnTab) {
    AddPage("Hidden", false);
    TTabSheetX* shown = AddPage("Shown");
    shown->SetColor(clYellow);
    pages->SetActivePage(shown);
    QImage image = RenderControl(pages);
    TRect display = pages->DisplayRect();
    const QRgb yellow = qRgb(255, 255, 0);
    // The two pixels between the border and the page, on the tab side and the others.
    EXPECT_EQ(image.pixel(display.Right - 10, display.Top - 1), yellow);
    EXPECT_EQ(image.pixel(display.Left - 1, display.Top + 20), yellow);
    EXPECT_EQ(image.pixel(display.Right, display.Top + 20), yellow);
    // The border itself stays, but under the page's tab, which opens into the page.
    EXPECT_NE(image.pixel(display.Right - 10, display.Top - 4), yellow);
    TRect tab;
    ASSERT_TRUE(TabCtrl_GetItemRect(pages, 0, tab));
    EXPECT_EQ(image.pixel((tab.Left + tab.Right) / 2, display.Top - 4), yellow);
}

TEST_F(PageControlXTest, PagesAndTheControlMayGoInEitherOrder) {
    TTabSheetX* a = AddPage("A");
    TTabSheetX* b = AddPage("B");
    std::vector<TObject*> destroyed;
    b->OnDestroy = [&](TObject* sheet) {
        destroyed.push_back(sheet);
        EXPECT_EQ(static_cast<TTabSheetX*>(sheet)->PageControl(), pages);  // still there when told
    };
    pages->SetActivePage(b);
    delete b;
    EXPECT_EQ(destroyed, (std::vector<TObject*>{b}));
    EXPECT_EQ(pages->ActivePage(), nullptr);
    EXPECT_EQ(pages->PageCount(), 1);
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"A"}));
    // A page given another parent is no page of the control any more.
    a->SetParent(form.get());
    EXPECT_EQ(a->PageControl(), nullptr);
    EXPECT_EQ(pages->PageCount(), 0);
    // The page control going takes its child windows along; they have forgotten it by
    // then and do not try to leave it.
    auto* c = AddPage("C");
    TCustomPageControlX* seen = pages;
    c->OnDestroy = [&](TObject* sheet) { seen = static_cast<TTabSheetX*>(sheet)->PageControl(); };
    delete pages;
    pages = nullptr;
    EXPECT_EQ(seen, nullptr);
}

TEST_F(PageControlXTest, ANewSideKeepsTheActivePageAndMovesTheDisplayArea) {
    TImageList images(form.get());
    FillSampleImages(&images);
    AddPage("A");
    TTabSheetX* b = AddPage("B");
    b->SetImageIndex(1);
    pages->SetImages(&images);
    pages->SetActivePage(b);
    form->Show();
    TRect top = b->BoundsRect();
    pages->SetTabPosition(tpLeft);
    EXPECT_EQ(pages->ActivePage(), b);
    EXPECT_EQ(pages->TabIndex(), 1);
    EXPECT_GT(b->Left(), top.Left);
    EXPECT_LT(b->Top(), top.Top);
    // The new window got the image list back and the tabs their images.
    EXPECT_EQ(pages->Perform(TCM_GETIMAGELIST), reinterpret_cast<LRESULT>(&images));
    EXPECT_EQ(TabImage(1), 1);
    // Without an image list the new window comes just as well.
    pages->SetImages(nullptr);
    pages->SetTabPosition(tpRight);
    EXPECT_EQ(pages->ActivePage(), b);
    EXPECT_EQ(pages->Perform(TCM_GETIMAGELIST), 0);
}

// The main window's and the settings dialog's page controls, as their stored forms
// place them.
const char kStoredPages[] = R"(
Pages : TPagesForm {
  ClientWidth = 500
  ClientHeight = 300
  ImageList1 : TImageList { }
  PageControlX1 : TPageControlX {
    Left = 0 Top = 0 Width = 250 Height = 300
    ActivePage = TabSheet2
    Images = ImageList1
    OnChange -> PageControlX1Change
    TabSheet1 : TTabSheetX { Caption = "Activity" Color = clBtnFace Hint = "Activity history..."
      ImageIndex = 0 TabFont.Name = "Arial" TabFont.Height = -11 }
    TabSheet2 : TTabSheetX { Caption = "Current" Color = clBtnFace Hint = "Currently logged in users..."
      ImageIndex = 1 TabFont.Name = "Arial" TabFont.Height = -11 }
    TabSheet3 : TTabSheetX { Caption = "Statistics" Color = clBtnFace ImageIndex = 2
      TabFont.Name = "Arial" TabFont.Height = -11 }
  }
  PageControlX2 : TPageControlX {
    Left = 250 Top = 0 Width = 250 Height = 300
    ActivePage = Users
    Users : TTabSheetX { Caption = "Users" Color = clBtnFace TabFont.Height = -11 }
    Groups : TTabSheetX { Caption = "Groups" Color = clBtnFace TabFont.Height = -11 }
    Folders : TTabSheetX { Caption = "Folders" Color = clBtnFace TabFont.Height = -11 }
    Hidden : TTabSheetX { Caption = "Hidden" Color = clBtnFace TabVisible = False TabFont.Height = -11 }
    Options : TTabSheetX { Caption = "Options" Color = clBtnFace TabFont.Height = -11 }
  }
}
)";

class TPagesForm : public TForm {
public:
    TPageControlX* PageControlX1 = nullptr;
    TPageControlX* PageControlX2 = nullptr;
    TImageList* ImageList1 = nullptr;
    int changes = 0;

    explicit TPagesForm(TComponent* owner) : TForm(owner) {
        RegisterHandler("PageControlX1Change", &TPagesForm::PageControlX1Change);
        BindField("PageControlX1", PageControlX1);
        BindField("PageControlX2", PageControlX2);
        BindField("ImageList1", ImageList1);
        ReadStoredForm(kStoredPages);
    }
    void PageControlX1Change(TObject*) { ++changes; }
};

TEST(PageControlXStoredForm, PlacesPagesImagesAndEvents) {
    RegisterToolbarsTestClasses();
    TPagesForm form(nullptr);
    TPageControlX* main = form.PageControlX1;
    ASSERT_EQ(main->PageCount(), 3);
    EXPECT_EQ(main->Pages(0)->Caption(), "Activity");
    EXPECT_EQ(main->Pages(1)->Hint(), "Currently logged in users...");
    EXPECT_EQ(main->Pages(2)->ImageIndex(), 2);
    EXPECT_EQ(main->Pages(0)->TabFont()->Name(), "Arial");
    EXPECT_EQ(main->ActivePage(), main->Pages(1));
    EXPECT_EQ(main->Images(), form.ImageList1);
    EXPECT_EQ(main->Pages(1)->BoundsRect(), main->DisplayRect());
    // The application turns pages and sets tab images from code.
    FillSampleImages(form.ImageList1);
    main->Pages(2)->SetImageIndex(0);
    TCITEM item;
    item.mask = TCIF_IMAGE;
    main->Perform(TCM_GETITEM, 2, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.iImage, 0);
    TRect tab;
    ASSERT_TRUE(TabCtrl_GetItemRect(main, 2, tab));
    ClickWidget(main, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    EXPECT_EQ(main->ActivePage(), main->Pages(2));
    EXPECT_EQ(form.changes, 1);

    TPageControlX* setup = form.PageControlX2;
    ASSERT_EQ(setup->PageCount(), 5);
    EXPECT_EQ(setup->Tabs()->Count(), 4);
    EXPECT_EQ(setup->Pages(3)->TabIndex(), -1);
    EXPECT_EQ(setup->Pages(4)->TabIndex(), 3);
    EXPECT_EQ(setup->ActivePage(), setup->Pages(0));
    setup->SetActivePage(setup->Pages(3));
    EXPECT_TRUE(setup->Pages(3)->Visible());
}

}  // namespace
