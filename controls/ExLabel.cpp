/*
 * A label that draws its caption twice: a shadow copy offset by ShadowSize toward ShadowPos, then
 * the text over it. It sizes itself to cover both. When disabled, it draws gray text over a
 * highlight shadow at least one pixel wide. It tracks whether FocusControl holds focus, so
 * ShowFocus can frame the text. Mouse-inside changes fire OnMouseEnter and OnMouseLeave, and
 * leaving is held back while the left button is down.
 */
#include "controls/ExLabel.h"

#include "controls/ExUtils.h"
#include "ui/Forms.h"
#include "ui/TypInfo.h"

TExCustomLabel::TExCustomLabel(TComponent* Owner) : TLabel(Owner) {
    // The label's own colour is the window colour; on a parent it still takes the
    // parent's until ParentColor is turned off.
    SetColor(clWindow);
    SetParentColor(true);
}

void TExCustomLabel::SetShadowColor(TColor Value) {
    if (Value == m_shadowColor) return;
    m_shadowColor = Value;
    Invalidate();
}

void TExCustomLabel::SetShadowSize(int Value) {
    if (Value == m_shadowSize) return;
    m_shadowSize = Value;
    // The shadow size is the only shadow setting that changes the measured bounds.
    AdjustBounds();
    Invalidate();
}

void TExCustomLabel::SetShadowPos(TShadowPosition Value) {
    if (Value == m_shadowPos) return;
    m_shadowPos = Value;
    Invalidate();
}

void TExCustomLabel::SetShowFocus(bool Value) {
    if (Value == m_showFocus) return;
    m_showFocus = Value;
    Invalidate();
}

void TExCustomLabel::SetFocusControl(TWinControl* Value) {
    if (Value == FocusControl()) return;
    TLabel::SetFocusControl(Value);
    // Repaints only when a focus frame could show.
    if (m_showFocus) Invalidate();
}

// Paints, or measures with DT_CALCRECT; both use the same shadow offset, so measured bounds
// include the shadow.
void TExCustomLabel::DoDrawText(TCanvas* Canvas, TRect& Rect, unsigned Flags) {
    std::string text = Caption();
    // Measured, an empty label keeps the height of one line.
    if ((Flags & DT_CALCRECT) && (text.empty() || (ShowAccelChar() && text == "&"))) text += ' ';
    TColor shadowColor = m_shadowColor;
    int size = m_shadowSize;
    TShadowPosition position = m_shadowPos;
    Canvas->Font()->Assign(Font());
    if (!Enabled()) {
        Canvas->Font()->SetColor(clGrayText);
        shadowColor = clBtnHighlight;
        // A disabled label without a shadow still gets one pixel, right and below.
        if (size == 0) {
            position = spRightBottom;
            size = 1;
        }
    }
    if (!ShowAccelChar()) Flags |= DT_NOPREFIX;
    // Indexed by position: left-top, left-bottom, right-bottom, right-top. Example: spRightBottom
    // with size 2 moves the shadow by (2, 2).
    static const TPoint kDirections[] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    TRect shadow = Rect;
    OffsetRect(shadow, kDirections[position].X * size, kDirections[position].Y * size);
    const TColor textColor = Canvas->Font()->Color();
    Canvas->Font()->SetColor(shadowColor);
    Canvas->DrawText(text, shadow, Flags);
    Canvas->Font()->SetColor(textColor);
    Canvas->DrawText(text, Rect, Flags);
    if (Flags & DT_CALCRECT) {
        // Example: spLeftTop, size 1, text 50 by 13 from the origin. The shadow is (-1,-1,49,12),
        // the union is (-1,-1,50,13), and Bottom becomes 14, giving 51 by 15.
        UnionRect(Rect, Rect, shadow);
        Rect.Bottom += size;
    }
}

void TExCustomLabel::AdjustBounds() {
    if (!AutoSize() || IsLoading()) return;
    TCanvas canvas;
    // Wrapped text is measured within the width less Paint's one-pixel inset on each side; width 0
    // lets unwrapped text set it.
    TRect r = Rect(0, 0, WordWrap() ? Width() - 2 : 0, 0);
    DoDrawText(&canvas, r, TextFormat() | DT_CALCRECT);
    const int width = r.Width() + 2;
    int left = Left();
    // Right-justified text keeps its right edge: a width going from 80 to 53 moves Left by 27.
    if (Alignment() == taRightJustify) left += Width() - width;
    SetBounds(left, Top(), width, r.Height());
}

