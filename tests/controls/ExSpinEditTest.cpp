// The spin edit: value and text, the characters allowed in typed and pasted text (the
// range holds only for Value written and for the control left), the keys, the wheel,
// and its painted button with the auto-repeat.
#include "controls/ExSpinEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>

#include "platform/Messages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Forms.h"

namespace {

class SpinEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        RegisterExSpinEditClasses();
        m_form = std::make_unique<TForm>(nullptr);
        m_form->SetBounds(0, 0, 200, 100);
        // One spin edit, 80x21 at (8,8) on a 200x100 form, made with the form as owner and parent.
        m_spin = new TExSpinEdit(m_form.get());
        m_spin->SetParent(m_form.get());
        m_spin->SetBounds(8, 8, 80, 21);
        m_form->Show();
    }

    // Types each character as a key with its text.
    void Type(const std::string& text) {
        // Each character becomes one key event: the key code is the character and the text is that
        // character alone. '\r' becomes Qt::Key_Return, so Enter reaches the control as the return
        // key.
        for (char c : text) PressKey(m_spin, c == '\r' ? int(Qt::Key_Return) : int(c), std::string(1, c).c_str());
    }

    void PressWithModifiers(int key, Qt::KeyboardModifiers modifiers, const char* text) {
        // Only a KeyPress is sent, straight to the edit's widget, with the given modifiers and
        // Latin-1 text.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString::fromLatin1(text));
        QApplication::sendEvent(m_spin->Widget(), &press);
    }

    // Mouse events on the window that holds the spin button, at a point of the button.
    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
        // The spin button's parent is the window it lives in. Events go to that window's widget at
        // a local point, which is mapped to global for the event. Presses and releases name the
        // left button and moves name none, while buttons tells which are held.
        QWidget* widget = static_cast<TWinControl*>(m_spin->Button()->Parent())->Widget();
        QPointF local(x, y);
        QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::MouseButton(type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton),
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    std::unique_ptr<TForm> m_form;
    TExSpinEdit* m_spin = nullptr;
};

struct ValueCase {
    double minValue, maxValue;
    TValueType type;
    double written;
    const char* text;
};

TEST_F(SpinEditTest, WritingValueClampsAndFormatsTheText) {
    // A value keeps at most 15 significant digits. 1234567890123.456 has 13 whole digits, so it
    // keeps two decimals, .46. 123456789012345.678 has 15, so it loses its decimals and the last
    // digit rounds up to 6. The 20-digit value keeps 15 digits and pads with zeros.
    const ValueCase cases[] = {
        {0, 0, vtInteger, 70000, "70000"},  // no range: nothing is clamped
        {1, 65535, vtInteger, 0, "1"},
        {1, 65535, vtInteger, 70000, "65535"},
        {0, 0, vtInteger, 2.5, "2"},  // halves to the even neighbour
        {0, 0, vtInteger, 3.5, "4"},
        {0, 0, vtFloat, 1, "1.00"},
        {-5, 5, vtFloat, -7.25, "-5.00"},
        // No more than 15 significant digits in all.
        {0, 0, vtFloat, 1234567890123.456, "1234567890123.46"},
        {0, 0, vtFloat, 123456789012345.678, "123456789012346"},
        {0, 0, vtFloat, 12345678901234567890.0, "12345678901234600000"},
    };
    for (const ValueCase& c : cases) {
        // Type and range are set before Value, so each case clamps against its own range on the
        // one control shared by all cases.
        m_spin->SetValueType(c.type);
        m_spin->SetMinValue(c.minValue);
        m_spin->SetMaxValue(c.maxValue);
        m_spin->SetValue(c.written);
        EXPECT_EQ(m_spin->Text(), c.text) << "writing " << c.written;
    }
}

TEST_F(SpinEditTest, ReadingValueFromTheText) {
    m_spin->SetMinValue(1.7);
    // Text that is not a number reads as MinValue.
    m_spin->SetText("no number");
    EXPECT_EQ(m_spin->Value(), 1);  // MinValue truncated for whole numbers
    m_spin->SetValueType(vtFloat);
    m_spin->SetText("no number");
    EXPECT_DOUBLE_EQ(m_spin->Value(), 1.7);
    // A number outside the range reads as it stands: the range holds when it is left.
    m_spin->SetValueType(vtInteger);
    m_spin->SetMinValue(1);
    m_spin->SetMaxValue(65535);
    m_spin->SetText("70000");
    EXPECT_EQ(m_spin->Value(), 70000);
}

struct TypingCase {
    double minValue, maxValue;
    TValueType type;
    const char* typed;
    const char* text;
    unsigned beeps;
};

