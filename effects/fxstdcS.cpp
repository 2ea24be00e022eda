/*
 * Labels draw text with effects and keep their own size matched to it. Each setter ignores an
 * unchanged value and otherwise triggers the matching refresh: a redraw, a resize, or
 * ObjectChanged, which resizes and then passes the change on. The focus control is tracked through
 * free notification, so its pointer is cleared when the control goes away. TFxCustomLabel routes
 * bevel changes to ObjectChanged and font-effect changes to FontChanged. It sizes itself through
 * MeasureEffectTextScreen and paints in order: background, bevel, text format and placement, then
 * DrawEffectText.
 */
#include "effects/fxstdcS.h"

#include "effects/fxutils.h"
#include "ui/Menus.h"

// --- TFxBaseLabel ------------------------------------------------------------------

TFxBaseLabel::TFxBaseLabel(TComponent* Owner) : TFxBaseGraphicControl(Owner) {
    m_controlStyle |= csReplicatable;
}

void TFxBaseLabel::SetShowAccelChar(bool Value) {
    // An unchanged value returns at once, so setting a property again never redraws or resizes.
    if (Value == m_showAccelChar) return;
    m_showAccelChar = Value;
    Redraw();
}

void TFxBaseLabel::SetAutoSize(bool Value) {
    if (Value == m_autoSize) return;
    m_autoSize = Value;
    AdjustSize();
}

void TFxBaseLabel::SetMultiLine(bool Value) {
    if (Value == m_multiLine) return;
    m_multiLine = Value;
    ObjectChanged(this);
}

void TFxBaseLabel::SetAlignment(TFxAlignment Value) {
    if (Value == m_alignment) return;
    m_alignment = Value;
    ObjectChanged(this);
}

void TFxBaseLabel::SetFocusControl(TWinControl* Value) {
    if (Value == m_focusControl) return;
    // The old control's notification is dropped before the new control is stored, and the new
    // control registers so that Notification can clear the pointer.
    if (m_focusControl) RemoveFreeNotification(m_focusControl);
    m_focusControl = Value;
    if (Value) FreeNotification(Value);
}

void TFxBaseLabel::Notification(TComponent* Component, TOperation Operation) {
    TFxBaseGraphicControl::Notification(Component, Operation);
    // The base runs first; then a removed focus control no longer leaves a dangling pointer.
    if (Operation == TOperation::opRemove && Component == m_focusControl) m_focusControl = nullptr;
}

void TFxBaseLabel::FontChanged(TObject* Sender) {
    ObjectChanged(Sender);
}

void TFxBaseLabel::ObjectChanged(TObject* Sender) {
    // The size is fitted before the base reacts, so the base sees the new bounds.
    AdjustSize();
    TFxBaseGraphicControl::ObjectChanged(Sender);
}

bool TFxBaseLabel::IsEmptyPaint() const {
    return Transparent() && Caption().empty();
}

void TFxBaseLabel::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
        // A text change resizes and redraws here and is not passed to the base.
        AdjustSize();
        Redraw();
        return;
    case CM_FONTCHANGED:
        TFxBaseGraphicControl::Dispatch(Message);
        // The base handles the message first; then the font path runs as for a font object change.
        FontChanged(Font());
        return;
    case CM_DIALOGCHAR:
        // An accelerator acts only when it is shown, a target is set, the label is enabled, the
        // key matches the caption's accelerator, and the target can take focus. Result 1 marks the
        // key as handled. Other dialog characters are not passed to the base either.
        if (m_showAccelChar && m_focusControl && Enabled() && IsAccel(static_cast<char>(Message.WParam), Caption()) &&
            m_focusControl->CanFocus()) {
            m_focusControl->SetFocus();
            Message.Result = 1;
        }
        return;
    default: TFxBaseGraphicControl::Dispatch(Message); return;
    }
}

