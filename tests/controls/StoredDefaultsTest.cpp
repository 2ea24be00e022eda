// What a stored form holds of the extended controls: a property at its default, or one
// that the component's state gives by itself, is left out; a changed one is written.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "controls/DirectoryEdit.h"
#include "controls/ExLabel.h"
#include "controls/ExSpeedButton.h"
#include "controls/ExSpinEdit.h"
#include "controls/ExSplitter.h"
#include "controls/ExTrayIcon.h"
#include "controls/Placemnt.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Forms.h"
#include "ui/StoredForms.h"
#include "ui/TypInfo.h"

namespace {

// Registers every class the cases create or the stored text names, after making sure the
// application exists.
void RegisterAll() {
    EnsureApplication();
    RegisterDirectoryEditClasses();
    RegisterExLabelClasses();
    RegisterExSpeedButtonClasses();
    RegisterExSpinEditClasses();
    RegisterExSplitterClasses();
    RegisterExTrayIconClasses();
    RegisterPlacementClasses();
}

// Whether a stored form holds the property at Path ("Icons.Icons" through an owned object).
bool Stored(TObject* Object, const std::string& Path) {
    // Splits at the first dot: "MinMaxInfo.MinTrackWidth" checks MinMaxInfo on the storage, then
    // MinTrackWidth on the object it holds. A path without a dot is checked whole.
    const std::size_t dot = Path.find('.');
    const TPropInfo* prop = GetPropInfo(Object, Path.substr(0, dot));
    // An unknown name throws, so a misspelt case fails the test instead of reading as "not
    // stored".
    if (!prop) throw std::runtime_error("no property " + Path);
    if (dot == std::string::npos) return IsStoredProp(Object, *prop);
    // A nested value counts as stored only when the outer property is stored too; the rest of the
    // path is checked recursively.
    return IsStoredProp(Object, *prop) && Stored(prop->GetObject(Object), Path.substr(dot + 1));
}

// One row: a label for failure messages, a factory, a property path and whether a stored form
// should hold it.
struct Case {
    const char* what;
    std::function<TComponent*(TForm*)> make;  // owned by the form
    const char* property;
    bool stored;
};

// Builds a T owned by the form and applies Change to it; with no Change the component stays as
// constructed.
template <class T>
std::function<TComponent*(TForm*)> Make(std::function<void(T*)> Change = nullptr) {
    return [Change](TForm* Form) {
        auto* component = new T(Form);
        // Only controls get the form as parent; other components, such as TFormStorage, only have
        // it as owner.
        if (auto* control = dynamic_cast<TControl*>(component)) control->SetParent(Form);
        if (Change) Change(component);
        return component;
    };
}

}  // namespace

