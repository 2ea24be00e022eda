// TEditX: a borderless edit with a flat frame of its own, drawn in its non-client area,
// that turns sunken while the edit has the focus or the mouse is over it.
#include "toolbars/DockBars.h"

#include "ui/Forms.h"

namespace {
constexpr int kFrameWidth = 3;
}

TEditX::TEditX(TComponent* Owner) : TCustomEdit(Owner) {
    SetBorderStyle(bsNoBorder);
    SetHeight(19);
}

void TEditX::AdjustHeight() {
    TCanvas canvas;
    canvas.Font()->Assign(Font());
    SetHeight(canvas.TextMetrics().tmHeight + 2 * kFrameWidth);
}

void TEditX::Loaded() {
    TCustomEdit::Loaded();
    AdjustHeight();
}

void TEditX::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_FONTCHANGED:
        TCustomEdit::Dispatch(Message);
        if (!IsLoading()) AdjustHeight();
        return;
    case CM_ENABLEDCHANGED:
        SetColor(Enabled() ? clWindow : clBtnFace);
        break;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        m_mouseInControl = Message.Msg == CM_MOUSEENTER;
        Invalidate();
        break;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS: Invalidate(); break;
    default: break;
    }
    TCustomEdit::Dispatch(Message);
}

void TEditX::WMNCCalcSize(TMessage& Message) {
    TCustomEdit::WMNCCalcSize(Message);
    if (auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam))
        InflateRect(params->rgrc[0], -kFrameWidth, -kFrameWidth);
}

void TEditX::WMNCPaint(TMessage& Message) {
    TCustomEdit::WMNCPaint(Message);
    TWindowCanvas canvas(this);
    if (!canvas.HandleAllocated()) return;
    TRect ring = Rect(0, 0, Width(), Height());
    // Sunken while in use: focused, or under the mouse when no other flat edit is active.
    bool hot = Focused() || (m_mouseInControl && !dynamic_cast<TEditX*>(Screen->ActiveControl()));
    if (hot) {
        canvas.DrawEdge(ring, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    } else {
        canvas.Brush()->SetColor(clBtnFace);
        canvas.FrameRect(ring);
        InflateRect(ring, -1, -1);
    }
    canvas.Brush()->SetColor(clBtnFace);
    canvas.FrameRect(ring);
    InflateRect(ring, -1, -1);
    canvas.Brush()->SetColor(Color());
    canvas.FrameRect(ring);
}