void TExCustomLabel::Paint() {
    // A disabled label drops a pending press, so leaving is not held back.
    if (!Enabled() && !IsDesigning()) m_pressed = false;
    TCanvas* canvas = Canvas();
    if (!Transparent()) {
        canvas->Brush()->SetColor(Color());
        canvas->Brush()->SetStyle(bsSolid);
        canvas->FillRect(ClientRect());
    }
    canvas->Brush()->SetStyle(bsClear);
    TRect r = ClientRect();
    InflateRect(r, -1, 0);
    const unsigned format = TextFormat();
    // For centre or bottom layout, the text moves down by the spare height, halved for centre.
    // Example: Height 40 and measured bottom 15 give 12 centred or 25 at the bottom.
    if (Layout() != tlTop) {
        TRect measured = r;
        DoDrawText(canvas, measured, format | DT_CALCRECT);
        const int room = Height() - measured.Bottom;
        OffsetRect(r, 0, Layout() == tlCenter ? room / 2 : room);
    }
    DoDrawText(canvas, r, format);
    TWinControl* focus = FocusControl();
    // Drawn only at run time, and only while FocusControl holds focus.
    if (m_showFocus && focus && m_focused && !IsDesigning()) {
        TRect frame = r;
        DoDrawText(canvas, frame, format | DT_CALCRECT);
        InflateRect(frame, 1, 0);
        canvas->Brush()->SetStyle(bsSolid);
        canvas->DrawFocusRect(frame);
    }
}

void TExCustomLabel::SetMouseInside(bool Inside) {
    if (Inside == m_mouseInside) return;
    m_mouseInside = Inside;
    if (Inside && OnMouseEnter) OnMouseEnter(this);
    if (!Inside && OnMouseLeave) OnMouseLeave(this);
}

void TExCustomLabel::UpdateTracking() {
    SetMouseInside(IsMouseOverControl(this));
}

void TExCustomLabel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TLabel::MouseDown(Button, Shift, X, Y);
    // A press holds back OnMouseLeave until MouseUp.
    if (Button == mbLeft && Enabled()) m_pressed = true;
}

void TExCustomLabel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TLabel::MouseUp(Button, Shift, X, Y);
    if (m_pressed) m_pressed = false;
    // Rechecking here fires a leave that was held back during the press.
    UpdateTracking();
}

void TExCustomLabel::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_FOCUSCHANGED: {
        // LParam carries the control that gained focus.
        const bool focused = FocusControl() && reinterpret_cast<TControl*>(Message.LParam) == FocusControl();
        if (focused != m_focused) {
            m_focused = focused;
            if (m_showFocus) Invalidate();
        }
        break;
    }
    case CM_MOUSEENTER:
        // Entering counts only when this thread owns the foreground window and the label is
        // enabled.
        if (IsForegroundThreadWindow() && Enabled()) SetMouseInside(true);
        break;
    case CM_MOUSELEAVE:
        if (Enabled() && !m_pressed) SetMouseInside(false);
        break;
    case CM_ENABLEDCHANGED:
    case CM_VISIBLECHANGED:
        UpdateTracking();
        break;
    default: break;
    }
    // Every message still reaches TLabel after these checks.
    TLabel::Dispatch(Message);
}

void RegisterExLabelClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // Color is stored only when ParentColor is off, in keeping with the constructor's default.
    TClassRegistrar<TExCustomLabel>("TExCustomLabel", "TLabel")
        .Color("Color", &TControl::Color, &TControl::SetColor)
        .Default(clWindow)
        .StoredWhen([](TExCustomLabel* Label) { return !Label->ParentColor(); })
        .Component<TWinControl>("FocusControl", "TWinControl", &TExCustomLabel::FocusControl,
                                &TExCustomLabel::SetFocusControl)
        .Color("ShadowColor", &TExCustomLabel::ShadowColor, &TExCustomLabel::SetShadowColor)
        .Default(clBtnHighlight)
        .Integer("ShadowSize", &TExCustomLabel::ShadowSize, &TExCustomLabel::SetShadowSize)
        .Default(1)
        .Enum("ShadowPos", "TShadowPosition", {"spLeftTop", "spLeftBottom", "spRightBottom", "spRightTop"},
              &TExCustomLabel::ShadowPos, &TExCustomLabel::SetShadowPos)
        .Default(spLeftTop)
        .Bool("ShowFocus", &TExCustomLabel::ShowFocus, &TExCustomLabel::SetShowFocus)
        .Default(false)
        .Event("OnMouseEnter", &TExCustomLabel::OnMouseEnter)
        .Event("OnMouseLeave", &TExCustomLabel::OnMouseLeave);
    // TExLabel is creatable; TExCustomLabel is not registered that way.
    TClassRegistrar<TExLabel>("TExLabel", "TExCustomLabel").Creatable();
}
