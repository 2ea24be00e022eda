/*
 * Builds the combo edit: an edit whose window holds a plain child window at its right end with a
 * TEditButton filling it. The constructor creates both, and each later change of glyph kind,
 * width, font, size or enabled state puts the button back in place and redraws its glyph through
 * RecreateGlyph and ResizeButton. The button and the ClickKey shortcut both go through
 * EditButtonClick, which honours ReadOnly before calling the virtual ButtonClick. DirectInput and
 * ReadOnly together decide whether the window itself takes typing, cutting and pasting.
 */
#include "controls/ComboEdit.h"

#include <algorithm>

#include "controls/ButtonEdit.h"
#include "ui/Forms.h"
#include "ui/TypInfo.h"

namespace {

// The combo box's arrow: a small black triangle pointing down on a grey ground.
std::unique_ptr<TBitmap> MakeDropDownGlyph() {
    // Rows 1 to 4 get 7, 5, 3 and 1 black pixels, each row starting one pixel further in, so the
    // point sits at column 3.
    auto glyph = std::make_unique<TBitmap>();
    glyph->SetSize(7, 6);
    TCanvas* canvas = glyph->Canvas();
    canvas->Brush()->SetColor(clSilver);
    canvas->FillRect(Rect(0, 0, 7, 6));
    for (int row = 0; row < 4; ++row)
        for (int x = row; x < 7 - row; ++x) canvas->SetPixels(x, 1 + row, clBlack);
    return glyph;
}

// Three black 2-by-2 dots centred in a monochrome strip 4 high.
std::unique_ptr<TBitmap> MakeEllipsisGlyph(int buttonWidth) {
    // The strip is 6 pixels narrower than the button. For a 21-wide button it is 15 wide, the gap
    // is min(max(9/2, 1), 3) = 3, and the dots start at (15 - 12) / 2 = 1, so they fall at x = 1,
    // 6 and 11.
    const int width = std::max(1, buttonWidth - 6);
    const int gap = std::min(std::max((width - 6) / 2, 1), 3);
    auto glyph = std::make_unique<TBitmap>();
    glyph->SetSize(width, 4);
    glyph->SetMonochrome(true);
    TCanvas* canvas = glyph->Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, width, 4));
    canvas->Brush()->SetColor(clBlack);
    int x = (width - (3 * 2 + 2 * gap)) / 2;
    for (int dot = 0; dot < 3; ++dot, x += 2 + gap) canvas->FillRect(Rect(x, 1, x + 2, 3));
    return glyph;
}

}  // namespace

// --- TEditButton -------------------------------------------------------------------

TEditButton::TEditButton(TComponent* Owner) : TExSpeedButton(Owner) {}

void TEditButton::Paint() {
    TExSpeedButton::Paint();
    // A pressed button is drawn without the dividing line, so it looks sunk into the frame.
    if (State() == ebsDown || State() == ebsExclusive) return;
    // The line that parts the button from the text.
    TCanvas* canvas = Canvas();
    canvas->Pen()->SetColor(clBtnFace);
    canvas->MoveTo(0, 0);
    canvas->LineTo(0, Height());
    canvas->Pen()->SetColor(clBtnHighlight);
    canvas->MoveTo(1, 1);
    canvas->LineTo(1, Height() - 1);
}

// --- TCustomComboEdit --------------------------------------------------------------

TCustomComboEdit::TCustomComboEdit(TComponent* Owner) : TCustomEdit(Owner) {
    // Only a starting size: the container's 17 is corrected by PlaceEditButton once the window
    // exists.
    SetHeight(21);
    // A caret on focus also while the text cannot be typed in (no DirectInput).
    SetCaretWhenReadOnly(true);
    m_container = new TWinControl(this);
    m_container->SetBounds(0, 0, m_buttonWidth, 17);
    m_container->SetParent(this);
    m_button = new TEditButton(this);
    m_button->SetAlign(alClient);
    m_button->SetParent(m_container);
    // The click goes through EditButtonClick, so a read-only edit ignores the button.
    m_button->OnClick = [this](TObject*) { EditButtonClick(); };
}

TCustomComboEdit::~TCustomComboEdit() = default;

TBitmap* TCustomComboEdit::DefaultGlyph(bool& Owned) {
    Owned = false;
    return nullptr;
}

