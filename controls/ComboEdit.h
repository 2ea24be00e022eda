// TCustomComboEdit: a one-line edit with a button inside its right end; the button (or
// ClickKey, Alt+Down by default) runs ButtonClick, which descendants make a dialog. With
// DirectInput off the text changes only through the button. TEditButton is that button,
// a speed button with a dividing line on its left. The edit owns the button and the
// plain window that holds it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controls/ExSpeedButton.h"
#include "ui/StdCtrls.h"

enum TGlyphKind { gkCustom, gkDefault, gkDropDown, gkEllipsis };

class TEditButton : public TExSpeedButton {
public:
    explicit TEditButton(TComponent* Owner);

protected:
    void Paint() override;
};

class TCustomComboEdit : public TCustomEdit {
public:
    static constexpr int kPlainButtonWidth = 21;

    explicit TCustomComboEdit(TComponent* Owner);
    ~TCustomComboEdit() override;

    TShortCut ClickKey() const { return m_clickKey; }
    void SetClickKey(TShortCut Value) { m_clickKey = Value; }
    bool DirectInput() const { return m_directInput; }
    void SetDirectInput(bool Value);
    // The edit's own read-only flag; its window is read-only also without DirectInput.
    bool ReadOnly() const { return m_comboReadOnly; }
    void SetReadOnly(bool Value);
    const std::string& ButtonHint() const { return m_button->Hint(); }
    void SetButtonHint(const std::string& Value) { m_button->SetHint(Value); }
    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int Value);
    TBitmap* Glyph() const { return m_button->Glyph(); }
    void SetGlyph(const TBitmap* Value);
    TGlyphKind GlyphKind() const { return m_glyphKind; }
    void SetGlyphKind(TGlyphKind Value);
    int NumGlyphs() const { return m_button->NumGlyphs(); }
    void SetNumGlyphs(int Value);
    TEditButton* Button() const { return m_button; }
    TAlignment Alignment() const { return m_alignment; }
    // Makes the window again with the text aligned so.
    void SetAlignment(TAlignment Value);
    // The width that the glyph kind gives a new edit; a stored form holds ButtonWidth
    // only when it differs.
    int NaturalButtonWidth();

    // The button's click: ButtonClick unless the edit is read-only.
    void EditButtonClick();

    TNotifyEvent OnButtonClick;

protected:
    // The glyph of gkDefault, and whether the caller must free it (it need not when the
    // glyph is shared). None in the base.
    virtual TBitmap* DefaultGlyph(bool& Owned);
    virtual int DefaultNumGlyphs() const { return 1; }
    virtual void ButtonClick();
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void KeyDown(win::WORD& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void CMEnter(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

private:
    void ApplyWindowReadOnly();
    void RecreateGlyph();
    void ResizeButton();
    int MinHeight();

    TWinControl* m_container = nullptr;  // owned, a child window at the right end
    TEditButton* m_button = nullptr;     // owned, inside the container
    TShortCut m_clickKey = scAlt | VK_DOWN;
    bool m_directInput = true;
    bool m_comboReadOnly = false;
    int m_buttonWidth = kPlainButtonWidth;
    TGlyphKind m_glyphKind = gkCustom;
    TAlignment m_alignment = taLeftJustify;
};

// The combo edit as stored forms place it: the button fires OnButtonClick.
class TComboEdit : public TCustomComboEdit {
public:
    using TCustomComboEdit::TCustomComboEdit;
};

void RegisterComboEditClasses();