void TFxBaseLabel::Loaded() {
    TFxBaseGraphicControl::Loaded();
    // Sizing is skipped while reading, so it is done once the properties are loaded.
    AdjustSize();
}

// --- TFxCustomLabel ----------------------------------------------------------------

TFxCustomLabel::TFxCustomLabel(TComponent* Owner)
    : TFxBaseLabel(Owner),
      m_bevel([this](TObject* Sender) { ObjectChanged(Sender); }),
      m_fontFx([this](TObject* Sender) { FontChanged(Sender); }) {}

void TFxCustomLabel::FontChanged(TObject* Sender) {
    KeepRotatableFont(Font(), m_fontFx.get(), Sender);
    // The font is adjusted before the base handler re-measures through ObjectChanged.
    TFxBaseLabel::FontChanged(Sender);
}

bool TFxCustomLabel::IsEmptyPaint() const {
    // A caption of spaces only counts as empty, but a bevel with any extent still needs painting.
    return Transparent() && IsBlank(Caption()) && m_bevel->BevelExt() == 0;
}

void TFxCustomLabel::AdjustSize() {
    // Returns without resizing when AutoSize is off or while the component is still reading.
    if (!AutoSize() || (ComponentState() & csReading)) return;
    TRect r = ClientRect();
    // The client rectangle is the starting point, so its width is the wrapping width for a
    // multi-line measure. The result includes the effect depth and the bevel.
    MeasureEffectTextScreen(Caption(), m_fontFx.get(), m_bevel->BevelExt(), ShowAccelChar(), MultiLine(), Font(), r);
    // The measured Right and Bottom become the new width and height.
    SetBounds(Left(), Top(), r.Right, r.Bottom);
}

unsigned TFxCustomLabel::TextFormat(TRect& Rect) const {
    unsigned format = AlignmentTextFormat(Alignment()) | DT_EXPANDTABS | DT_WORDBREAK;
    if (!ShowAccelChar()) format |= DT_NOPREFIX;
    // A self-sized label already fits its text, so no placing is needed.
    if (AutoSize()) return format;
    // A copy is made, because Rect is also the output of AlignEffectText.
    const TRect bounds = Rect;
    if (m_fontFx->Angle() != 0) {
        format |= DT_SINGLELINE;
        // A rotated text starts at its measured point, so only an alignment other than top-left
        // moves its rect.
        if (Alignment() != agTopLeft)
            AlignEffectText(Alignment(), Caption(), m_fontFx.get(), Rect, ShowAccelChar(), MultiLine(), Font(), bounds);
    } else if (!MultiLine()) {
        format |= DT_SINGLELINE;
    } else if (Alignment() >= agCenterLeft) {
        AlignEffectText(Alignment(), Caption(), m_fontFx.get(), Rect, ShowAccelChar(), MultiLine(), Font(), bounds);
    }
    return format;
}

void TFxCustomLabel::Paint() {
    // A paint already under way, or a label still loading, does nothing.
    if (m_painting || IsLoading()) return;
    if (IsEmptyPaint()) {
        TFxBaseLabel::Paint();
        return;
    }
    TPainting painting(m_painting);
    TCanvas* canvas = Canvas();
    if (!Transparent()) FillBackground();
    TRect textRect = ClientRect();
    unsigned flags = Enabled() ? etEnabled : 0;
    TRect clip;
    if (m_bevel->BevelExt() != 0) {
        // The text is drawn and clipped inside whatever the bevel leaves.
        textRect = m_bevel->PaintBevel(canvas, textRect, m_bevel->BorderColor() == Color() || Transparent());
        clip = textRect;
        flags |= etClip;
    }
    const unsigned format = TextFormat(textRect);
    // The PColor styles take their face colour from this brush colour.
    canvas->Brush()->SetColor(Color());
    canvas->SetFont(Font());
    DrawEffectText(canvas, Caption(), m_fontFx.get(), (flags & etClip) ? &clip : nullptr, flags, format, textRect);
}
