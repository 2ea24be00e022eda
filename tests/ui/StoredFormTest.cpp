// A stored form with the standard controls and a custom-painted one: it loads, binds
// its handlers by name, renders offscreen to a PNG whose pixels keep the drawing rules,
// and a synthetic click on its button runs the bound handler.
#include <gtest/gtest.h>

#include "tests/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/StoredForms.h"
#include "ui/TypInfo.h"

namespace {

// Each "Name : Class { }" block makes a child component, "Prop = value" sets a property, and
// "Event -> Handler" binds an event to a handler registered under that name. Collection items go
// inside < >, string lists inside ( ). Label1's FocusControl names Edit1, which is declared after
// it, and the test still finds the reference resolved.
const char kForm[] = R"(
// A small window of every kind of thing the server's windows hold.
TestForm : TTestForm {
  Caption = "Stored form"
  ClientWidth = 360
  ClientHeight = 260
  Color = clBtnFace
  Font.Name = "MS Sans Serif"
  OnCreate -> FormCreate
  Label1 : TLabel { Left = 8 Top = 8 Caption = "&Name:" FocusControl = Edit1 }
  Edit1 : TEdit { Left = 60 Top = 4 Width = 120 Text = "edit \"quoted\"" }
  Button1 : TButton { Left = 190 Top = 4 Caption = "&Go" Default = True OnClick -> Button1Click }
  ListView1 : TListView {
    Left = 8 Top = 36 Width = 170 Height = 90
    ViewStyle = vsReport GridLines = True RowSelect = True
    Columns = < { Caption = "Name" Width = 90 } { Caption = "Size" Width = 60 Alignment = taRightJustify } >
  }
  RichEdit1 : TRichEdit { Left = 186 Top = 36 Width = 166 Height = 90 ScrollBars = ssBoth WordWrap = False
    Lines = ("first line" "second line") }
  PaintBox1 : TPaintBox { Left = 8 Top = 134 Width = 160 Height = 100 OnPaint -> PaintBox1Paint }
}
)";

// The constructor registers handlers and fields by name before ReadStoredForm runs, because the
// text's "->" bindings and component names are matched against those registrations during the
// read. An unregistered handler name is a read error (see ErrorsNameTheLine).
class TTestForm : public TForm {
public:
    TLabel* Label1 = nullptr;
    TEdit* Edit1 = nullptr;
    TButton* Button1 = nullptr;
    TListView* ListView1 = nullptr;
    TRichEdit* RichEdit1 = nullptr;
    TPaintBox* PaintBox1 = nullptr;
    int clicks = 0;
    // Set by FormCreate; the test expects it already true when the constructor returns, so reading
    // the text also raises OnCreate.
    bool created = false;

    // The text defaults to kForm; WrittenFormReadsBackTheSame passes in a written text to build a
    // copy of the form.
    explicit TTestForm(TComponent* owner, const std::string& text = kForm) : TForm(owner) {
        RegisterHandler("FormCreate", &TTestForm::FormCreate);
        RegisterHandler("Button1Click", &TTestForm::Button1Click);
        RegisterHandler("PaintBox1Paint", &TTestForm::PaintBox1Paint);
        BindField("Label1", Label1);
        BindField("Edit1", Edit1);
        BindField("Button1", Button1);
        BindField("ListView1", ListView1);
        BindField("RichEdit1", RichEdit1);
        BindField("PaintBox1", PaintBox1);
        ReadStoredForm(text);
    }
    // Runs with ListView1 already bound, and adds one row whose caption fills the Name column and
    // whose sub-item "120" fills the Size column.
    void FormCreate(TObject*) {
        created = true;
        TListItem* item = ListView1->Items()->Add();
        item->SetCaption("readme.txt");
        item->SubItems()->Add("120");
    }
    void Button1Click(TObject*) { ++clicks; }
    // Paints in paint-box coordinates: a white background over the whole 160x100 box, then a red
    // square, a line that cancels itself, and a blue pie.
    void PaintBox1Paint(TObject*) {
        TCanvas* c = PaintBox1->Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(Rect(0, 0, 160, 100));
        c->Brush()->SetColor(clRed);
        c->FillRect(Rect(10, 10, 20, 20));
        // With an XOR pen in white, the first pass inverts the pixels from (30,10) to (60,40) and
        // the second pass restores them, so the diagonal ends up white.
        c->Pen()->SetMode(pmXor);
        c->Pen()->SetColor(clWhite);
        for (int pass = 0; pass < 2; ++pass) {
            c->MoveTo(30, 10);
            c->LineTo(60, 40);
        }
        c->Pen()->SetMode(pmCopy);
        // A clear pen gives the pie no outline, so only the blue brush fill reaches the pixels the
        // test checks.
        c->Pen()->SetStyle(psClear);
        c->Brush()->SetColor(clBlue);
        // The bounding box is 70..130 by 10..70, so the centre is (100,40). The radials run
        // through (130,40), straight right, and (100,10), straight up, so the test expects blue
        // only in the upper-right quarter.
        c->Pie(70, 10, 130, 70, 130, 40, 100, 10);
    }
};