void TCustomComboEdit::RecreateGlyph() {
    switch (m_glyphKind) {
    // When DefaultGlyph hands over ownership, release frees the bitmap as this case ends, after
    // the button has been given it; a shared glyph is left alone.
    case gkDefault: {
        bool owned = false;
        TBitmap* glyph = DefaultGlyph(owned);
        std::unique_ptr<TBitmap> release(owned ? glyph : nullptr);
        m_button->SetGlyph(glyph);
        m_button->SetNumGlyphs(DefaultNumGlyphs());
        break;
    }
    case gkDropDown:
        m_button->SetGlyph(MakeDropDownGlyph().get());
        m_button->SetNumGlyphs(1);
        break;
    case gkEllipsis:
        m_button->SetGlyph(MakeEllipsisGlyph(m_buttonWidth).get());
        m_button->SetNumGlyphs(1);
        break;
    // A custom glyph is whatever SetGlyph last gave the button, so nothing is rebuilt.
    case gkCustom: break;
    }
}

void TCustomComboEdit::SetGlyph(const TBitmap* Value) {
    m_button->SetGlyph(Value);
    m_glyphKind = gkCustom;
}

void TCustomComboEdit::SetGlyphKind(TGlyphKind Value) {
    if (Value == m_glyphKind) return;
    m_glyphKind = Value;
    // Switching to gkCustom at design time clears the button, so the designer starts from an empty
    // glyph.
    if (Value == gkCustom && IsDesigning()) m_button->SetGlyph(nullptr);
    RecreateGlyph();
    // The default kind widens the button to one image plus 6 and never narrows it. A 32-wide strip
    // of 2 gives 16 + 6 = 22 against 21, so 22. The drop-down kind takes the scroll bar's width.
    // The other kinds keep the current width.
    if (Value == gkDefault && !Glyph()->Empty())
        SetButtonWidth(std::max(Glyph()->Width() / NumGlyphs() + 6, m_buttonWidth));
    else if (Value == gkDropDown)
        SetButtonWidth(GetSystemMetrics(SM_CXVSCROLL));
}

int TCustomComboEdit::NaturalButtonWidth() {
    // This follows SetGlyphKind, but it compares against kPlainButtonWidth rather than the current
    // width, so the form stores ButtonWidth only when it was set by hand.
    if (m_glyphKind == gkDefault && !Glyph()->Empty())
        return std::max(Glyph()->Width() / NumGlyphs() + 6, static_cast<int>(kPlainButtonWidth));
    if (m_glyphKind == gkDropDown) return GetSystemMetrics(SM_CXVSCROLL);
    return kPlainButtonWidth;
}

void TCustomComboEdit::SetNumGlyphs(int Value) {
    // Only gkCustom takes the value given; the other kinds impose their own count.
    if (m_glyphKind == gkDropDown || m_glyphKind == gkEllipsis) m_button->SetNumGlyphs(1);
    else if (m_glyphKind == gkDefault) m_button->SetNumGlyphs(DefaultNumGlyphs());
    else m_button->SetNumGlyphs(Value);
}

void TCustomComboEdit::SetButtonWidth(int Value) {
    // Once the window exists, a width that would fill the whole client area is refused.
    if (Value == m_buttonWidth || (HandleAllocated() && Value >= ClientWidth())) return;
    m_buttonWidth = Value;
    ResizeButton();
    // The ellipsis strip is derived from the button width, so it must be rebuilt.
    if (m_glyphKind == gkEllipsis) RecreateGlyph();
}

void TCustomComboEdit::SetDirectInput(bool Value) {
    m_directInput = Value;
    ApplyWindowReadOnly();
}

void TCustomComboEdit::SetReadOnly(bool Value) {
    if (Value == m_comboReadOnly) return;
    m_comboReadOnly = Value;
    ApplyWindowReadOnly();
}

void TCustomComboEdit::ApplyWindowReadOnly() {
    // The window refuses typing when either flag asks for it. The button still works when only
    // DirectInput is off, because EditButtonClick checks only m_comboReadOnly.
    TCustomEdit::SetReadOnly(m_comboReadOnly || !m_directInput);
}

void TCustomComboEdit::EditButtonClick() {
    if (!m_comboReadOnly) ButtonClick();
}

void TCustomComboEdit::ButtonClick() {
    if (OnButtonClick) OnButtonClick(this);
}

void TCustomComboEdit::SetAlignment(TAlignment Value) {
    if (Value == m_alignment) return;
    m_alignment = Value;
    // The alignment is a window style read only in CreateParams, so the window must be made anew.
    RecreateWnd();
}

void TCustomComboEdit::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    static const win::DWORD kAlignStyles[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    // The table is indexed by taLeftJustify, taRightJustify and taCenter in that order.
    Params.Style |= kAlignStyles[m_alignment];
}

void TCustomComboEdit::CreateWnd() {
    TCustomEdit::CreateWnd();
    // ResizeButton needs the handle, so the button is placed only now.
    ResizeButton();
}

int TCustomComboEdit::MinHeight() {
    // Fonts taller than the system font count as 16. With a 13-high font and a one-pixel border,
    // the least height is 13 + 4 + 1 = 18.
    return std::min(FontCharHeight(Font()), kSystemFontHeight) + 4 * GetSystemMetrics(SM_CYBORDER) + 1;
}