// The characters are filtered, not the range: the range holds when the control is left.
TEST_F(SpinEditTest, TypingTakesTheValidCharactersOnly) {
    // Each refused character beeps once and is dropped, so "2a1" and "2 1" both give "21" with one
    // beep. Signs and repeated separators pass, as in "+-12" and "1.5.2", because only characters
    // are checked, not the form of the number.
    const TypingCase cases[] = {
        {1, 65535, vtInteger, "65535", "65535", 0},
        {1, 65535, vtInteger, "70000", "70000", 0},
        {1, 65535, vtInteger, "-1", "-1", 0},
        {1, 65535, vtInteger, "2a1", "21", 1},
        {1, 65535, vtInteger, "2 1", "21", 1},
        {0, 0, vtInteger, "+-12", "+-12", 0},
        {0, 0, vtFloat, "1.5.2", "1.5.2", 0},
        {-10, 10, vtInteger, "1.5", "15", 1},  // no separator in whole numbers
    };
    for (const TypingCase& c : cases) {
        m_spin->SetValueType(c.type);
        m_spin->SetMinValue(c.minValue);
        m_spin->SetMaxValue(c.maxValue);
        // The text is emptied first. Beeps are counted as a difference because MessageBeepCount
        // only grows.
        m_spin->SetText("");
        unsigned beeps = win::MessageBeepCount();
        Type(c.typed);
        EXPECT_EQ(m_spin->Text(), c.text) << "typing " << c.typed;
        EXPECT_EQ(win::MessageBeepCount() - beeps, c.beeps) << "typing " << c.typed;
    }
}

struct PasteCase {
    const char* before;
    const char* pasted;
    const char* text;
    bool beeps;
};

TEST_F(SpinEditTest, PastedTextIsHeldToTheSameCharacters) {
    m_spin->SetMinValue(1);
    m_spin->SetMaxValue(65535);
    // Pasted text goes in whole or not at all. One refused character leaves the text as it was,
    // with one beep. Accepted text goes in at the caret: "12", with the caret put at its end by
    // SetSelStart, plus a pasted "3" gives "123".
    const PasteCase cases[] = {
        {"", "2121", "2121", false},
        {"", "70000", "70000", false},
        {"", "21\xB7" "22", "", true},
        {"", "21 22", "", true},
        {"", "-21", "-21", false},
        {"12", "3", "123", false},
    };
    for (const PasteCase& c : cases) {
        m_spin->SetText(c.before);
        m_spin->SetSelStart(static_cast<int>(std::string(c.before).size()));
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        unsigned beeps = win::MessageBeepCount();
        // The paste is started from the keyboard with Ctrl+V, not by sending WM_PASTE.
        PressWithModifiers(Qt::Key_V, Qt::ControlModifier, "\x16");
        EXPECT_EQ(m_spin->Text(), c.text) << "pasting " << c.pasted;
        EXPECT_EQ(win::MessageBeepCount() - beeps, c.beeps ? 1u : 0u) << "pasting " << c.pasted;
    }
}

TEST_F(SpinEditTest, EditorDisabledTakesNoTypingNorPasteButSteps) {
    m_spin->SetEditorEnabled(false);
    m_spin->SetValue(5);
    unsigned beeps = win::MessageBeepCount();
    // With the editor off, a typed character beeps and changes nothing, and WM_PASTE leaves the
    // text alone too.
    Type("7");
    EXPECT_EQ(m_spin->Text(), "5");
    EXPECT_EQ(win::MessageBeepCount(), beeps + 1);
    QGuiApplication::clipboard()->setText("9");
    m_spin->Perform(win::WM_PASTE);
    EXPECT_EQ(m_spin->Text(), "5");
    // The arrow keys still step by the increment of 1: 5 up to 6, then down twice to 4.
    PressKey(m_spin, Qt::Key_Up, "");
    EXPECT_EQ(m_spin->Text(), "6");
    PressKey(m_spin, Qt::Key_Down, "");
    PressKey(m_spin, Qt::Key_Down, "");
    EXPECT_EQ(m_spin->Text(), "4");
}

TEST_F(SpinEditTest, StepsFireOnChangeOnlyWhenTheTextChanges) {
    m_spin->SetMinValue(0);
    m_spin->SetMaxValue(10);
    m_spin->SetIncrement(4);
    m_spin->SetValue(8);
    int changes = 0;
    m_spin->OnChange = [&](TObject*) { ++changes; };
    // 8 plus the increment 4 is 12, held to MaxValue 10. The text changes, so OnChange fires once
    // and Modified is set.
    m_spin->UpClick();
    EXPECT_EQ(m_spin->Text(), "10");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(m_spin->Modified());
    m_spin->UpClick();  // already at MaxValue
    EXPECT_EQ(changes, 1);
    m_spin->SetReadOnly(true);
    unsigned beeps = win::MessageBeepCount();
    // Read-only refuses the step with one beep, and the text stays 10.
    m_spin->DownClick();
    EXPECT_EQ(m_spin->Text(), "10");
    EXPECT_EQ(win::MessageBeepCount(), beeps + 1);
}