TEST(StoredForm, LoadsBindsRendersAndClicks) {
    EnsureApplication();
    TTestForm form(nullptr);
    ASSERT_TRUE(form.created);
    ASSERT_NE(form.Button1, nullptr);
    EXPECT_EQ(form.Edit1->Text(), "edit \"quoted\"");
    EXPECT_EQ(form.Label1->FocusControl(), form.Edit1);
    EXPECT_EQ(form.ListView1->Columns()->Count(), 2);
    EXPECT_EQ(form.ListView1->Columns()->Items(1)->Alignment(), taRightJustify);
    EXPECT_EQ(form.RichEdit1->Lines()->Count(), 2);
    EXPECT_EQ(form.RichEdit1->Lines()->Strings(1), "second line");
    EXPECT_EQ(form.ClientWidth(), 360);

    // Renders the whole form to a PNG in the test's temp directory, then reloads it as a QImage so
    // single pixels can be read.
    std::string png = testing::TempDir() + "/stored-form.png";
    SaveControlToPng(&form, png);
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    // Maps paint-box coordinates to form-image coordinates by adding PaintBox1's Left=8 and
    // Top=134 from kForm. For example, at(10,10) reads image pixel (18,144).
    auto at = [&](int x, int y) { return FromQColor(image.pixelColor(8 + x, 134 + y)); };
    // The filled rectangle's right and bottom edges are exclusive.
    EXPECT_EQ(at(10, 10), clRed);
    // FillRect(10,10,20,20) colours pixels 10..19: (19,19) is the last red pixel, while (20,15)
    // and (15,20) lie just past the edges.
    EXPECT_EQ(at(19, 19), clRed);
    EXPECT_EQ(at(20, 15), clWhite);
    EXPECT_EQ(at(15, 20), clWhite);
    // The XOR line drawn twice left nothing.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(at(30 + i, 10 + i), clWhite) << i;
    // The pie covers the upper-right quarter of its ellipse only.
    EXPECT_EQ(at(115, 25), clBlue);
    // (85,25) lies in the upper-left quarter and (115,55) in the lower-right one, both outside the
    // wedge.
    EXPECT_EQ(at(85, 25), clWhite);
    EXPECT_EQ(at(115, 55), clWhite);
    // The form's face is the system's button face.
    EXPECT_EQ(FromQColor(image.pixelColor(350, 250)), ColorToRGB(clBtnFace));

    // Sends a press and a release at (10,10) on Button1's widget; one click must call Button1Click
    // exactly once.
    ClickWidget(form.Button1, 10, 10);
    EXPECT_EQ(form.clicks, 1);
}

// Each bad text must raise EReadError: an unknown property, an unknown class, a handler name that
// was never registered, and an unterminated string.
TEST(StoredForm, ErrorsNameTheLine) {
    EnsureApplication();
    TForm form(nullptr);
    try {
        ReadComponentText(&form, "F : TForm {\n  Caption = \"x\"\n  NoSuchProperty = 1\n}");
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_NE(e.Message().find("line 3"), std::string::npos) << e.Message();
    }
    EXPECT_THROW(ReadComponentText(&form, "F : TForm { B : TNoSuchClass { } }"), EReadError);
    EXPECT_THROW(ReadComponentText(&form, "F : TForm { OnCreate -> Missing }"), EReadError);
    EXPECT_THROW(ReadComponentText(&form, "F : TForm { Caption = \"open"), EReadError);
}

// GetPropInfo finds a property by name; SetPropText parses text into it and GetPropText formats it
// back.
TEST(StoredForm, PropertiesByNameAndText) {
    EnsureApplication();
    TForm form(nullptr);
    auto* label = new TLabel(&form);
    const TPropInfo* color = GetPropInfo(label, "Color");
    ASSERT_NE(color, nullptr);
    SetPropText(label, *color, "clRed");
    EXPECT_EQ(label->Color(), clRed);
    // Colour text may be a named constant or a $-hex value; a hex value is written back as "$" and
    // eight hex digits.
    SetPropText(label, *color, "$00123456");
    EXPECT_EQ(GetPropText(label, *color), "$00123456");
    const TPropInfo* style = GetPropInfo(label->Font(), "Style");
    SetPropText(label->Font(), *style, "[fsBold, fsItalic]");
    // A set is written back without the space after the comma.
    EXPECT_EQ(GetPropText(label->Font(), *style), "[fsBold,fsItalic]");
    const TPropInfo* align = GetPropInfo(label, "Align");
    // An enum name that does not exist is a conversion error, not a read error.
    EXPECT_THROW(SetPropText(label, *align, "alNowhere"), EConvertError);
    EXPECT_EQ(ClassNameOf(label), "TLabel");
}