void TCustomComboEdit::ResizeButton() {
    if (!HandleAllocated()) return;
    // While the form is loading the stored height is left alone.
    if (Height() < MinHeight() && !IsLoading()) {
        SetHeight(MinHeight());  // comes back here through WM_SIZE
        return;
    }
    PlaceEditButton(this, m_container, m_buttonWidth);
}

void TCustomComboEdit::KeyDown(win::WORD& Key, TShiftState Shift) {
    TCustomEdit::KeyDown(Key, Shift);
    // The key and the shift state are folded into one shortcut: Alt+Down gives scAlt | VK_DOWN,
    // the default ClickKey.
    TShortCut pressed = Key;
    if (Shift & ssShift) pressed |= scShift;
    if (Shift & ssCtrl) pressed |= scCtrl;
    if (Shift & ssAlt) pressed |= scAlt;
    // A zero-width button disables the shortcut. Setting Key to 0 keeps the edit from acting on
    // the key as well.
    if (Key != 0 && pressed == m_clickKey && m_buttonWidth > 0) {
        Key = 0;
        EditButtonClick();
    }
}

void TCustomComboEdit::KeyPress(char& Key) {
    // The form's default or cancel button acts first; then the edit's own handling sees
    // the key, and Enter goes no further.
    SendDialogKey(this, Key);
    TCustomEdit::KeyPress(Key);
    if (Key == '\r') Key = 0;
}

void TCustomComboEdit::CMEnter(TMessage& Message) {
    // Without direct input there is nothing to type over: the text is not selected.
    if (m_directInput) TCustomEdit::CMEnter(Message);
    else TWidgetControl::CMEnter(Message);
}

void TCustomComboEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case win::WM_SIZE:
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
        TCustomEdit::Dispatch(Message);
        // The base handles the message first, so sizes and the font are current before the button
        // is re-placed.
        if (Message.Msg != CM_ENABLEDCHANGED) ResizeButton();
        else m_button->SetEnabled(Enabled());
        return;
    case win::WM_CUT:
    case win::WM_PASTE:
        // Cutting and pasting are swallowed whenever the window is read-only for either reason.
        if (!m_directInput || m_comboReadOnly) return;  // the text changes only through the button
        break;
    default: break;
    }
    TCustomEdit::Dispatch(Message);
}

namespace {

// The glyph and its count of a kind other than gkCustom come from the kind itself.
bool IsCustomGlyph(TCustomComboEdit* Edit) {
    return Edit->GlyphKind() == gkCustom;
}

}  // namespace

void RegisterComboEditClasses() {
    // Registers once only, and registers the speed button's classes first so the base class names
    // exist.
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterExSpeedButtonClasses();
    TClassRegistrar<TEditButton>("TEditButton", "TExSpeedButton");
    TClassRegistrar<TCustomComboEdit>("TCustomComboEdit", "TCustomEdit")
        .Enum("Alignment", "TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}, &TCustomComboEdit::Alignment,
              &TCustomComboEdit::SetAlignment)
        .Default(taLeftJustify)
        .String("ButtonHint", &TCustomComboEdit::ButtonHint, &TCustomComboEdit::SetButtonHint)
        .Integer("ButtonWidth", &TCustomComboEdit::ButtonWidth, &TCustomComboEdit::SetButtonWidth)
        .StoredWhen([](TCustomComboEdit* Edit) { return Edit->ButtonWidth() != Edit->NaturalButtonWidth(); })
        .Integer("ClickKey", &TCustomComboEdit::ClickKey, &TCustomComboEdit::SetClickKey, "TShortCut")
        .Default(scAlt | VK_DOWN)
        .Bool("DirectInput", &TCustomComboEdit::DirectInput, &TCustomComboEdit::SetDirectInput)
        .Default(true)
        .Object("Glyph", "TBitmap", &TCustomComboEdit::Glyph)
        .StoredWhen(IsCustomGlyph)
        .Enum("GlyphKind", "TGlyphKind", {"gkCustom", "gkDefault", "gkDropDown", "gkEllipsis"},
              &TCustomComboEdit::GlyphKind, &TCustomComboEdit::SetGlyphKind)
        .Default(gkCustom)
        .Integer("NumGlyphs", &TCustomComboEdit::NumGlyphs, &TCustomComboEdit::SetNumGlyphs)
        .StoredWhen(IsCustomGlyph)
        .Bool("ReadOnly", &TCustomComboEdit::ReadOnly, &TCustomComboEdit::SetReadOnly)
        .Default(false)
        .Event("OnButtonClick", &TCustomComboEdit::OnButtonClick);
    TClassRegistrar<TComboEdit>("TComboEdit", "TCustomComboEdit").Creatable();
}
