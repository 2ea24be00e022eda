// A dialog's keys: Enter presses the focused push button, else the default one (a
// focused button is the default while it has the focus, and looks it); Tab stops once
// on a group of radio buttons, on its checked button.
#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>

#include "tests/ui/UiTestSupport.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace {

class DialogKeys : public ::testing::Test {
protected:
    void SetUp() override {
        m_form = std::make_unique<TForm>(nullptr);
        m_form->ReadStoredForm(R"(F : TForm {
          ClientWidth = 300 ClientHeight = 150
          Edit1 : TEdit { Left = 8 Top = 8 Width = 120 Height = 21 }
          Group : TGroupBox {
            Left = 8 Top = 36 Width = 200 Height = 70
            Radio1 : TRadioButton { Left = 8 Top = 16 Caption = "One" }
            Radio2 : TRadioButton { Left = 8 Top = 40 Caption = "Two" Checked = True }
          }
          OkBtn : TButton { Left = 136 Top = 117 Caption = "OK" Default = True }
          CancelBtn : TButton { Left = 217 Top = 117 Caption = "Cancel" Cancel = True }
        })");
        m_form->Show();
        for (const char* name : {"OkBtn", "CancelBtn"}) {
            auto* button = Control<TButton>(name);
            button->OnClick = [this, name](TObject*) { m_clicked += name; };
        }
    }

    template <class T>
    T* Control(const char* name) {
        return dynamic_cast<T*>(m_form->FindComponent(name));
    }

    // Enter on the control that has the focus; the names of the buttons it clicked.
    std::string EnterOn(const char* name) {
        auto* control = Control<TWinControl>(name);
        m_form->FocusControl(control);
        m_clicked.clear();
        PressKey(control, Qt::Key_Return, "\r");
        return m_clicked;
    }

    bool LooksDefault(const char* name) {
        return static_cast<QPushButton*>(Control<TButton>(name)->Widget())->isDefault();
    }

    std::unique_ptr<TForm> m_form;
    std::string m_clicked;
};

TEST_F(DialogKeys, EnterPressesTheFocusedButtonElseTheDefaultOne) {
    const struct {
        const char* focused;
        const char* clicked;
    } cases[] = {{"Edit1", "OkBtn"}, {"CancelBtn", "CancelBtn"}, {"OkBtn", "OkBtn"}, {"Radio2", "OkBtn"}};
    for (const auto& c : cases) {
        EXPECT_EQ(EnterOn(c.focused), c.clicked) << c.focused;
        // The button that Enter presses is the one that looks the default.
        EXPECT_EQ(LooksDefault("CancelBtn"), std::string(c.clicked) == "CancelBtn") << c.focused;
        EXPECT_EQ(LooksDefault("OkBtn"), std::string(c.clicked) == "OkBtn") << c.focused;
    }
}

TEST_F(DialogKeys, TabStopsOnceOnARadioGroupOnItsCheckedButton) {
    auto next = [this](TWinControl* from) { return m_form->FindNextControl(from, true, true, false); };
    auto* edit = Control<TWinControl>("Edit1");
    EXPECT_EQ(next(edit), Control<TWinControl>("Radio2"));
    EXPECT_EQ(next(Control<TWinControl>("Radio2")), Control<TWinControl>("OkBtn"));
    // Checking the other button moves the group's stop to it.
    Control<TRadioButton>("Radio1")->SetChecked(true);
    EXPECT_EQ(next(edit), Control<TWinControl>("Radio1"));
    EXPECT_EQ(next(Control<TWinControl>("Radio1")), Control<TWinControl>("OkBtn"));
}

}  // namespace
