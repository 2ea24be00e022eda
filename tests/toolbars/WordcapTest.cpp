// The painted caption bar: the form's caption composed of its parts and taken apart
// again, the fit rule, the gradient's choice, the colour count's bounds, its hooks gone
// on every path, and the pixels of an active and an inactive bar.
#include <gtest/gtest.h>

#include "tests/toolbars/ToolbarsTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "toolbars/Wordcap.h"
#include "ui/Dialogs.h"
#include "ui/TypInfo.h"

namespace {

// Stands in for the dialog service: it records each message text in the caller's vector and
// answers IDOK, so a test sees which dialogs would appear while none shows.
class TRecordingDialogs : public TDialogService {
public:
    explicit TRecordingDialogs(std::vector<std::string>* texts) : m_texts(texts) {}
    int MessageBox(const std::string& text, const std::string&, unsigned) override {
        m_texts->push_back(text);
        return IDOK;
    }

private:
    // Not owned; the vector must outlive the service.
    std::vector<std::string>* m_texts;
};

// A caption bar as the form designer holds it.
class TDesignedCaption : public TPaintedCaption {
public:
    explicit TDesignedCaption(TComponent* owner) : TPaintedCaption(owner) {
        // Adding csDesigning makes the bar act as under the form designer, where out-of-range
        // colour counts raise a dialog as well as being corrected.
        SetComponentState(ComponentState() | csDesigning);
    }
};

class WordcapTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterToolbarsTestClasses();
        // The count of main-window hooks before the test; TearDown requires the same count once
        // the form and its bars are gone, so a bar that leaves a hook behind fails any test.
        hooks = Application->MainWindowHookCount();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 360, 80);
        form->SetCaption("Doc");
    }
    void TearDown() override {
        // Resetting the form frees the caption bars it owns, which must unhook before the count is
        // compared.
        form.reset();
        EXPECT_EQ(Application->MainWindowHookCount(), hooks);
    }

    TPaintedCaption* MakeCaption(const std::string& company, const std::string& appName) {
        // The form owns the bar, so a test may delete it or leave it to TearDown.
        auto* caption = new TPaintedCaption(form.get());
        caption->CompanyText()->SetCaption(company);
        caption->AppNameText()->SetCaption(appName);
        return caption;
    }

    int hooks = 0;
    std::unique_ptr<TForm> form;
};

