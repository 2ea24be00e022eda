/*
 * Implements the shared behaviour of the effect controls. Construction makes sure the application
 * object exists and starts the control transparent. SetBounds works out what changed and hands it
 * to BoundsChanged and OnBoundsChanged. A change in an owned object goes through ObjectChanged to
 * Redraw, which either invalidates the control or paints straight onto its canvas.
 * TFxGraphicControl's Paint draws the bevel, falling back to the design-time frame when there is
 * nothing to show.
 */
#include "effects/fxctrl.h"

#include <algorithm>

#include "effects/FxLimits.h"

// --- TFxBaseGraphicControl ---------------------------------------------------------

TFxBaseGraphicControl::TFxBaseGraphicControl(TComponent* Owner) : TGraphicControl(Owner) {
    // Every effect control needs the application object, so it is made here if it does not exist
    // yet.
    EnsureFxApplication();
    // Matches m_transparent's default of true; SetTransparent returns early on an unchanged value,
    // so the style must already agree.
    m_controlStyle &= ~csOpaque;
    SetBounds(0, 0, 30, 30);
}

void TFxBaseGraphicControl::SetAbout(const std::string& Value) {
    // Text longer than kFxAboutLength is cut to that many characters.
    m_about = Value.substr(0, kFxAboutLength);
}

void TFxBaseGraphicControl::SetTransparent(bool Value) {
    if (Value == m_transparent) return;
    m_transparent = Value;
    if (Value) m_controlStyle &= ~csOpaque;
    else m_controlStyle |= csOpaque;
    Invalidate();
}

void TFxBaseGraphicControl::SetBounds(int Left, int Top, int Width, int Height) {
    TFxBoundsChange change = 0;
    // The change bits are worked out before the base call, while the old bounds can still be read.
    if (Left != this->Left() || Top != this->Top()) change |= bcPosition;
    // Negative sizes are compared as 0: a Width of -5 against a current width of 0 counts as no
    // size change.
    if (std::max(0, Width) != this->Width() || std::max(0, Height) != this->Height()) change |= bcSize;
    TGraphicControl::SetBounds(Left, Top, Width, Height);
    // Nothing is reported while loading, nor when neither position nor size changed.
    if (change && !IsLoading()) BoundsChanged(change);
}

void TFxBaseGraphicControl::BoundsChanged(TFxBoundsChange Change) {
    if (OnBoundsChanged) OnBoundsChanged(this, Change);
}

void TFxBaseGraphicControl::ObjectChanged(TObject*) {
    Redraw();
}

bool TFxBaseGraphicControl::CanPaintAtOnce() const {
    // Painting at once needs the parent's painted surface; before the parent has a
    // window (or while the control is being read) a change waits for the next paint.
    TWinControl* parent = Parent();
    return !IsLoading() && parent && parent->HandleAllocated() && parent->BackingImage() && Showing();
}

void TFxBaseGraphicControl::Redraw() {
    // Transparent controls need what lies beneath them painted first, and design time or an
    // unready parent cannot be painted directly, so all of these go through invalidation.
    if (m_transparent || IsDesigning() || !CanPaintAtOnce()) {
        Invalidate();
        return;
    }
    TCanvas* canvas = Canvas();
    // Paint is called directly here, so the canvas is given the control's font and brush colour
    // first.
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetColor(Color());
    Paint();
}

void TFxBaseGraphicControl::FillBackground() {
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->Pen()->SetStyle(psClear);
    canvas->FillRect(ClientRect());
}

void TFxBaseGraphicControl::Paint() {
    // At run time the empty base control paints nothing.
    if (!IsDesigning()) return;
    TCanvas* canvas = Canvas();
    TFxCanvasState saved(canvas);
    canvas->Pen()->SetStyle(psDash);
    canvas->Pen()->SetColor(clBlack);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(0, 0, Width(), Height());
}

void TFxBaseGraphicControl::DoMouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
}

void TFxBaseGraphicControl::DoMouseExit() {
    if (OnMouseExit) OnMouseExit(this);
}

void TFxBaseGraphicControl::CMMouseEnter(TMessage& Message) {
    TGraphicControl::CMMouseEnter(Message);
    DoMouseEnter();
}

void TFxBaseGraphicControl::CMMouseLeave(TMessage& Message) {
    TGraphicControl::CMMouseLeave(Message);
    DoMouseExit();
}

// --- TFxGraphicControl -------------------------------------------------------------

TFxGraphicControl::TFxGraphicControl(TComponent* Owner)
    : TFxBaseGraphicControl(Owner), m_bevel([this](TObject* Sender) { ObjectChanged(Sender); }) {}

void TFxGraphicControl::Paint() {
    // With nothing to show and no bevel width, only the design-time frame is drawn.
    if (IsEmptyPaint() && BevelExt() == 0) {
        TFxBaseGraphicControl::Paint();
        return;
    }
    m_bevel->PaintBevel(Canvas(), ClientRect(), Transparent());
}
