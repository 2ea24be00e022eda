/*
 * Tests TFormStorage, which saves a form's placement, window state and listed properties to an ini
 * file or the registry and restores them when the form is shown. kStoredForm describes the test
 * form; its storage lists plain, enum, reference, float, set and list properties, plus one line
 * for a missing component and one for a missing property. Each fixture test points XDG_CONFIG_HOME
 * at its own temporary folder and collects Application exceptions, so it can assert that nothing
 * was raised. Session shows, changes, closes and frees a form, which produces exactly one save.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "controls/AppUtils.h"
#include "controls/ExSpinEdit.h"
#include "controls/Placemnt.h"
#include "controls/StrUtils.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/StoredForms.h"
#include "ui/TypInfo.h"

namespace {

// Memo1.Lines and ListView1.Columns go to their own sections (see the expected text below); Gone1
// names no component and NoSuchProperty names no property of Panel1.
const char kStoredForm[] = R"(
StorageForm : TStorageTestForm {
  Left = 100 Top = 80 Width = 300 Height = 200
  FormStorage1 : TFormStorage {
    StoredProps = ("Panel1.Tag" "Panel1.Align" "Panel1.PopupMenu" "Edit1.Text" "SpinEdit1.Increment"
                   "FormStorage1.Options" "Memo1.Lines" "ListView1.Columns" "Gone1.Tag" "Panel1.NoSuchProperty")
  }
  PopupMenu1 : TPopupMenu { }
  PopupMenu2 : TPopupMenu { }
  Panel1 : TPanel { Left = 0 Top = 0 Width = 50 Height = 50 PopupMenu = PopupMenu1 }
  Edit1 : TEdit { Left = 60 Top = 0 Width = 80 Height = 20 }
  SpinEdit1 : TExSpinEdit { Left = 60 Top = 30 Width = 80 Height = 20 Increment = 1 }
  Memo1 : TMemo { Left = 60 Top = 60 Width = 80 Height = 40 Lines = ("one" "two") }
  ListView1 : TListView {
    Left = 150 Top = 0 Width = 120 Height = 80
    Columns = < { Caption = "Name" Width = 100 } { Caption = "Size" Width = 60 Alignment = taRightJustify } >
  }
}
)";

class TStorageTestForm : public TForm {
public:
    // The text is read in the constructor, so the components exist before Storage or Get is
    // called; the class must be registered first.
    TStorageTestForm(TComponent* Owner, const std::string& Text = kStoredForm) : TForm(Owner) { ReadStoredForm(Text); }
    // Null when no component has that name or it is not a TFormStorage.
    TFormStorage* Storage() const { return dynamic_cast<TFormStorage*>(FindComponent("FormStorage1")); }
    template <class T>
    T* Get(const std::string& Name) const {
        return dynamic_cast<T*>(FindComponent(Name));
    }
};

void RegisterTestClasses() {
    EnsureApplication();
    RegisterPlacementClasses();
    RegisterExSpinEditClasses();
    // The function-local static makes the class registration run once per process, although the
    // calls above it run on every call.
    static const bool registered = [] {
        TClassRegistrar<TStorageTestForm>("TStorageTestForm", "TForm");
        return true;
    }();
    (void)registered;
}

std::string ReadFile(const std::string& Path) {
    // Binary mode keeps the CRLF line ends, so the file can be compared byte for byte.
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FormStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestClasses();
        ASSERT_TRUE(m_temp.Made());
        // The variable stays set until m_config is reset in TearDown; IniPath expects the file
        // under win::ConfigurationFolder().
        m_config.emplace("XDG_CONFIG_HOME", m_temp.Posix("config"));
        // Collects messages instead of letting them surface; most tests end by asserting the list
        // is empty.
        Application->OnException = [this](TObject*, const Exception& E) { m_errors.push_back(E.Message()); };
    }
    void TearDown() override {
        // Cleared before the fixture goes, because the handler captures this.
        Application->OnException = nullptr;
        m_config.reset();
    }

    std::string IniPath() const { return win::ConfigurationFolder() + "/" + PlacementFileName(); }
    TIniFile Ini() const { return TIniFile(PlacementFileName()); }
    // The "(WxH)" suffix of the current screen, which names the per-screen copies of the position
    // keys.
    std::string Suffix() const { return ScreenSuffix(); }

    // Shows a new form (restoring it), runs Change on it, closes and frees it.
    void Session(const std::function<void(TStorageTestForm&)>& Change) {
        // Made with new so it can be closed and then freed, each step in order.
        auto* form = new TStorageTestForm(nullptr);
        form->Show();
        Change(*form);
        form->Close();
        delete form;
    }

    testing_support::TempFolder m_temp;
    std::optional<testing_support::ScopedEnvironment> m_config;
    std::vector<std::string> m_errors;
};

}  // namespace

TEST_F(FormStorageTest, SavesPlacementAndPropertiesUnderTheirKeys) {
    Session([](TStorageTestForm& form) {
        form.SetBounds(40, 30, 320, 240);
        form.Get<TPanel>("Panel1")->SetTag(7);
        form.Get<TPanel>("Panel1")->SetAlign(alLeft);
        form.Get<TEdit>("Edit1")->SetText("hello");
        form.Get<TExSpinEdit>("SpinEdit1")->SetIncrement(1.5);
        form.Get<TListView>("ListView1")->Columns()->Items(0)->SetWidth(120);
    });
    const std::string s = Suffix();
    // After a restore the maximised position puts a sizeable frame just off the screen.
    const std::string maxPos = Format("%d,%d", -GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME));
    // NormPos is left,top,right,bottom: bounds 40,30,320,240 give 40,30,360,270. Each position key
    // appears with the screen suffix and plain. Visible is 0 because the form was closed before it
    // was freed. Items take their own sections named after the form and the property.
    const std::string expected =
        "[TStorageTestForm]\r\n"
        "Flags=0\r\nShowCmd=1\r\n"
        "MinMaxPos" + s + "=-1,-1," + maxPos + "\r\nMinMaxPos=-1,-1," + maxPos + "\r\n"
        "NormPos" + s + "=40,30,360,270\r\nNormPos=40,30,360,270\r\n"
        "Visible=0\r\n"
        "Panel1_Tag=7\r\nPanel1_Align=alLeft\r\nPanel1_PopupMenu=PopupMenu1\r\nEdit1_Text=hello\r\n"
        "SpinEdit1_Increment=1.5\r\nFormStorage1_Options=[fpState,fpPosition]\r\n"
        "\r\n[TStorageTestForm.Memo1_Lines]\r\nCount=2\r\nItem0=one\r\nItem1=two\r\n"
        "\r\n[TStorageTestForm.ListView1_Columns]\r\n"
        "Item0_Alignment=taLeftJustify\r\nItem0_Caption=Name\r\nItem0_Width=120\r\n"
        "Item1_Alignment=taRightJustify\r\nItem1_Caption=Size\r\nItem1_Width=60\r\n";
    // An exact comparison, so key order, untouched defaults such as Item0_Alignment, and CRLF ends
    // all matter.
    EXPECT_EQ(ReadFile(IniPath()), expected);
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(FormStorageTest, RestoresPlacementAndPropertiesOnTheNextShow) {
    Session([](TStorageTestForm& form) {
        form.SetBounds(40, 30, 320, 240);
        form.Get<TPanel>("Panel1")->SetTag(7);
        form.Get<TPanel>("Panel1")->SetPopupMenu(nullptr);
        form.Get<TEdit>("Edit1")->SetText("hello");
        form.Get<TExSpinEdit>("SpinEdit1")->SetIncrement(2.25);
        form.Get<TMemo>("Memo1")->Lines()->SetText("a\r\nb\r\nc\r\n");
        form.Get<TListView>("ListView1")->Columns()->Items(1)->SetWidth(77);
    });
    TStorageTestForm form(nullptr);
    // Before Show the form still has its designed bounds; the restore happens on Show.
    EXPECT_EQ(form.BoundsRect(), Bounds(100, 80, 300, 200));
    form.Show();
    EXPECT_TRUE(form.Storage()->Restored());
    EXPECT_EQ(form.BoundsRect(), Bounds(40, 30, 320, 240));
    EXPECT_EQ(form.Get<TPanel>("Panel1")->Tag(), 7);
    EXPECT_EQ(form.Get<TPanel>("Panel1")->PopupMenu(), nullptr);  // "(null)"
    EXPECT_EQ(form.Get<TEdit>("Edit1")->Text(), "hello");
    EXPECT_DOUBLE_EQ(form.Get<TExSpinEdit>("SpinEdit1")->Increment(), 2.25);
    EXPECT_EQ(form.Get<TMemo>("Memo1")->Lines()->Count(), 3);
    EXPECT_EQ(form.Get<TListView>("ListView1")->Columns()->Items(1)->Width(), 77);
    // Column 0 was not changed and keeps its designed width of 100.
    EXPECT_EQ(form.Get<TListView>("ListView1")->Columns()->Items(0)->Width(), 100);
    // The line whose component is gone and the property that does not exist are dropped.
    EXPECT_EQ(form.Storage()->StoredProps()->IndexOf("Gone1.Tag"), -1);
    EXPECT_TRUE(m_errors.empty());
}

// The hidden form never saves. The closed form saves on Close and not again when freed. The form
// freed while open saves once, with Visible=1.
TEST_F(FormStorageTest, AFormIsNeverSavedBeforeItWasShownAndSavesOnceWhenClosedOrDestroyed) {
    int saves = 0;
    {
        TStorageTestForm hidden(nullptr);
        hidden.Storage()->OnSavePlacement = [&](TObject*) { ++saves; };
    }
    EXPECT_EQ(saves, 0);
    // No section at all proves the form that was never shown wrote nothing.
    EXPECT_FALSE(Ini().SectionExists("TStorageTestForm"));

    auto* closed = new TStorageTestForm(nullptr);
    closed->Storage()->OnSavePlacement = [&](TObject*) { ++saves; };
    closed->Show();
    closed->Close();
    delete closed;
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(Ini().ReadString("TStorageTestForm", "Visible", ""), "0");

    auto* open = new TStorageTestForm(nullptr);
    open->Storage()->OnSavePlacement = [&](TObject*) { ++saves; };
    open->Show();
    delete open;
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(Ini().ReadString("TStorageTestForm", "Visible", ""), "1");
}

// The second session parks the form at x = -5000; both NormPos keys keep the 40,30 placement of
// the first session, while the other properties are still saved.
TEST_F(FormStorageTest, AWindowParkedOffScreenKeepsItsLastVisiblePlacement) {
    Session([](TStorageTestForm& form) { form.SetBounds(40, 30, 320, 240); });
    Session([](TStorageTestForm& form) {
        form.SetLeft(-5000);
        form.Get<TPanel>("Panel1")->SetTag(9);
    });
    EXPECT_EQ(Ini().ReadString("TStorageTestForm", "NormPos", ""), "40,30,360,270");
    EXPECT_EQ(Ini().ReadString("TStorageTestForm", "NormPos" + Suffix(), ""), "40,30,360,270");
    EXPECT_EQ(Ini().ReadString("TStorageTestForm", "Panel1_Tag", ""), "9");  // the rest is saved
    Session([](TStorageTestForm& form) { form.SetBounds(-20000, -20000, 300, 200); });
    EXPECT_EQ(Ini().ReadString("TStorageTestForm", "NormPos", ""), "40,30,360,270");
}

// Each row writes one NormPos and junk MinMaxPos, then shows a fresh form. Text that is
// unreadable, overflowing, empty or of zero or negative size falls back to the designed
// 100,80,300,200. A window wholly left of the screen moves to area.Left, keeping its top and size.
// One whose top is 100000 is pulled up so its bottom meets area.Bottom. One larger than the screen
// becomes the whole work area.
TEST_F(FormStorageTest, DamagedOrHostileRectanglesNeverGiveALostWindow) {
    const TRect area = Screen->WorkAreaRect();
    const TRect own = Bounds(100, 80, 300, 200);
    struct Case {
        const char* normPos;
        TRect expected;
    } cases[] = {
        {"abc,def,ghi,jkl", own},
        {"10,20,x,320", own},
        {"99999999999,0,10,10", own},
        {"400,300,100,100", own},                 // negative size
        {"10,20,10,320", own},                    // empty
        {"", own},
        {"-5000,10,-4700,210", Bounds(area.Left, 10, 300, 200)},
        {"-40,10,260,210", Bounds(-40, 10, 300, 200)},  // over the left edge only: kept
        {"10,100000,310,100200", Bounds(10, area.Bottom - 200, 300, 200)},
        {"-2000000000,-2000000000,2000000000,2000000000", area},  // huge: the whole work area
        {"10,20,410,320", Bounds(10, 20, 400, 300)},
    };
    for (const Case& c : cases) {
        TIniFile ini = Ini();
        // Erased each round, so no key from an earlier case takes part.
        ini.EraseSection("TStorageTestForm");
        ini.WriteString("TStorageTestForm", "NormPos", c.normPos);
        ini.WriteString("TStorageTestForm", "MinMaxPos", "junk");
        TStorageTestForm form(nullptr);
        form.Show();
        EXPECT_EQ(form.BoundsRect(), c.expected) << c.normPos;
    }
    EXPECT_TRUE(m_errors.empty());
}

// A key saved for another screen size, here 1x1, is ignored in favour of the plain one. Once a key
// for this screen exists, it wins.
TEST_F(FormStorageTest, TheSizedKeyOfThisScreenWinsOverThePlainOne) {
    TIniFile ini = Ini();
    ini.WriteString("TStorageTestForm", "NormPos(1x1)", "1,1,101,101");
    ini.WriteString("TStorageTestForm", "NormPos", "10,20,410,320");
    {
        TStorageTestForm form(nullptr);
        form.Show();
        EXPECT_EQ(form.BoundsRect(), Rect(10, 20, 410, 320));  // saved at another size: the plain key
    }
    ini.WriteString("TStorageTestForm", "NormPos" + Suffix(), "30,40,230,240");
    TStorageTestForm form(nullptr);
    form.Show();
    EXPECT_EQ(form.BoundsRect(), Rect(30, 40, 230, 240));
}

TEST_F(FormStorageTest, ADialogBorderKeepsItsSize) {
    Ini().WriteString("TStorageTestForm", "NormPos", "10,20,410,320");
    TStorageTestForm form(nullptr);
    form.SetBorderStyle(bsDialog);
    form.Show();
    // With a dialog border only the position is restored: 10,20 plus the designed 300×200 gives
    // 310,220.
    EXPECT_EQ(form.BoundsRect(), Rect(10, 20, 310, 220));
}

// ShowCmd 3 maximises. ShowCmd 2 on the main form shows it normal first; the minimise arrives
// later through the application, so events are pumped until it does.
TEST_F(FormStorageTest, TheStateIsRestoredAndTheMainFormMinimisesThroughTheApplication) {
    TIniFile ini = Ini();
    ini.WriteInteger("TStorageTestForm", "ShowCmd", 3);
    {
        TStorageTestForm form(nullptr);
        form.Show();
        EXPECT_EQ(form.WindowState(), wsMaximized);
    }
    ini.WriteInteger("TStorageTestForm", "ShowCmd", 2);
    TStorageTestForm form(nullptr);
    TCustomForm* mainForm = Application->MainForm();
    Application->SetMainForm(&form);
    form.Show();
    EXPECT_EQ(form.WindowState(), wsNormal);
    EXPECT_TRUE(PumpUntil([&] { return form.WindowState() == wsMinimized; }));
    // Puts the previous main form back so later tests are unaffected.
    Application->SetMainForm(mainForm);
}

// Every stored value here is bad or odd. "(NULL)" clears the reference, Count 0 keeps the lines,
// an unknown enum name and unreadable float leave the designed values, "seven" reads as 0, and an
// unknown set member is skipped.
TEST_F(FormStorageTest, ComponentReferencesAndListsFollowTheirRules) {
    TIniFile ini = Ini();
    ini.WriteString("TStorageTestForm", "Panel1_PopupMenu", "(NULL)");
    ini.WriteString("TStorageTestForm.Memo1_Lines", "Count", "0");
    ini.WriteString("TStorageTestForm", "Panel1_Align", "alNoSuchValue");
    ini.WriteString("TStorageTestForm", "Panel1_Tag", "seven");
    ini.WriteString("TStorageTestForm", "SpinEdit1_Increment", "1,5x");
    ini.WriteString("TStorageTestForm", "FormStorage1_Options", "[fpPosition, fpNothing]");
    {
        TStorageTestForm form(nullptr);
        form.Show();
        EXPECT_EQ(form.Get<TPanel>("Panel1")->PopupMenu(), nullptr);
        EXPECT_EQ(form.Get<TMemo>("Memo1")->Lines()->Count(), 2);     // Count 0 keeps the lines
        EXPECT_EQ(form.Get<TPanel>("Panel1")->Align(), alNone);        // an unknown name leaves it
        EXPECT_EQ(form.Get<TPanel>("Panel1")->Tag(), 0);               // bad integer text is 0
        EXPECT_DOUBLE_EQ(form.Get<TExSpinEdit>("SpinEdit1")->Increment(), 1.0);
        // Options is a bit set indexed by the option enum, so only the fpPosition bit remains.
        EXPECT_EQ(form.Storage()->Options(), 1u << fpPosition);
    }
    // A reference by name (in any letter case) replaces the one the property holds; a
    // property that holds none ignores the stored name.
    struct Case {
        const char* what;
        bool designedEmpty;
        const char* expected;
    } cases[] = {{"holds PopupMenu1", false, "PopupMenu2"}, {"holds none", true, nullptr}};
    for (const Case& c : cases) {
        ini.WriteString("TStorageTestForm", "Panel1_PopupMenu", "popupmenu2");
        TStorageTestForm form(nullptr);
        // Cleared before Show, so the property holds no reference when the stored name is applied.
        if (c.designedEmpty) form.Get<TPanel>("Panel1")->SetPopupMenu(nullptr);
        form.Show();
        TComponent* expected = c.expected ? form.FindComponent(c.expected) : nullptr;
        EXPECT_EQ(form.Get<TPanel>("Panel1")->PopupMenu(), expected) << c.what;
    }
}

TEST_F(FormStorageTest, ADamagedLineCountKeepsTheLinesInsteadOfReadingThatMany) {
    TIniFile ini = Ini();
    ini.WriteString("TStorageTestForm.Memo1_Lines", "Item0", "kept?");
    // Both counts are refused, so the design lines "one" and "two" stay and the lone Item0 is
    // never read.
    for (const char* count : {"2000000000", "10001"}) {
        ini.WriteString("TStorageTestForm.Memo1_Lines", "Count", count);
        TStorageTestForm form(nullptr);
        form.Show();
        EXPECT_EQ(form.Get<TMemo>("Memo1")->Lines()->Count(), 2) << count;
        EXPECT_EQ(form.Get<TMemo>("Memo1")->Lines()->Strings(0), "one") << count;
    }
}

TEST_F(FormStorageTest, FloatsAreWrittenWithAPointWhateverTheLocale) {
    // Copied into a string because the pointer setlocale returns can be overwritten by the next
    // call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    Session([](TStorageTestForm& form) { form.Get<TExSpinEdit>("SpinEdit1")->SetIncrement(1.5); });
    EXPECT_EQ(Ini().ReadString("TStorageTestForm", "SpinEdit1_Increment", ""), "1.5");
    TStorageTestForm form(nullptr);
    form.Show();
    EXPECT_DOUBLE_EQ(form.Get<TExSpinEdit>("SpinEdit1")->Increment(), 1.5);
    // Reached even after a failed EXPECT, since EXPECT does not leave the test; a skip returns
    // before the locale was changed.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST_F(FormStorageTest, AFreedComponentLeavesTheStoredList) {
    TStorageTestForm form(nullptr);
    TStrings* props = form.Storage()->StoredProps();
    ASSERT_GE(props->IndexOf("Edit1.Text"), 0);
    // Freeing the component removes its lines from the stored list at once; lines of other
    // components stay.
    delete form.Get<TEdit>("Edit1");
    EXPECT_EQ(props->IndexOf("Edit1.Text"), -1);
    EXPECT_GE(props->IndexOf("Memo1.Lines"), 0);
}

TEST_F(FormStorageTest, WritingTheFormBringsTheStoredListUpToDate) {
    TStorageTestForm form(nullptr);
    form.Get<TPanel>("Panel1")->SetName("Panel9");
    // A line added as plain text has no component object and is dropped when the form is written.
    form.Storage()->StoredProps()->Add("Edit1.Hint");  // added as text: no component attached
    const std::string written = WriteComponentText(&form);
    // The rename shows up in the written list, which keeps its order.
    EXPECT_NE(written.find("(\"Panel9.Tag\" \"Panel9.Align\" \"Panel9.PopupMenu\" \"Edit1.Text\""), std::string::npos)
        << written;
    for (const char* gone : {"Panel1.", "Edit1.Hint"}) EXPECT_EQ(written.find(gone), std::string::npos) << gone;
    TStorageTestForm copy(nullptr, written);
    // Reading back attaches the renamed panel as the object of the first line.
    EXPECT_EQ(copy.Storage()->StoredProps()->Objects(0), copy.Get<TPanel>("Panel9"));
}

TEST_F(FormStorageTest, TheRegistryKeepsTheSameKeys) {
    // The registry holds the same key names as the ini file: sections become subkeys of
    // PlacementRegistryKey, and list sections take the ".ListView1_Columns" suffix.
    const std::string text = ReplaceSubstring(kStoredForm, "FormStorage1 : TFormStorage {",
                                              "FormStorage1 : TFormStorage { UseRegistry = True");
    {
        auto* form = new TStorageTestForm(nullptr, text);
        form->Show();
        // Changed after Show, because Show restores stored values over earlier changes.
        form->SetBounds(40, 30, 320, 240);
        form->Get<TEdit>("Edit1")->SetText("kept");
        form->Close();
        delete form;
    }
    const std::string key = PlacementRegistryKey() + "\\TStorageTestForm";
    std::string value;
    ASSERT_TRUE(win::RegQueryString(win::HKEY_CURRENT_USER, key, "NormPos", value));
    EXPECT_EQ(value, "40,30,360,270");
    ASSERT_TRUE(win::RegQueryString(win::HKEY_CURRENT_USER, key + ".ListView1_Columns", "Item1_Width", value));
    // An unchanged column width is still written.
    EXPECT_EQ(value, "60");
    TStorageTestForm form(nullptr, text);
    form.Show();
    EXPECT_EQ(form.BoundsRect(), Bounds(40, 30, 320, 240));
    EXPECT_EQ(form.Get<TEdit>("Edit1")->Text(), "kept");
}

// A plain test with no fixture: it registers the classes itself and never shows the form, so
// nothing is saved. A control's section is the form class joined with its name, a non-control
// component adds a dot, and a component with no owner uses its own name.
TEST(PlacementNames, SectionFileAndKeyNames) {
    RegisterTestClasses();
    TStorageTestForm form(nullptr);
    TPanel* panel = form.Get<TPanel>("Panel1");
    EXPECT_EQ(PlacementSectionName(nullptr), "");
    EXPECT_EQ(PlacementSectionName(&form), "TStorageTestForm");
    EXPECT_EQ(PlacementSectionName(panel), "TStorageTestFormPanel1");
    EXPECT_EQ(PlacementSectionName(form.FindComponent("PopupMenu1")), "TStorageTestForm.PopupMenu1");
    TPanel loose(nullptr);
    loose.SetName("Loose1");
    EXPECT_EQ(PlacementSectionName(&loose), "Loose1");
    EXPECT_EQ(PlacementFileName(), win::ProgramFileName() + ".INI");
    EXPECT_EQ(PlacementRegistryKey(), "Software\\" + win::ProgramFileName());
    EXPECT_EQ(ScreenSuffix(), Format("(%dx%d)", Screen->Width(), Screen->Height()));
}

// PreventResize removes the maximise icon and pins both track sizes and the widget limits to the
// current size; switching it off releases them. With limits set, only nonzero values replace what
// the message already held.
TEST_F(FormStorageTest, PreventResizeAndTrackingLimitsAnswerTheSizeQuestion) {
    const std::string fixed = ReplaceSubstring(kStoredForm, "FormStorage1 : TFormStorage {",
                                               "FormStorage1 : TFormStorage { PreventResize = True");
    {
        TStorageTestForm form(nullptr, fixed);
        form.Show();
        EXPECT_EQ(form.BorderIcons() & (1u << biMaximize), 0u);
        MINMAXINFO info;
        win::SendMessage(form.Handle(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize, Point(form.Width(), form.Height()));
        EXPECT_EQ(info.ptMaxTrackSize, Point(form.Width(), form.Height()));
        EXPECT_EQ(form.Widget()->minimumSize(), form.Widget()->maximumSize());
        form.Storage()->SetPreventResize(false);
        EXPECT_NE(form.BorderIcons() & (1u << biMaximize), 0u);
        EXPECT_NE(form.Widget()->minimumSize(), form.Widget()->maximumSize());
    }
    const std::string limited = ReplaceSubstring(
        kStoredForm, "FormStorage1 : TFormStorage {",
        "FormStorage1 : TFormStorage { MinMaxInfo.MinTrackWidth = 250 MinMaxInfo.MaxTrackHeight = 500");
    TStorageTestForm form(nullptr, limited);
    form.Show();
    MINMAXINFO info;
    // Preset so that fields the form leaves alone (here 10 and 1000) can be told from replaced
    // ones.
    info.ptMaxTrackSize = Point(1000, 1000);
    info.ptMinTrackSize = Point(10, 10);
    win::SendMessage(form.Handle(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize, Point(250, 10));   // zero limits keep the system's values
    EXPECT_EQ(info.ptMaxTrackSize, Point(1000, 500));
    EXPECT_EQ(form.Widget()->minimumWidth(), 250);
    EXPECT_EQ(form.Widget()->maximumHeight(), 500);
}
