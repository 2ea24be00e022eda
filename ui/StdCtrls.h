// The standard controls: label (windowless), edit, memo, button, check box, radio
// button, group box, combo box and list box. All but the label and the group box wrap
// a Qt widget, whose state (text, items, check) is the control's state.
#pragma once

#include "ui/Controls.h"
#include "ui/ExtCtrls.h"

class QLineEdit;
class QPlainTextEdit;
class QAbstractButton;
class QComboBox;
class QListWidget;

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    bool Transparent() const { return !(m_controlStyle & csOpaque); }
    void SetTransparent(bool value);
    TTextLayout Layout() const { return m_layout; }
    void SetLayout(TTextLayout value);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool value);
    TWinControl* FocusControl() const { return m_focusControl; }
    void SetFocusControl(TWinControl* control);

protected:
    void Paint() override;
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;
    // With AutoSize, takes the size of the text (after changes of text, font, wrapping).
    virtual void AdjustBounds();
    unsigned TextFormat() const;

private:
    TAlignment m_alignment = taLeftJustify;
    bool m_autoSize = true, m_wordWrap = false, m_showAccelChar = true;
    TTextLayout m_layout = tlTop;
    TWinControl* m_focusControl = nullptr;
};

// A control whose Qt widget does its own painting and input.
class TWidgetControl : public TWinControl {
public:
    using TWinControl::TWinControl;

protected:
    bool CustomPainted() const override { return false; }
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// Edit styles of CreateParams: how a one-line edit aligns its text.
constexpr win::DWORD ES_LEFT = 0x0u, ES_CENTER = 0x1u, ES_RIGHT = 0x2u;

class TCustomEdit : public TWidgetControl {
public:
    explicit TCustomEdit(TComponent* owner);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int value);
    char PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(char value);
    virtual int SelStart();
    virtual void SetSelStart(int value);
    virtual int SelLength();
    virtual void SetSelLength(int value);
    virtual std::string SelText();
    virtual void SetSelText(const std::string& text);
    virtual void SelectAll();
    void Clear() { SetText(""); }
    bool Modified() const { return m_modified; }
    void SetModified(bool value) { m_modified = value; }
    // bsSingleBorder: the edit draws its own sunken frame; bsNoBorder: just the text.
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // Entering the edit other than by a left click selects the whole text.
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool value) { m_autoSelect = value; }

    TNotifyEvent OnChange;

protected:
    virtual void Change();
    // Asked before a change that the user makes to a one-line edit's text takes effect
    // (typing, pasting, cutting, dropping, undoing); a refused change leaves the text as
    // it was. Text set from code is not asked.
    virtual bool CanEditText(const std::string& text);
    // WM_CUT, WM_COPY and WM_PASTE, which the editing keys (Ctrl+X, Ctrl+C, Ctrl+V and
    // their Shift and Ctrl+Insert forms) become, as the platform's edit makes them.
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    void CMEnter(TMessage& message) override;
    // Applies the edit styles (ES_LEFT, ES_CENTER, ES_RIGHT) of CreateParams.
    void CreateWnd() override;
    QWidget* CreateWidget(const TCreateParams& params) override;
    std::string GetText() const override;
    void RealSetText(const std::string& text) override;
    QLineEdit* LineEdit();
    virtual void ApplyReadOnly();
    void ApplyBorderStyle();
    // A read-only edit that still shows its caret when focused, as the platform's edit
    // does (the toolkit's line edit hides it): the line edit stays writable and every
    // change that the user makes is refused while ReadOnly is on.
    void SetCaretWhenReadOnly(bool value);

    bool m_readOnly = false;
    bool m_caretWhenReadOnly = false;
    bool m_modified = false;

private:
    friend class TEditTextValidator;
    int m_maxLength = 0;
    char m_passwordChar = 0;
    TBorderStyle m_borderStyle = bsSingleBorder;
    bool m_autoSelect = true;
    bool m_settingText = false;  // text set from code: not the user's change
    std::string m_shownText;     // the line edit's text as last reported
};

class TEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// The lines of a text editor widget, one block a line.
class TEditorStrings;