TEST_F(WordcapTest, AnOwnerThatIsNoFormIsRefused) {
    TComponent owner(nullptr);
    // The owner must be a form; the refused construction must leave nothing added to the owner, as
    // the zero component count checks.
    EXPECT_THROW(new TPaintedCaption(&owner), EInvalidCast);
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST_F(WordcapTest, TheFormsCaptionIsComposedOfTheVisibleParts) {
    struct Case {
        const char* name;
        std::string appName;
        bool company, appNameShown, document;
        std::string caption;
    };
    // Visible parts are joined by single spaces, and an empty or hidden part adds neither text nor
    // space; for example, company Co with an empty name gives Co Doc.
    const std::vector<Case> cases = {
        {"all", "App -", true, true, true, "Co App - Doc"},
        {"no company", "App -", false, true, true, "App - Doc"},
        {"no company, empty name", "", false, true, true, "Doc"},
        {"empty name", "", true, true, true, "Co Doc"},
        {"no document", "App -", true, true, false, "Co App -"},
        {"document alone", "App -", false, false, true, "Doc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset each round, because the previous bar's visibility changes and deletion rewrite the
        // form's caption.
        form->SetCaption("Doc");
        TPaintedCaption* caption = MakeCaption("Co", c.appName);
        caption->CompanyText()->SetVisible(c.company);
        caption->AppNameText()->SetVisible(c.appNameShown);
        caption->CaptionText()->SetVisible(c.document);
        EXPECT_EQ(form->Caption(), c.caption);
        // Deleting the bar leaves the form's caption as the document text alone, ready for the
        // next case.
        delete caption;
    }
}

TEST_F(WordcapTest, TheDocumentIsWhatFollowsTheOtherParts) {
    TPaintedCaption* caption = MakeCaption("Co", "App -");
    // Setting the form's caption takes it apart: the leading Co and App - are removed and the rest
    // becomes the document.
    form->SetCaption("Co App - Report");
    EXPECT_EQ(caption->CaptionText()->Caption(), "Report");
    // A caption without the company's text keeps all of it, but for the name.
    form->SetCaption("Other App - Report");
    EXPECT_EQ(caption->CaptionText()->Caption(), "Report");
    // With the name hidden there is nothing left to strip, so the whole caption becomes the
    // document.
    caption->AppNameText()->SetVisible(false);
    form->SetCaption("Other title");
    EXPECT_EQ(caption->CaptionText()->Caption(), "Other title");
}

TEST_F(WordcapTest, ChangingAPartKeepsTheDocumentText) {
    TPaintedCaption* caption = MakeCaption("Co", "");
    EXPECT_EQ(form->Caption(), "Co Doc");
    caption->CompanyText()->SetCaption("Acme");
    EXPECT_EQ(form->Caption(), "Acme Doc");
    // Hiding a part drops its text and its space from the form's caption, but the part keeps its
    // text for when it is shown again.
    caption->CompanyText()->SetVisible(false);
    EXPECT_EQ(form->Caption(), "Doc");
    caption->CompanyText()->SetVisible(true);
    EXPECT_EQ(form->Caption(), "Acme Doc");
    caption->CaptionText()->SetCaption("Letter");
    EXPECT_EQ(form->Caption(), "Acme Letter");
    EXPECT_EQ(caption->CaptionText()->Caption(), "Letter");
}

TEST_F(WordcapTest, DestroyingLeavesTheDocumentAloneAndTheWindowSystemsFrame) {
    TPaintedCaption* caption = MakeCaption("Co", "App -");
    // While a bar is attached the form draws its own frame; deleting the bar hands the frame back
    // and strips the parts from the caption.
    EXPECT_TRUE(form->DrawnFrame());
    EXPECT_EQ(form->Caption(), "Co App - Doc");
    delete caption;
    EXPECT_EQ(form->Caption(), "Doc");
    EXPECT_FALSE(form->DrawnFrame());
}

TEST_F(WordcapTest, FontKindsStartFromTheCaptionFont) {
    TPaintedCaption* caption = MakeCaption("Co", "");
    TCompanyText* part = caption->CompanyText();
    // TFontStyles holds one bit per style, so bold and italic combine by or.
    const TFontStyles bold = 1u << fsBold, italic = 1u << fsItalic;
    EXPECT_EQ(part->FontKind(), fkSystem);
    EXPECT_EQ(part->Font()->Name(), caption->CaptionFont()->Name());
    EXPECT_EQ(caption->CaptionFont()->Style(), bold);  // the system's caption font is bold
    part->SetFontKind(fkSystemBI);
    EXPECT_EQ(part->Font()->Style(), bold | italic);
    // A font of one's own is a custom kind.
    TFont own;
    own.SetName("Courier New");
    own.SetHeight(-20);
    // Assigning a font switches the kind to fkCustom, except under fkAutoHeight, which the next
    // lines check.
    part->SetFont(&own);
    EXPECT_EQ(part->FontKind(), fkCustom);
    EXPECT_EQ(part->Font()->Name(), "Courier New");
    // With the automatic height it keeps the kind and takes the caption's height.
    part->SetFontKind(fkAutoHeight);
    part->SetFont(&own);
    EXPECT_EQ(part->FontKind(), fkAutoHeight);
    TCanvas canvas;
    canvas.Font()->Assign(part->Font());
    const TTextMetric fitted = canvas.TextMetrics();
    canvas.Font()->Assign(caption->CaptionFont());
    const TTextMetric system = canvas.TextMetrics();
    // Height less internal leading is the height of the characters themselves; the fitted font's
    // must match the caption font's within one pixel.
    EXPECT_LE(std::abs((fitted.tmHeight - fitted.tmInternalLeading) - (system.tmHeight - system.tmInternalLeading)), 1);
}

TEST(WordcapFit, TheCompanyGoesFirstThenTheApplicationName) {
    // Company 30, name 40, document 50: all three together need 120.
    const int widths[3] = {30, 40, 50};
    const bool all[3] = {true, true, true};
    struct Case {
        int available;
        bool company, appName;
    };
    // 121 fits all three, and 120 already drops the company, so the room must exceed the sum; 91
    // still fits name and document (90), 90 drops the name too, and the document stays even at 10.
    for (const Case& c : {Case{121, true, true}, Case{120, false, true}, Case{91, false, true},
                          Case{90, false, false}, Case{10, false, false}}) {
        SCOPED_TRACE(c.available);
        TCaptionPartsFit fit = FitCaptionParts(c.available, widths, all);
        EXPECT_EQ(fit.Company, c.company);
        EXPECT_EQ(fit.AppName, c.appName);
        EXPECT_TRUE(fit.Document);
    }
    // Hidden parts take no room.
    const bool noCompany[3] = {false, true, true};
    // With the company hidden, 91 is enough for name and document, just as when the company is
    // dropped for lack of room.
    TCaptionPartsFit fit = FitCaptionParts(91, widths, noCompany);
    EXPECT_FALSE(fit.Company);
    EXPECT_TRUE(fit.AppName);
}

TEST(WordcapGradient, SmartGradientsNeedColoursEnough) {
    // geSmart draws on an active bar from 8 colours but an inactive one needs more (8 fails, 32
    // passes); 4 fails when active. geAlways and geNever ignore the count in these cases, and
    // geWhenActive follows activity alone.
    EXPECT_TRUE(GradientWanted(geSmart, true, 8));
    EXPECT_FALSE(GradientWanted(geSmart, false, 8));
    EXPECT_TRUE(GradientWanted(geSmart, false, 32));
    EXPECT_FALSE(GradientWanted(geSmart, true, 4));
    EXPECT_TRUE(GradientWanted(geAlways, false, 4));
    EXPECT_FALSE(GradientWanted(geNever, true, 32));
    EXPECT_TRUE(GradientWanted(geWhenActive, true, 32));
    EXPECT_FALSE(GradientWanted(geWhenActive, false, 32));
}

TEST_F(WordcapTest, TheColourCountStaysWithinItsBounds) {
    std::vector<std::string> texts;
    // Puts the recorder in place and keeps the former service to restore at the end.
    auto former = SetDialogService(std::make_unique<TRecordingDialogs>(&texts));
    TPaintedCaption* running = MakeCaption("", "");
    // At run time 300 is clamped to 256 and 0 is reset to 256, with no dialog for either.
    running->SetNumColors(300);
    EXPECT_EQ(running->NumColors(), 256);
    running->SetNumColors(0);
    EXPECT_EQ(running->NumColors(), 256);
    EXPECT_TRUE(texts.empty());  // no dialog at run time
    auto* designed = new TDesignedCaption(form.get());
    // At design time the same corrections happen, but each raises one dialog, too many first and
    // then too few; 1 is in range and accepted silently.
    designed->SetNumColors(300);
    EXPECT_EQ(designed->NumColors(), 256);
    designed->SetNumColors(0);
    EXPECT_EQ(designed->NumColors(), 256);
    designed->SetNumColors(1);
    EXPECT_EQ(designed->NumColors(), 1);
    EXPECT_EQ(texts, (std::vector<std::string>{"The highest number of gradient colors possible is 256",
                                               "The number of colors must be at least 1"}));
    SetDialogService(std::move(former));
}

TEST_F(WordcapTest, TheApplicationHookGoesOnEveryPath) {
    TPaintedCaption* plain = MakeCaption("", "");
    // Each bar adds one hook to the application's main window, and deleting it must remove that
    // hook.
    EXPECT_EQ(Application->MainWindowHookCount(), hooks + 1);
    delete plain;
    EXPECT_EQ(Application->MainWindowHookCount(), hooks);
    // The form's window is made anew: the bar waits for it and hooks it again.
    TPaintedCaption* waiting = MakeCaption("", "");
    form->RecreateWnd();
    // Exactly one hook across the recreation, not a second one added for the new window.
    EXPECT_EQ(Application->MainWindowHookCount(), hooks + 1);
    delete waiting;  // before its message comes
    EXPECT_EQ(Application->MainWindowHookCount(), hooks);
    // Delivers the message the deleted bar was waiting for, after that bar is gone.
    Application->ProcessMessages();
    // Freed with its form.
    MakeCaption("", "");
    form.reset();
    EXPECT_EQ(Application->MainWindowHookCount(), hooks);
}

TEST_F(WordcapTest, AnActiveBarHasItsGradientAndAnInactiveOneAFlatColour) {
    TPaintedCaption* caption = MakeCaption("", "");
    caption->SetColor(clRed);
    // geWhenActive paints a gradient only while the form's frame is active.
    caption->SetEnabled(geWhenActive);
    caption->CaptionText()->SetColorActive(clLime);
    // Through a new window first, as a property change of the form would make one.
    form->Show();
    form->RecreateWnd();
    Application->ProcessMessages();
    // The caption strip and its text area are computed from the form's size, border style and
    // icons; the pixel checks rely on these matching where the bar paints.
    const TRect bar = FormCaptionArea(form->Width(), form->Height(), form->BorderStyle(), false);
    const TCaptionButtons buttons = FormCaptionButtons(form->BorderStyle(), form->BorderIcons());
    const TRect text = FormCaptionTextArea(bar, buttons, FormCaptionButtonWidth(form->BorderStyle()));
    // WM_NCACTIVATE with 1 makes the frame active and with 0 inactive, switching the bar between
    // gradient and flat colour.
    win::SendMessage(form->Handle(), win::WM_NCACTIVATE, 1, 0);
    QImage active = RenderControl(form.get());
    // The gradient runs from the bar's colour, red, at the text area's left to the active caption
    // colour at its right.
    EXPECT_EQ(active.pixel(text.Left, bar.Top), qRgb(255, 0, 0));
    EXPECT_EQ(active.pixel(text.Right - 1, bar.Top), ToQColor(clActiveCaption).rgb());
    int lime = 0;
    // Counts lime pixels in the text area; more than 10 means the document text was drawn in lime.
    for (int x = text.Left; x < text.Right; ++x)
        for (int y = bar.Top; y < bar.Bottom; ++y) lime += active.pixel(x, y) == qRgb(0, 255, 0);
    EXPECT_GT(lime, 10);  // the document's text in its active colour
    win::SendMessage(form->Handle(), win::WM_NCACTIVATE, 0, 0);
    QImage inactive = RenderControl(form.get());
    // Inactive, both ends show the inactive caption colour, so no gradient is drawn.
    EXPECT_EQ(inactive.pixel(text.Left, bar.Top), ToQColor(clInactiveCaption).rgb());
    EXPECT_EQ(inactive.pixel(text.Right - 1, bar.Top), ToQColor(clInactiveCaption).rgb());
}

TEST_F(WordcapTest, OneColourIsTheStartColourAcrossTheBar) {
    TPaintedCaption* caption = MakeCaption("", "");
    caption->SetColor(clRed);
    caption->SetEnabled(geAlways);
    // One colour gives a single band: the start colour red reaches both ends of the text area.
    caption->SetNumColors(1);
    const TRect bar = FormCaptionArea(form->Width(), form->Height(), form->BorderStyle(), false);
    const TCaptionButtons buttons = FormCaptionButtons(form->BorderStyle(), form->BorderIcons());
    const TRect text = FormCaptionTextArea(bar, buttons, FormCaptionButtonWidth(form->BorderStyle()));
    QImage image = RenderControl(form.get());
    EXPECT_EQ(image.pixel(text.Left, bar.Top), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(text.Right - 1, bar.Top), qRgb(255, 0, 0));
}

TEST_F(WordcapTest, OnDrawCaptionMayMoveTheText) {
    TPaintedCaption* caption = MakeCaption("", "");
    caption->CaptionText()->SetColorActive(clLime);
    caption->CaptionText()->SetColorInactive(clLime);
    const TRect bar = FormCaptionArea(form->Width(), form->Height(), form->BorderStyle(), false);
    int seenLeft = 0;
    // The handler must see the bar and a canvas whose font has the caption font's style; moving
    // r.Left 150 to the right must move all the text with it.
    caption->OnDrawCaption = [&](TObject* sender, TCanvas* canvas, TRect& r) {
        EXPECT_EQ(sender, caption);
        EXPECT_EQ(canvas->Font()->Style(), caption->CaptionFont()->Style());
        seenLeft = r.Left;
        r.Left += 150;
    };
    QImage image = RenderControl(form.get());
    // The leftmost lime pixel in the caption strip; it stays at the image width if none is found.
    int leftmost = image.width();
    for (int x = 0; x < image.width(); ++x)
        for (int y = bar.Top; y < bar.Bottom; ++y)
            if (image.pixel(x, y) == qRgb(0, 255, 0)) leftmost = std::min(leftmost, x);
    EXPECT_GE(leftmost, seenLeft + 150);
}

}  // namespace
