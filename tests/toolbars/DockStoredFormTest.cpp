// Docks and toolbars read from a stored form, laid out as the main window holds them, and
// moved by the properties that form storage saves and restores.
#include <gtest/gtest.h>

#include "tests/toolbars/ToolbarsTestSupport.h"
#include "ui/StdCtrls.h"
#include "ui/TypInfo.h"

namespace {

// Builds a shown form from stored text. The dock classes are registered before reading because the
// text names them, and pending messages run before any test looks at positions.
struct MainWindow {
    TForm* Form;
    explicit MainWindow(const char* text) {
        EnsureApplication();
        RegisterDockBarsClasses();
        Form = new TForm(nullptr);
        Form->ReadStoredForm(text);
        Form->Show();
        Application->ProcessMessages();
    }
    // The form is deleted first, and then whatever its teardown queued is drained, so nothing
    // leaks into the next test.
    ~MainWindow() {
        delete Form;
        DrainQueue();
    }
    // dynamic_cast yields null both for a missing name and for a component of another class, which
    // is why each test asserts the pointers.
    template <class T>
    T* Find(const char* name) {
        return dynamic_cast<T*>(Form->FindComponent(name));
    }
};

TEST(DockStoredForm, TheMainWindowsDocksAndToolbarsLayOutAsStored) {
    MainWindow w(R"(
MainWindow : TForm {
  ClientWidth = 514
  ClientHeight = 373
  DockX1 : TDockX {
    ToolbarX1 : TToolbarX {
      DockPos = 0
      CloseButton1 : TToolbarButtonX { Left = 0 Hint = "Close Vantor" }
      StartButton : TToolbarButtonX { Left = 23 Hint = "Start server" }
      ToolbarSepX1 : TToolbarSepX { Left = 46 }
      SetupButton : TToolbarButtonX { Left = 52 Hint = "Options" }
    }
    ToolbarX2 : TToolbarX {
      DockPos = 335
      TrayButton : TToolbarButtonX { Left = 0 }
      ClientCountLabel : TLabel { Left = 30 Top = 4 Caption = "No user" }
    }
  }
  DockX2 : TDockX { Position = dpBottom }
  DockX3 : TDockX { Position = dpRight }
  DockX4 : TDockX { Position = dpLeft }
  Panel1 : TPanel { Align = alClient }
}
)");
    auto* dock = w.Find<TDockX>("DockX1");
    auto* first = w.Find<TToolbarX>("ToolbarX1");
    auto* second = w.Find<TToolbarX>("ToolbarX2");
    auto* panel = w.Find<TPanel>("Panel1");
    ASSERT_TRUE(dock && first && second && panel);
    EXPECT_EQ(first->DockedTo(), dock);
    EXPECT_EQ(second->DockedTo(), dock);
    // Controls in a docked toolbar start 11 in (see SetupButton at 11 + 52). The last control ends
    // at 52 + 23 = 75, so the width is 11 + 75 + 2 = 88 and the height is the row's 26.
    EXPECT_EQ(first->BoundsRect(), Bounds(0, 0, 11 + 75 + 2, 26));
    EXPECT_EQ(second->Left(), 335);
    EXPECT_EQ(second->DockRow(), 0);
    EXPECT_EQ(dock->Height(), 26);
    // The empty docks take no room; the client panel fills what is left.
    EXPECT_EQ(w.Find<TDockX>("DockX2")->Height(), 0);
    EXPECT_EQ(w.Find<TDockX>("DockX3")->Width(), 0);
    EXPECT_EQ(w.Find<TDockX>("DockX4")->Width(), 0);
    // The three empty docks take no room, so the client panel spans the full 514 width from the
    // top dock's 26 down to 373.
    EXPECT_EQ(panel->BoundsRect(), Rect(0, 26, 514, 373));
    // In layout order: the controls as they were placed.
    EXPECT_EQ(w.Find<TToolbarButtonX>("SetupButton")->Left(), 11 + 52);
    // The label's stored Left of 30 is not kept. It follows the 23-wide TrayButton, at 11 + 23.
    EXPECT_EQ(w.Find<TLabel>("ClientCountLabel")->Left(), 11 + 23);
}

// DockedTo is a component reference shown by the dock's name. Clearing it floats the toolbar,
// which empties the top dock, so the panel rises to 0. Left and Top then place the floating window
// on the screen, and docking again returns the panel to 26.
TEST(DockStoredForm, FormStorageFloatsAndDocksAToolbarByItsProperties) {
    MainWindow w(R"(
MainWindow : TForm {
  ClientWidth = 514
  ClientHeight = 373
  DockX1 : TDockX { ToolbarX1 : TToolbarX { DockPos = 0 Button1 : TToolbarButtonX { } } }
  Panel1 : TPanel { Align = alClient }
}
)");
    auto* dock = w.Find<TDockX>("DockX1");
    auto* bar = w.Find<TToolbarX>("ToolbarX1");
    const TPropInfo* dockedTo = GetPropInfo(bar, "DockedTo");
    ASSERT_TRUE(dockedTo && dockedTo->IsComponentReference());
    EXPECT_EQ(GetPropText(bar, *dockedTo), "DockX1");
    EXPECT_EQ(GetPropText(bar, *GetPropInfo(bar, "DefaultDock")), "(null)");
    dockedTo->SetObject(bar, nullptr);
    EXPECT_EQ(bar->DockedTo(), nullptr);
    EXPECT_EQ(GetPropText(bar, *dockedTo), "(null)");
    EXPECT_EQ(w.Find<TPanel>("Panel1")->Top(), 0);
    SetPropText(bar, *GetPropInfo(bar, "Left"), "250");
    SetPropText(bar, *GetPropInfo(bar, "Top"), "180");
    EXPECT_EQ(bar->TrueBoundsRect().TopLeft(), (TPoint{250, 180}));
    dockedTo->SetObject(bar, dock);
    EXPECT_EQ(bar->DockedTo(), dock);
    EXPECT_EQ(w.Find<TPanel>("Panel1")->Top(), 26);
}

TEST(DockStoredForm, AToolbarStoredOnTheFormFloatsOnTheScreenOverIt) {
    MainWindow w(R"(
MainWindow : TForm {
  Left = 150
  Top = 120
  ClientWidth = 400
  ClientHeight = 300
  ToolbarX1 : TToolbarX { Left = 40 Top = 30 Caption = "Tools" Button1 : TToolbarButtonX { } }
}
)");
    auto* bar = w.Find<TToolbarX>("ToolbarX1");
    EXPECT_EQ(bar->DockedTo(), nullptr);
    // A toolbar stored on the form itself keeps its Left and Top as form client coordinates,
    // turned into screen coordinates for its floating window.
    TPoint corner = w.Form->ClientToScreen(TPoint{40, 30});
    EXPECT_EQ(bar->TrueBoundsRect().TopLeft(), corner);
    // The client area is 4 + 23 + 4 = 31 wide and 2 + 22 + 1 = 25 high around its one box.
    EXPECT_EQ(bar->ClientRect(), Rect(0, 0, 4 + 23 + 4, 2 + 22 + 1));
    EXPECT_FALSE(bar->HiddenOffScreen());
}

// A stored form holds a dock's and a toolbar's settings only where they differ from
// their defaults.
TEST(DockStoredForm, SettingsAtTheirDefaultsAreLeftOut) {
    MainWindow w(R"(
MainWindow : TForm {
  ClientWidth = 400
  ClientHeight = 300
  DockX1 : TDockX { ToolbarX1 : TToolbarX { Button1 : TToolbarButtonX { } } }
  ToolbarX2 : TToolbarX { Left = 40 Top = 30 }
}
)");
    auto* dock = w.Find<TDockX>("DockX1");
    auto* floating = w.Find<TToolbarX>("ToolbarX2");
    // IsStoredProp reports whether a property would be written. Each listed property is at its
    // default here, so none is written until changed.
    auto stored = [](TObject* object, const char* name) { return IsStoredProp(object, *GetPropInfo(object, name)); };
    for (const char* name : {"AllowDrag", "BackgroundTransparent", "BoundLines", "FixAlign", "LimitToOneRow", "Position"})
        EXPECT_FALSE(stored(dock, name)) << name;
    for (const char* name : {"CanDockLeftRight", "CloseButton", "DockRow", "DockPos"})
        EXPECT_FALSE(stored(floating, name)) << name;
    dock->SetLimitToOneRow(true);
    floating->SetCloseButton(false);
    EXPECT_TRUE(stored(dock, "LimitToOneRow"));
    EXPECT_TRUE(stored(floating, "CloseButton"));
}

}  // namespace
