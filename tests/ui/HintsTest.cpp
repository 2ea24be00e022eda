// Hints of the control under the mouse: the short hint shows after the application's
// pause, for a windowless control as for a windowed one; the next one follows after the
// short pause; nothing waits where no hint is to show; a press, or the control's end,
// drops it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QToolTip>

#include "tests/ui/UiTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace {

struct HintFixture {
    HintFixture() {
        EnsureApplication();
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 300, 200);
        Panel = new TPanel(Form);
        Panel->SetParent(Form);
        Panel->SetBounds(0, 0, 300, 200);
        Panel->SetHint("Panel");
        Panel->SetShowHint(true);
        First = AddLabel(10, "First|A longer text for the status bar");
        Second = AddLabel(100, "Second");
        Form->Show();
        QApplication::processEvents();
        Application->SetHintPause(120);
        Application->SetHintShortPause(30);
    }
    ~HintFixture() {
        Application->SetHintPause(500);
        Application->SetHintShortPause(50);
        Application->SetShowHint(true);
        delete Form;
        QToolTip::hideText();
    }
    TLabel* AddLabel(int left, const char* hint) {
        auto* label = new TLabel(Form);
        label->SetParent(Panel);
        label->SetBounds(left, 10, 60, 20);
        label->SetHint(hint);
        label->SetShowHint(true);
        return label;
    }
    // The mouse moves over the panel's window to a point, as the toolkit reports it.
    void MoveTo(int x, int y) { win::SendMessage(Panel->Handle(), win::WM_MOUSEMOVE, 0, PointToLParam(TPoint{x, y})); }
    TForm* Form;
    TPanel* Panel;
    TLabel* First;
    TLabel* Second;
};

}  // namespace

TEST(Hints, AWindowlessControlShowsItsShortHintAfterThePauseAndTheNextAfterTheShortOne) {
    HintFixture f;
    f.MoveTo(20, 15);
    THintTracker* hints = Application->Hints();
    EXPECT_EQ(hints->HintControl(), f.First);
    ASSERT_TRUE(hints->Pending());
    EXPECT_EQ(hints->PendingPause(), 120);
    EXPECT_FALSE(hints->Shown());
    ASSERT_TRUE(PumpUntil([&] { return hints->Shown(); }));
    EXPECT_EQ(QToolTip::text(), QString("First"));
    // Straight on to the next: it follows after the short pause.
    f.MoveTo(110, 15);
    EXPECT_EQ(hints->HintControl(), f.Second);
    EXPECT_EQ(hints->PendingPause(), 30);
    ASSERT_TRUE(PumpUntil([&] { return hints->Shown() && QToolTip::text() == "Second"; }));
    // A press hides it, and it does not come back while the mouse stays.
    win::SendMessage(f.Panel->Handle(), win::WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(TPoint{110, 15}));
    win::SendMessage(f.Panel->Handle(), win::WM_LBUTTONUP, 0, PointToLParam(TPoint{110, 15}));
    EXPECT_FALSE(hints->Pending());
    EXPECT_FALSE(PumpUntil([&] { return hints->Shown(); }, 300));
}

TEST(Hints, NothingWaitsWhereNoHintIsToShow) {
    struct Case {
        const char* name;
        std::function<void(HintFixture&)> setUp;
    };
    const Case cases[] = {
        {"the application shows no hints", [](HintFixture&) { Application->SetShowHint(false); }},
        {"the control shows none", [](HintFixture& f) { f.First->SetShowHint(false); }},
        {"it has only a long hint", [](HintFixture& f) { f.First->SetHint("|Only for the status bar"); }},
        {"it takes its parent's choice, which is no", [](HintFixture& f) {
             f.Panel->SetShowHint(false);
             f.First->SetParentShowHint(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HintFixture f;
        c.setUp(f);
        f.MoveTo(20, 15);
        EXPECT_EQ(Application->Hints()->HintControl(), f.First);
        EXPECT_FALSE(Application->Hints()->Pending());
    }
}

TEST(Hints, LeavingAControlForItsParentShowsTheParentsHint) {
    HintFixture f;
    f.MoveTo(20, 15);
    f.MoveTo(200, 150);
    THintTracker* hints = Application->Hints();
    EXPECT_EQ(hints->HintControl(), f.Panel);
    ASSERT_TRUE(PumpUntil([&] { return hints->Shown(); }));
    EXPECT_EQ(QToolTip::text(), QString("Panel"));
}

TEST(Hints, AControlFreedWhileItsHintWaitsIsForgotten) {
    HintFixture f;
    f.MoveTo(20, 15);
    ASSERT_TRUE(Application->Hints()->Pending());
    delete f.First;
    EXPECT_EQ(Application->Hints()->HintControl(), nullptr);
    EXPECT_FALSE(Application->Hints()->Pending());
    EXPECT_FALSE(PumpUntil([] { return Application->Hints()->Shown(); }, 300));
}
