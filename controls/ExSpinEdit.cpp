#include "controls/ExSpinEdit.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/Messages.h"
#include "ui/Forms.h"
#include "ui/TypInfo.h"

namespace {

// The whole text as a number of the given type; false when it is not one.
bool TextToNumber(const std::string& text, TValueType type, double& value) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) return false;
    char* end = nullptr;
    errno = 0;
    if (type == vtInteger) {
        const long long number = std::strtoll(trimmed.c_str(), &end, 10);
        value = static_cast<double>(number);
    } else {
        value = std::strtod(trimmed.c_str(), &end);
    }
    return *end == '\0' && errno != ERANGE;
}

}  // namespace

TExSpinEdit::TExSpinEdit(TComponent* Owner) : TCustomEdit(Owner) { SetTabStop(true); }

void TExSpinEdit::CreateWnd() {
    TCustomEdit::CreateWnd();
    // The text starts as "0" once there is an editor to hold it; setting it earlier
    // would make the window before the control has its parent.
    if (!m_textSet) {
        m_textSet = true;
        if (Text().empty()) SetText("0");
    }
}

void TExSpinEdit::SetDecimal(int Value) {
    if (Value == m_decimal) return;
    const double value = this->Value();
    m_decimal = Value;
    SetValue(value);
}

void TExSpinEdit::SetValueType(TValueType Value) {
    if (Value == m_valueType) return;
    const double value = this->Value();
    m_valueType = Value;
    SetValue(value);
}

double TExSpinEdit::Value() {
    double value = 0;
    if (TextToNumber(Text(), m_valueType, value)) return value;
    return m_valueType == vtInteger ? std::trunc(m_minValue) : m_minValue;
}

void TExSpinEdit::SetValue(double Value) {
    const double value = CheckValue(Value);
    if (m_valueType == vtFloat)
        SetText(Format("%.*f", m_decimal, value));
    else
        SetText(Format("%.0f", std::nearbyint(value)));  // halves to the even neighbour
}

double TExSpinEdit::CheckValue(double Value) const {
    if (m_maxValue == m_minValue) return Value;
    if (Value < m_minValue) return m_minValue;
    if (Value > m_maxValue) return m_maxValue;
    return Value;
}

bool TExSpinEdit::IsValidChar(char Key) {
    const unsigned char c = static_cast<unsigned char>(Key);
    if (!m_editorEnabled && (c == 8 || c >= 32)) return false;
    if (c < 32) return true;
    return (Key >= '0' && Key <= '9') || Key == '+' || Key == '-' || (m_valueType == vtFloat && Key == '.');
}

void TExSpinEdit::Step(double Delta) {
    if (ReadOnly()) {
        win::MessageBeep(0);
        return;
    }
    const std::string before = Text();
    m_changing = true;
    try {
        SetValue(Value() + Delta);
    } catch (...) {
        m_changing = false;
        throw;
    }
    m_changing = false;
    if (UpperCase(Text()) != UpperCase(before)) {
        SetModified(true);
        Change();
    }
}

void TExSpinEdit::UpClick() { Step(m_increment); }
void TExSpinEdit::DownClick() { Step(-m_increment); }

void TExSpinEdit::Change() {
    if (!m_changing) TCustomEdit::Change();
}

void TExSpinEdit::KeyDown(win::WORD& Key, TShiftState Shift) {
    if (Key == VK_UP) UpClick();
    else if (Key == VK_DOWN) DownClick();
    TCustomEdit::KeyDown(Key, Shift);
}

void TExSpinEdit::KeyPress(char& Key) {
    if (!IsValidChar(Key)) {
        Key = 0;
        win::MessageBeep(0);
        return;
    }
    TCustomEdit::KeyPress(Key);
    if (Key == '\r' || Key == '\x1b') {
        // Enter and Esc act on the form's default and cancel buttons.
        if (TCustomForm* form = ParentForm()) form->Perform(CM_DIALOGKEY, static_cast<WPARAM>(Key), 0);
        if (Key == '\r') Key = 0;
    }
}

void TExSpinEdit::DoExit() {
    const double value = Value();
    if (CheckValue(value) != value) SetValue(value);
    TCustomEdit::DoExit();
}

void RegisterExSpinEditClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    TClassRegistrar<TExSpinEdit>("TExSpinEdit", "TCustomEdit")
        .Creatable()
        .Integer("Decimal", &TExSpinEdit::Decimal, &TExSpinEdit::SetDecimal)
        .Bool("EditorEnabled", &TExSpinEdit::EditorEnabled, &TExSpinEdit::SetEditorEnabled)
        .Float("Increment", &TExSpinEdit::Increment, &TExSpinEdit::SetIncrement)
        .Float("MaxValue", &TExSpinEdit::MaxValue, &TExSpinEdit::SetMaxValue)
        .Float("MinValue", &TExSpinEdit::MinValue, &TExSpinEdit::SetMinValue)
        .Enum("ValueType", "TValueType", {"vtInteger", "vtFloat"}, &TExSpinEdit::ValueType,
              &TExSpinEdit::SetValueType)
        .Float("Value", &TExSpinEdit::Value, &TExSpinEdit::SetValue);
}