TEST_F(SpinEditTest, TheWheelStepsOncePerNotch) {
    m_spin->SetValue(10);
    QWidget* widget = m_spin->Widget();
    // Each call sends one vertical wheel event with the given angle delta to the edit's widget. A
    // notch is 120, so 240 steps twice, from 10 to 12.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    };
    wheel(240);
    EXPECT_EQ(m_spin->Text(), "12");
    wheel(-60);  // half a notch does nothing yet
    EXPECT_EQ(m_spin->Text(), "12");
    // The second -60 completes a notch with the -60 held back from before, so deltas add up across
    // events: 12 becomes 11.
    wheel(-60);
    EXPECT_EQ(m_spin->Text(), "11");
}

TEST_F(SpinEditTest, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
    auto* ok = new TButton(m_form.get());
    ok->SetParent(m_form.get());
    ok->SetDefault(true);
    auto* cancel = new TButton(m_form.get());
    cancel->SetParent(m_form.get());
    cancel->SetCancel(true);
    int okClicks = 0, cancelClicks = 0;
    ok->OnClick = [&](TObject*) { ++okClicks; };
    cancel->OnClick = [&](TObject*) { ++cancelClicks; };
    m_spin->SetValue(21);
    // Enter clicks the form's default button and leaves the text as it was.
    PressKey(m_spin, Qt::Key_Return, "\r");
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(m_spin->Text(), "21");
    // Esc clicks the cancel button.
    PressKey(m_spin, Qt::Key_Escape, "\x1b");
    EXPECT_EQ(cancelClicks, 1);
}

TEST_F(SpinEditTest, LeavingBringsANumberIntoTheRangeAndLeavesOtherText) {
    m_spin->SetMinValue(1);
    m_spin->SetMaxValue(65535);
    const struct {
        const char* before;
        const char* after;
    } cases[] = {{"70000", "65535"}, {"-3", "1"}, {"2121", "2121"}, {"", ""}, {"1-2", "1-2"}};
    // On CM_EXIT a number out of range is brought into it: 70000 becomes 65535 and -3 becomes 1.
    // An empty text, and text that is not a number such as "1-2", stay as typed.
    for (const auto& c : cases) {
        m_spin->SetText(c.before);
        m_spin->Perform(CM_EXIT);
        EXPECT_EQ(m_spin->Text(), c.after) << c.before;
    }
}

// The port field of the settings: a stored form gives range and value.
TEST_F(SpinEditTest, StoredFormSetsRangeAndValue) {
    TForm form(nullptr);
    form.ReadStoredForm(R"(F : TForm {
      Port : TExSpinEdit { Left = 8 Top = 8 Width = 80 Height = 21 MinValue = 1 MaxValue = 65535 Value = 21
        Alignment = taRightJustify }
    })");
    // The component is found by the name given in the stored text, and dynamic_cast checks that it
    // was built as a TExSpinEdit.
    auto* port = dynamic_cast<TExSpinEdit*>(form.FindComponent("Port"));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->Text(), "21");
    EXPECT_EQ(port->MaxValue(), 65535);
    EXPECT_EQ(port->Alignment(), taRightJustify);
}

TEST_F(SpinEditTest, TheButtonSitsAtTheRightEndAndFollowsEnabled) {
    TControl* container = m_spin->Button()->Parent();
    // The button's container ends one system edge width short of the spin edit's right side, and
    // the button fills the container's width.
    EXPECT_EQ(container->Left() + container->Width() + GetSystemMetrics(SM_CXEDGE), m_spin->Width());
    EXPECT_EQ(m_spin->Button()->Width(), container->Width());
    m_spin->SetHeight(5);
    EXPECT_GE(m_spin->Height(), 17);  // never below one line of the font
    m_spin->SetEnabled(false);
    // Disabling the spin edit disables its button too.
    EXPECT_FALSE(m_spin->Button()->Enabled());
}

TEST_F(SpinEditTest, ButtonHalvesAreSplitByTheDiagonal) {
    TExSpinButton* button = m_spin->Button();
    int w = button->Width(), h = button->Height();
    // HalfAt is checked at points one to four pixels in from each corner of the button.
    EXPECT_EQ(button->HalfAt(1, 1), TExSpinButton::hTop);
    EXPECT_EQ(button->HalfAt(w - 2, h - 2), TExSpinButton::hBottom);
    EXPECT_EQ(button->HalfAt(w - 3, 1), TExSpinButton::hTop);  // above the diagonal at the right
    EXPECT_EQ(button->HalfAt(4, h - 2), TExSpinButton::hBottom);
}

