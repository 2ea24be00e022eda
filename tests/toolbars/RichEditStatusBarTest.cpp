// The scrolling rich edit: its page of lines, the caret and top line clamped to the
// lines there are, the first visible line on a line boundary, and scroll events from the
// scroll bars only. The status bar that takes child controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>
#include <functional>

#include "tests/toolbars/ToolbarsTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "toolbars/TRECode.h"
#include "toolbars/frstatus.h"
#include "ui/StoredForms.h"

namespace {

class RichEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterToolbarsTestClasses();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 300, 200);
        edit = new TSRichEdit(form.get());
        edit->SetParent(form.get());
        edit->SetAlign(alClient);
        edit->OnVScroll = [this](TObject*) {
            ++vScrolls;
            firstLineSeenByHandler = FirstVisible();
        };
        edit->OnHScroll = [this](TObject*) { ++hScrolls; };
        form->Show();
    }
    void Fill(int Count) {
        for (int i = 0; i < Count; ++i) edit->Lines()->Add("line " + std::to_string(i));
    }
    int FirstVisible() { return static_cast<int>(edit->Perform(EM_GETFIRSTVISIBLELINE)); }
    QScrollBar* VerticalBar() { return static_cast<QTextEdit*>(edit->Widget())->verticalScrollBar(); }
    int LineStart(int Line) { return static_cast<int>(edit->Perform(EM_LINEINDEX, static_cast<WPARAM>(Line))); }

    std::unique_ptr<TForm> form;
    TSRichEdit* edit = nullptr;
    int vScrolls = 0;
    int hScrolls = 0;
    int firstLineSeenByHandler = -1;
};

TEST_F(RichEditTest, AHiddenControlHasNoPageAndNoVisibleLines) {
    Fill(5);
    EXPECT_GT(edit->LinesPerPage(), 0);
    edit->SetVisible(false);
    EXPECT_EQ(edit->LinesPerPage(), -1);
    EXPECT_EQ(edit->VisibleLineCount(), 0);
}

TEST_F(RichEditTest, VisibleLinesAreThePageOrWhatIsLeft) {
    Fill(3);
    EXPECT_EQ(edit->VisibleLineCount(), 3);
    Fill(200);
    EXPECT_EQ(edit->VisibleLineCount(), edit->LinesPerPage());
}

TEST_F(RichEditTest, TheCaretLineIsClampedToTheLinesThereAre) {
    Fill(5);
    const struct {
        int asked;
        int line;
    } cases[] = {{-3, 0}, {0, 0}, {2, 2}, {4, 4}, {99, 4}};
    for (const auto& c : cases) {
        edit->SetSelStart(1);
        edit->SetSelLength(3);
        edit->SetCaretLine(c.asked);
        EXPECT_EQ(edit->SelStart(), LineStart(c.line)) << c.asked;
        EXPECT_EQ(edit->SelLength(), 0) << c.asked;
    }
}

TEST_F(RichEditTest, AnEmptyControlTakesCaretAndTopLineWithoutHarm) {
    edit->SetCaretLine(5);
    edit->SetTopLine(5);
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(FirstVisible(), 0);
}

// SetTopLine scrolls to the top of the line, which is exactly where the line before it
// ends: the line asked for is the first one reported.
TEST_F(RichEditTest, TheTopLineIsTheFirstVisibleLineExactly) {
    Fill(300);
    for (int line : {40, 41, 10, 0, 150}) {
        edit->SetTopLine(line);
        EXPECT_EQ(FirstVisible(), line);
    }
    edit->SetTopLine(-7);
    EXPECT_EQ(FirstVisible(), 0);
}

TEST_F(RichEditTest, ScrollEventsComeFromTheScrollBarsNotFromCode) {
    Fill(300);
    edit->SetTopLine(100);
    edit->SetCaretLine(250);
    edit->SetTopLine(20);
    EXPECT_EQ(vScrolls, 0);

    // A click on the page area below the thumb, which sits near the top.
    QScrollBar* bar = VerticalBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() * 3 / 4));
    EXPECT_EQ(vScrolls, 1);
    // The handler ran after the text had moved.
    EXPECT_GT(firstLineSeenByHandler, 20);
    EXPECT_EQ(firstLineSeenByHandler, FirstVisible());
    EXPECT_EQ(hScrolls, 0);
}

// Only the scroll bar's own use tells of scrolling: the page keys and the wheel move the
// text without it, even the wheel turned over the scroll bar.
TEST_F(RichEditTest, KeysAndTheWheelScrollWithoutScrollEvents) {
    Fill(300);
    auto* text = static_cast<QTextEdit*>(edit->Widget());
    auto wheel = [](QWidget* target) {
        const QPointF at(target->width() / 2, target->height() / 2);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"PageDown", [&] { QTest::keyClick(text, Qt::Key_PageDown); }},
        {"wheel over the text", [&] { wheel(text->viewport()); }},
        {"wheel over the scroll bar", [&] { wheel(VerticalBar()); }},
    };
    for (const auto& c : cases) {
        edit->SetTopLine(0);
        edit->SetCaretLine(0);
        c.act();
        EXPECT_GT(FirstVisible(), 0) << c.what << " scrolls the text";
        EXPECT_EQ(vScrolls, 0) << c.what;
    }
    EXPECT_EQ(hScrolls, 0);
}

TEST(FriendlyStatusBar, TakesChildControlsWhereAPlainStatusBarDoesNot) {
    RegisterToolbarsTestClasses();
    RegisterFrStatusClasses();
    TForm form(nullptr);
    ReadComponentText(&form, R"(Form : TForm {
  Bar : TFriendlyStatusBar {
    SimplePanel = False
    Gauge : TPanel { Left = 4 Top = 2 Width = 60 Height = 12 }
  }
})");
    auto* bar = dynamic_cast<TFriendlyStatusBar*>(form.FindComponent("Bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->ControlStyle() & csAcceptsControls);
    EXPECT_FALSE(TStatusBar(nullptr).ControlStyle() & csAcceptsControls);
    EXPECT_EQ(bar->Panels()->Count(), 0);
    EXPECT_FALSE(bar->SimplePanel());
    auto* gauge = dynamic_cast<TControl*>(form.FindComponent("Gauge"));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->Parent(), bar);
}

}  // namespace
