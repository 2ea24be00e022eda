// TExSpinEdit: a one-line edit for a number, stepped by Increment with the Up and Down
// keys, the wheel and the two-arrow TExSpinButton at its right end. Value is computed
// from the text as it stands; writing Value (and so each step) brings the number into
// MinValue..MaxValue (no range when they are equal). Typed and pasted text is held to
// the characters of a number only, not to the range: leaving the edit writes a number
// beyond the range back as its nearest bound.
//
// TExSpinButton: a windowless button split diagonally into an upper and a lower half,
// each with its arrow glyph; a held half repeats its click (first after 400 ms, then every
// 100 ms). The spin edit owns its button and the plain window that holds it.
#pragma once

#include <memory>

#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

enum TValueType { vtInteger, vtFloat };

class TExSpinButton : public TGraphicControl {
public:
    explicit TExSpinButton(TComponent* Owner);
    ~TExSpinButton() override;

    // The arrows; setting none (nullptr) restores the default one.
    TBitmap* UpGlyph() const { return m_upGlyph.get(); }
    void SetUpGlyph(const TBitmap* Value);
    TBitmap* DownGlyph() const { return m_downGlyph.get(); }
    void SetDownGlyph(const TBitmap* Value);

    TNotifyEvent OnTopClick;
    TNotifyEvent OnBottomClick;

    // The half under a point: bottom when it lies below the diagonal from the
    // bottom-left to the top-right corner.
    enum THalf { hNone, hTop, hBottom };
    THalf HalfAt(int X, int Y) const;
    THalf PressedHalf() const { return m_pressed; }

    static constexpr unsigned kInitRepeatPause = 400;
    static constexpr unsigned kRepeatPause = 100;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Dispatch(TMessage& Message) override;

private:
    void TimerExpired(TObject* Sender);
    void FireClick(THalf Half);
    void SetPressed(THalf Half);
    void GlyphChanged();
    void DrawCache(TBitmap* Cache, THalf Pressed);

    std::unique_ptr<TBitmap> m_upGlyph;
    std::unique_ptr<TBitmap> m_downGlyph;
    THalf m_pressed = hNone;
    THalf m_pressHalf = hNone;
    bool m_dragging = false;
    // Images of the whole button with nothing, the top and the bottom pressed.
    std::unique_ptr<TBitmap> m_caches[3];
    bool m_cachesStale = true;
    TRepeatTimer* m_repeatTimer = nullptr;  // owned; made at the first press
};

class TExSpinEdit : public TCustomEdit {
public:
    explicit TExSpinEdit(TComponent* Owner);
    ~TExSpinEdit() override;

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment Value);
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
    // The text's number as it stands, not brought into the range; a text that is no
    // number reads as MinValue (truncated for vtInteger).
    double Value();
    void SetValue(double Value);
    TExSpinButton* Button() const { return m_button; }

    // Value brought into MinValue..MaxValue; unchanged when the two are equal.
    double CheckValue(double Value) const;
    virtual bool IsValidChar(char Key);
    virtual void UpClick();
    virtual void DownClick();

    // The wheel steps once for each notch of this many units.
    static constexpr int kWheelDelta = 120;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void KeyDown(win::WORD& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void DoExit() override;
    void Change() override;
    bool CanEditText(const std::string& Text) override;
    void Dispatch(TMessage& Message) override;

private:
    void Step(double Delta);
    void ResizeButton();
    int MinHeight();

    TAlignment m_alignment = taLeftJustify;
    int m_decimal = 2;
    bool m_editorEnabled = true;
    double m_increment = 1.0;
    double m_maxValue = 0;
    double m_minValue = 0;
    TValueType m_valueType = vtInteger;
    bool m_changing = false;
    bool m_textSet = false;
    int m_wheelRest = 0;  // wheel units short of a whole notch
    TWinControl* m_container = nullptr;  // owned, a child window at the right end
    TExSpinButton* m_button = nullptr;   // owned, inside the container
};

void RegisterExSpinEditClasses();