class TCustomMemo : public TCustomEdit {
public:
    explicit TCustomMemo(TComponent* owner);
    ~TCustomMemo() override;
    TStrings* Lines() const;
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    int SelStart() override;
    void SetSelStart(int value) override;
    int SelLength() override;
    void SetSelLength(int value) override;
    std::string SelText() override;
    void SetSelText(const std::string& text) override;
    void SelectAll() override;
    // The text area, as the platform's edit has it: inside the frame and the scroll bars
    // shown. A hidden editor keeps the area it had when it last showed.
    TRect ClientRect() const override;

protected:
    QWidget* CreateWidget(const TCreateParams& params) override;
    std::string GetText() const override;
    void RealSetText(const std::string& text) override;
    void ApplyReadOnly() override;
    void Dispatch(TMessage& message) override;
    virtual void ApplyScrollBars();
    // The editor of a memo (QPlainTextEdit) or a rich edit (QTextEdit).
    class QAbstractScrollArea* Editor();
    class QTextDocument* Document();
    class QTextCursor TextCursor();
    void SetTextCursor(const class QTextCursor& cursor);

private:
    std::unique_ptr<TEditorStrings> m_lines;
    TScrollStyle m_scrollBars = ssNone;
    bool m_wordWrap = true;
};

class TMemo : public TCustomMemo {
public:
    using TCustomMemo::TCustomMemo;
};

class TButtonControl : public TWidgetControl {
public:
    explicit TButtonControl(TComponent* owner);

protected:
    QAbstractButton* Button();
    std::string GetText() const override;
    void RealSetText(const std::string& text) override;
};

class TButton : public TButtonControl {
public:
    explicit TButton(TComponent* owner);
    bool Default() const { return m_default; }
    void SetDefault(bool value);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool value) { m_cancel = value; }
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int value) { m_modalResult = value; }
    void Click() override;

protected:
    QWidget* CreateWidget(const TCreateParams& params) override;
    void Dispatch(TMessage& message) override;

private:
    // Whether Enter presses this button now, shown as the default button's look.
    void SetActive(bool value);

    bool m_default = false, m_cancel = false, m_active = false;
    int m_modalResult = 0;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TComponent* owner);
    bool Checked() { return State() == cbChecked; }
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    TCheckBoxState State();
    void SetState(TCheckBoxState state);
    bool AllowGrayed() const { return m_allowGrayed; }
    void SetAllowGrayed(bool value);

protected:
    QWidget* CreateWidget(const TCreateParams& params) override;

private:
    bool m_allowGrayed = false;
};

class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent* owner);
    bool Checked();
    void SetChecked(bool value);

protected:
    QWidget* CreateWidget(const TCreateParams& params) override;
};

class TCustomGroupBox : public TCustomControl {
public:
    explicit TCustomGroupBox(TComponent* owner);

protected:
    void Paint() override;
    void AlignControls(TControl* control, TRect& rect) override;
};

class TGroupBox : public TCustomGroupBox {
public:
    using TCustomGroupBox::TCustomGroupBox;
};

class TItemStrings;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TCustomComboBox : public TWidgetControl {
public:
    explicit TCustomComboBox(TComponent* owner);
    ~TCustomComboBox() override;
    TStrings* Items() const;
    int ItemIndex();
    void SetItemIndex(int index);
    TComboBoxStyle Style() const { return m_style; }
    void SetStyle(TComboBoxStyle style);

    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(const TCreateParams& params) override;
    std::string GetText() const override;
    void RealSetText(const std::string& text) override;
    QComboBox* Combo();

private:
    std::unique_ptr<TItemStrings> m_items;
    TComboBoxStyle m_style = csDropDown;
};

class TComboBox : public TCustomComboBox {
public:
    using TCustomComboBox::TCustomComboBox;
};

class TCustomListBox : public TWidgetControl {
public:
    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;
    TStrings* Items() const;
    int ItemIndex();
    void SetItemIndex(int index);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool value);
    bool Selected(int index);
    void SetSelected(int index, bool value);
    int SelCount();

protected:
    QWidget* CreateWidget(const TCreateParams& params) override;
    QListWidget* List();

private:
    std::unique_ptr<TItemStrings> m_items;
    bool m_multiSelect = false;
};

class TListBox : public TCustomListBox {
public:
    using TCustomListBox::TCustomListBox;
};

void RegisterStdCtrlsClasses();