TEST(StoredDefaults, DefaultsAndDerivedValuesAreLeftOutChangesAreWritten) {
    RegisterAll();
    // Shared and captured by value, so the bitmap outlives every lambda that uses it.
    auto bitmap = std::make_shared<TBitmap>();
    bitmap->SetSize(20, 10);
    // Rows to note: an increment of 0 is written, so 0 is not its default. The drop-down kind
    // makes ButtonWidth unstored. LimitOffset itself is never stored, but it makes TopLeftLimit
    // stored. A label's own clWindow colour is left out, while clRed is written.
    const Case cases[] = {
        {"new spin edit", Make<TExSpinEdit>(), "Increment", false},
        {"new spin edit", Make<TExSpinEdit>(), "Decimal", false},
        {"new spin edit", Make<TExSpinEdit>(), "EditorEnabled", false},
        {"new spin edit", Make<TExSpinEdit>(), "ValueType", false},
        {"new spin edit", Make<TExSpinEdit>(), "Alignment", false},
        {"increment 0", Make<TExSpinEdit>([](TExSpinEdit* e) { e->SetIncrement(0); }), "Increment", true},
        {"increment 2", Make<TExSpinEdit>([](TExSpinEdit* e) { e->SetIncrement(2); }), "Increment", true},
        {"new folder edit", Make<TDirectoryEdit>(), "ButtonWidth", false},
        {"new folder edit", Make<TDirectoryEdit>(), "Glyph", false},
        {"new folder edit", Make<TDirectoryEdit>(), "NumGlyphs", false},
        {"new folder edit", Make<TDirectoryEdit>(), "GlyphKind", false},
        {"new folder edit", Make<TDirectoryEdit>(), "ClickKey", false},
        {"new folder edit", Make<TDirectoryEdit>(), "DirectInput", false},
        {"new folder edit", Make<TDirectoryEdit>(), "DialogOptions", false},
        {"wider button", Make<TDirectoryEdit>([](TDirectoryEdit* e) { e->SetButtonWidth(40); }), "ButtonWidth", true},
        {"own glyph", Make<TDirectoryEdit>([bitmap](TDirectoryEdit* e) { e->SetGlyph(bitmap.get()); }), "Glyph", true},
        {"own glyph", Make<TDirectoryEdit>([bitmap](TDirectoryEdit* e) { e->SetGlyph(bitmap.get()); }), "GlyphKind",
         true},
        {"drop-down kind", Make<TDirectoryEdit>([](TDirectoryEdit* e) { e->SetGlyphKind(gkDropDown); }),
         "ButtonWidth", false},
        {"new combo edit", Make<TComboEdit>(), "GlyphKind", false},
        {"new combo edit", Make<TComboEdit>(), "ButtonWidth", false},
        {"new splitter", Make<TExSplitter>(), "TopLeftLimit", false},
        {"new splitter", Make<TExSplitter>(), "LimitOffset", false},
        {"limits 30", Make<TExSplitter>([](TExSplitter* s) { s->SetLimitOffset(30); }), "TopLeftLimit", true},
        {"limits 30", Make<TExSplitter>([](TExSplitter* s) { s->SetLimitOffset(30); }), "LimitOffset", false},
        {"new tray icon", Make<TExTrayIcon>(), "Icons.Icons", false},
        {"new tray icon", Make<TExTrayIcon>(), "Interval", false},
        {"new tray icon", Make<TExTrayIcon>(), "Active", false},
        {"new tray icon", Make<TExTrayIcon>(), "ShowDesign", false},
        {"one frame", Make<TExTrayIcon>([](TExTrayIcon* t) { t->Icons()->Add(nullptr); }), "Icons.Icons", true},
        {"new speed button", Make<TExSpeedButton>(), "Layout", false},
        {"new speed button", Make<TExSpeedButton>(), "Margin", false},
        {"new speed button", Make<TExSpeedButton>(), "Spacing", false},
        {"new speed button", Make<TExSpeedButton>(), "InitPause", false},
        {"new speed button", Make<TExSpeedButton>(), "GrayedInactive", false},
        {"new speed button", Make<TExSpeedButton>(), "MarkDropDown", false},
        {"new speed button", Make<TExSpeedButton>(), "Alignment", false},
        {"new speed button", Make<TExSpeedButton>(), "NumGlyphs", false},
        {"glyph at left", Make<TExSpeedButton>([](TExSpeedButton* b) { b->SetLayout(blGlyphLeft); }), "Layout", true},
        {"new label", Make<TExLabel>(), "ShadowColor", false},
        {"new label", Make<TExLabel>(), "ShadowSize", false},
        {"own window colour", Make<TExLabel>([](TExLabel* l) { l->SetParentColor(false); l->SetColor(clWindow); }),
         "Color", false},
        {"own other colour", Make<TExLabel>([](TExLabel* l) { l->SetColor(clRed); }), "Color", true},
        {"new form storage", Make<TFormStorage>(), "Options", false},
        {"new form storage", Make<TFormStorage>(), "IniFileName", false},
        {"new form storage", Make<TFormStorage>(), "IniSection", false},
        {"new form storage", Make<TFormStorage>(), "MinMaxInfo.MinTrackWidth", false},
        {"position only", Make<TFormStorage>([](TFormStorage* s) { s->SetOptions(1u << fpPosition); }), "Options",
         true},
        {"own section", Make<TFormStorage>([](TFormStorage* s) { s->SetIniSection("Main"); }), "IniSection", true},
    };
    for (const Case& c : cases) {
        // A fresh form per row, so names never clash; each form frees its component when the round
        // ends.
        TForm form(nullptr);
        TComponent* component = c.make(&form);
        EXPECT_EQ(Stored(component, c.property), c.stored) << c.what << ": " << c.property;
    }
}

// A form written back and read again holds the same values; the splitter's old single
// limit is read but never written.
TEST(StoredDefaults, AWrittenFormReadsBackWithItsValues) {
    RegisterAll();
    TForm form(nullptr);
    ReadComponentText(&form, R"(F : TForm {
  S : TExSplitter { LimitOffset = 30 }
  E : TExSpinEdit { Increment = 0.5 Decimal = 1 ValueType = vtFloat }
  D : TDirectoryEdit { ButtonWidth = 40 }
})");
    // The old single limit is read into both limits but never written back.
    const std::string written = WriteComponentText(&form);
    EXPECT_EQ(written.find("LimitOffset"), std::string::npos) << written;
    TForm copy(nullptr);
    ReadComponentText(&copy, written);
    auto* splitter = dynamic_cast<TExSplitter*>(copy.FindComponent("S"));
    auto* spin = dynamic_cast<TExSpinEdit*>(copy.FindComponent("E"));
    auto* folder = dynamic_cast<TDirectoryEdit*>(copy.FindComponent("D"));
    // ASSERT stops here if a component is missing, before any null pointer is used.
    ASSERT_TRUE(splitter && spin && folder);
    EXPECT_EQ(splitter->TopLeftLimit(), 30);
    // Both limits come from the single LimitOffset of 30 in the first text and survive the round
    // trip as their own properties.
    EXPECT_EQ(splitter->BottomRightLimit(), 30);
    EXPECT_DOUBLE_EQ(spin->Increment(), 0.5);
    EXPECT_EQ(spin->Decimal(), 1);
    EXPECT_EQ(spin->ValueType(), vtFloat);
    EXPECT_EQ(folder->ButtonWidth(), 40);
}