TEST_F(SpinEditTest, HoldingTheTopHalfStepsAtOnceThenRepeats) {
    m_spin->SetValue(0);
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    // The press at (2,2) lies in the top half.
    Mouse(QEvent::MouseButtonPress, 2, 2, Qt::LeftButton);
    EXPECT_EQ(m_spin->Text(), "1");  // the press itself steps
    EXPECT_EQ(m_spin->Button()->PressedHalf(), TExSpinButton::hTop);
    // Reaching 3 means two repeats have fired after the press's own step.
    ASSERT_TRUE(PumpUntil([&] { return m_spin->Text() == "3"; }));
    // The first repeat waits the long pause, the next the short one.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(TExSpinButton::kInitRepeatPause +
                                                             TExSpinButton::kRepeatPause));
    // Over the other half nothing is pressed and nothing repeats.
    int w = m_spin->Button()->Width(), h = m_spin->Button()->Height();
    // Moving over the bottom half while held releases the top half, and the repeat stops.
    Mouse(QEvent::MouseMove, w - 2, h - 2, Qt::LeftButton);
    EXPECT_EQ(m_spin->Button()->PressedHalf(), TExSpinButton::hNone);
    std::string held = m_spin->Text();
    PumpUntil([] { return false; }, 250);
    EXPECT_EQ(m_spin->Text(), held);
    // Moving back presses the top half again.
    Mouse(QEvent::MouseMove, 2, 2, Qt::LeftButton);
    EXPECT_EQ(m_spin->Button()->PressedHalf(), TExSpinButton::hTop);
    // The release clears the pressed half, and no repeat follows it.
    Mouse(QEvent::MouseButtonRelease, 2, 2, Qt::NoButton);
    EXPECT_EQ(m_spin->Button()->PressedHalf(), TExSpinButton::hNone);
    held = m_spin->Text();
    PumpUntil([] { return false; }, 250);
    EXPECT_EQ(m_spin->Text(), held);
}

TEST_F(SpinEditTest, BottomHalfStepsDownAndDisabledButtonDoesNothing) {
    m_spin->SetValue(5);
    int w = m_spin->Button()->Width(), h = m_spin->Button()->Height();
    // A point near the bottom-right corner lies in the bottom half, so 5 steps down to 4.
    Mouse(QEvent::MouseButtonPress, w - 2, h - 2, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, w - 2, h - 2, Qt::NoButton);
    EXPECT_EQ(m_spin->Text(), "4");
    m_spin->SetEnabled(false);
    // Disabled, the button takes no press.
    Mouse(QEvent::MouseButtonPress, w - 2, h - 2, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, w - 2, h - 2, Qt::NoButton);
    EXPECT_EQ(m_spin->Text(), "4");
}

// The pressed triangle swaps its light and dark edges; the arrows sit in their halves.
TEST_F(SpinEditTest, PaintsTheButtonWithThePressedHalfSunken) {
    TExSpinButton* button = m_spin->Button();
    const QRgb highlight = ToQColor(clBtnHighlight).rgb(), shadow = ToQColor(clBtnShadow).rgb();
    // Unpressed: window frame on the corner, highlight just inside it at (1,1), and shadow near
    // the bottom-right edge.
    QImage up = RenderControl(button);
    EXPECT_EQ(up.pixel(1, 1), highlight);
    EXPECT_EQ(up.pixel(0, 0), ToQColor(clWindowFrame).rgb());
    int w = button->Width(), h = button->Height();
    EXPECT_EQ(up.pixel(w - 2, h - 3), shadow);
    // An arrow pixel near each quarter point.
    EXPECT_EQ(up.pixel(w / 4 + 1, h / 4 + 1), ToQColor(clBlack).rgb());
    EXPECT_EQ(up.pixel(3 * w / 4 - 1, 3 * h / 4 - 1), ToQColor(clBlack).rgb());

    // The image is taken while the top half is held, before the release.
    Mouse(QEvent::MouseButtonPress, 2, 2, Qt::LeftButton);
    QImage pressed = RenderControl(button);
    Mouse(QEvent::MouseButtonRelease, 2, 2, Qt::NoButton);
    // The pressed top half shows shadow where the highlight was.
    EXPECT_EQ(pressed.pixel(1, 1), shadow);
    EXPECT_EQ(pressed.pixel(w - 2, h - 3), shadow);  // the lower half stays raised
    // Disabled, the arrows are embossed grey.
    m_spin->SetEnabled(false);
    EXPECT_EQ(RenderControl(button).pixel(3 * w / 4 - 1, 3 * h / 4 - 1), shadow);
}

}  // namespace
