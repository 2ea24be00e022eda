// TExSpinEdit: a one-line edit for a number, stepped by Increment with the Up and Down
// keys, held between MinValue and MaxValue (no range when they are equal). Value is
// computed from the text; a text that is no number reads as MinValue.
#pragma once

#include "ui/StdCtrls.h"

enum TValueType { vtInteger, vtFloat };

class TExSpinEdit : public TCustomEdit {
public:
    explicit TExSpinEdit(TComponent* Owner);

    int Decimal() const { return m_decimal; }
    void SetDecimal(int Value);
    bool EditorEnabled() const { return m_editorEnabled; }
    void SetEditorEnabled(bool Value) { m_editorEnabled = Value; }
    double Increment() const { return m_increment; }
    void SetIncrement(double Value) { m_increment = Value; }
    double MaxValue() const { return m_maxValue; }
    void SetMaxValue(double Value) { m_maxValue = Value; }
    double MinValue() const { return m_minValue; }
    void SetMinValue(double Value) { m_minValue = Value; }
    TValueType ValueType() const { return m_valueType; }
    void SetValueType(TValueType Value);
    double Value();
    void SetValue(double Value);

    virtual bool IsValidChar(char Key);
    virtual void UpClick();
    virtual void DownClick();

protected:
    void CreateWnd() override;
    void KeyDown(win::WORD& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void DoExit() override;
    void Change() override;

private:
    double CheckValue(double Value) const;
    void Step(double Delta);

    int m_decimal = 2;
    bool m_editorEnabled = true;
    double m_increment = 1.0;
    double m_maxValue = 0;
    double m_minValue = 0;
    TValueType m_valueType = vtInteger;
    bool m_changing = false;
    bool m_textSet = false;
};

void RegisterExSpinEditClasses();