// The writer indents two spaces per level, writes events with "->", escapes quotes inside strings,
// writes string lists in parentheses, and puts a collection's items on one line.
TEST(StoredForm, WrittenFormReadsBackTheSame) {
    EnsureApplication();
    TTestForm form(nullptr);
    std::string written = WriteComponentText(&form);
    for (const char* line : {"  OnCreate -> FormCreate\n", "    FocusControl = Edit1\n", "    Text = \"edit \\\"quoted\\\"\"\n",
                             "    OnClick -> Button1Click\n", "    Lines = (\"first line\" \"second line\")\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << written;
    EXPECT_NE(written.find("Caption = \"Name\" Width = 90 } {"), std::string::npos) << written;

    TTestForm copy(nullptr, written);
    // Reading the written text and writing it again must give the same text byte for byte.
    EXPECT_EQ(WriteComponentText(&copy), written);
    EXPECT_TRUE(copy.created);
    // The copy's FocusControl must point to the copy's own Edit1, not to the original's.
    EXPECT_EQ(copy.Label1->FocusControl(), copy.Edit1);
    ClickWidget(copy.Button1, 10, 10);
    EXPECT_EQ(copy.clicks, 1);
}

// A component with what the writer must leave out or write in its own way: a default,
// a write-only property, a defined property, and a Loaded that can fail.
class TStoredThing : public TComponent {
public:
    using TComponent::TComponent;
    // m_count starts at 3, matching Default(3) in RegisterStoredThing, so a Count of 3 is treated
    // as the default and is not written.
    int Count() const { return m_count; }
    void SetCount(int count) { m_count = count; }
    // Secret is registered with a setter only: it can be read from text but is never written.
    void SetSecret(const std::string& secret) { Secret = secret; }
    bool Fails() const { return m_fails; }
    void SetFails(bool fails) { m_fails = fails; }
    // Reading replaces any earlier pairs. Names and integers alternate until the end of the list.
    // The name is read into a local first because the order in which emplace_back's arguments are
    // evaluated is unspecified, and the string must be read before the integer.
    void ReadPairs(TValueReader& reader) {
        Pairs.clear();
        reader.ReadListBegin();
        while (!reader.EndOfList()) {
            std::string name = reader.ReadString();
            Pairs.emplace_back(name, reader.ReadInteger());
        }
        reader.ReadListEnd();
    }
    void WritePairs(TValueWriter& writer) const {
        writer.WriteListBegin();
        for (const auto& [name, value] : Pairs) {
            writer.WriteString(name);
            writer.WriteInteger(value);
        }
        writer.WriteListEnd();
    }
    // The defined property's stored test: B has no pairs, so no Pairs line is written for it.
    bool HasPairs() const { return !Pairs.empty(); }

    std::string Secret;
    std::vector<std::pair<std::string, long long>> Pairs;

protected:
    // The base Loaded runs first, then the throw. FailedLoadedNames... shows that the error still
    // lets B finish loading and clears A's loading state.
    void Loaded() override {
        TComponent::Loaded();
        if (m_fails) throw Exception("cannot finish");
    }

private:
    int m_count = 3;
    bool m_fails = false;
};

// Registers the standard classes, then TStoredThing under TComponent. Each Default applies to the
// property registered just before it.
void RegisterStoredThing() {
    RegisterStandardClasses();
    TClassRegistrar<TStoredThing>("TStoredThing", "TComponent")
        .Creatable()
        .Integer("Count", &TStoredThing::Count, &TStoredThing::SetCount)
        .Default(3)
        .WriteOnlyString("Secret", &TStoredThing::SetSecret)
        .Bool("Fails", &TStoredThing::Fails, &TStoredThing::SetFails)
        .Default(false)
        .Defined("Pairs", &TStoredThing::ReadPairs, &TStoredThing::WritePairs, &TStoredThing::HasPairs);
}

// The expected text drops A's Count (it equals the default 3) and Secret (write-only), and writes
// -$10 back as decimal -16. B's Count 5 differs from the default, so it stays.
TEST(StoredForm, DefaultsWriteOnlyAndDefinedProperties) {
    RegisterStoredThing();
    TComponent root(nullptr);
    ReadComponentText(&root, R"(Root : TComponent {
  A : TStoredThing {
    Count = 3
    Secret = "hidden"
    Pairs = ("one" 1 "minus" -$10)
  }
  B : TStoredThing {
    Count = 5
  }
})");
    auto* a = dynamic_cast<TStoredThing*>(root.FindComponent("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Secret, "hidden");
    ASSERT_EQ(a->Pairs.size(), 2u);
    EXPECT_EQ(a->Pairs[1], (std::pair<std::string, long long>("minus", -16)));
    EXPECT_EQ(WriteComponentText(&root), R"(Root : TComponent {
  A : TStoredThing {
    Pairs = ("one" 1 "minus" -16)
  }
  B : TStoredThing {
    Count = 5
  }
}
)");
}

// A's Fails=True makes its Loaded throw. The message joins the line of A's declaration, A's name
// and the exception's text.
TEST(StoredForm, FailedLoadedNamesTheComponentsLineAndTheOthersFinish) {
    RegisterStoredThing();
    TComponent root(nullptr);
    try {
        ReadComponentText(&root, "Root : TComponent {\n  A : TStoredThing { Fails = True }\n  B : TStoredThing { }\n}");
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_NE(e.Message().find("line 2: A: cannot finish"), std::string::npos) << e.Message();
    }
    for (const char* name : {"A", "B"}) EXPECT_FALSE(root.FindComponent(name)->IsLoading()) << name;
}

}  // namespace
