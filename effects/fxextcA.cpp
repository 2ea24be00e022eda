/*
 * Implements three effect controls. TFxFill paints a bevel, a fill object and a caption, and takes
 * its transparency from the fill. TFxCustomLabelFill draws its caption filled with a fill object:
 * the fill is rendered into a cached bitmap, which is rebuilt only after a size or object change,
 * and is combined with a separate text bitmap. TFxCustomLight draws a round or rectangular lamp
 * whose body colour follows Active, and keeps a shape outline that is rebuilt whenever its size,
 * style or bevel changes.
 */
#include "effects/fxextcA.h"

#include "effects/fxshapA.h"

// --- TFxFill -----------------------------------------------------------------------

TFxFill::TFxFill(TComponent* Owner)
    : TFxGraphicControl(Owner),
      m_caption([this](TObject* Sender) { ObjectChanged(Sender); }),
      m_fillObject([this](TObject* Sender) { ObjectChanged(Sender); }) {}

void TFxFill::ObjectChanged(TObject* Sender) {
    // Transparency follows the fill object's IsTransparent and is set before Redraw, which chooses
    // its path by it.
    if (Sender == m_fillObject.get()) SetTransparent(m_fillObject->IsTransparent());
    Redraw();
}

bool TFxFill::IsEmptyPaint() const {
    // Empty only with no fill, no bevel width and no caption text.
    return m_fillObject->IsEmpty() && BevelExt() == 0 && m_caption->Caption().empty();
}

void TFxFill::Paint() {
    // Nothing is painted while the control is loading or being read.
    if (ComponentState() & (csLoading | csReading)) return;
    if (IsEmptyPaint()) {
        TFxGraphicControl::Paint();
        return;
    }
    // A fill that cannot paint leaves the control as far painted as it got.
    try {
        TCanvas* canvas = Canvas();
        const TRect inner = Bevel()->PaintBevel(canvas, ClientRect(), Transparent());
        // The fill goes inside the bevel, with Color() passed as its background.
        m_fillObject->FillRect(canvas, inner, Color());
        // The caption is drawn over the fill, clipped to the inner rectangle, in the canvas's
        // current brush colour; a disabled control leaves out etEnabled.
        m_caption->PaintCaption(canvas, inner, canvas->Brush()->Color(), (Enabled() ? etEnabled : 0) | etClip);
    } catch (const Exception&) {
    }
}

// --- TFxCustomLabelFill ------------------------------------------------------------

TFxCustomLabelFill::TFxCustomLabelFill(TComponent* Owner)
    : TFxCustomLabel(Owner),
      m_fillObject([this](TObject* Sender) { ObjectChanged(Sender); }),
      m_fillBitmap(std::make_unique<TBitmap>()) {}

void TFxCustomLabelFill::SetBrushBackColor(TColor Value) {
    if (Value == m_brushBackColor) return;
    m_brushBackColor = Value;
    // ObjectChanged with this as Sender drops the cached fill bitmap, so the new background colour
    // is drawn.
    ObjectChanged(this);
}

void TFxCustomLabelFill::BoundsChanged(TFxBoundsChange Change) {
    // The cached fill was rendered at the old inner size, so a size change discards it; a move
    // keeps it.
    if (Change & bcSize) m_fillBitmap = std::make_unique<TBitmap>();
    TFxCustomLabel::BoundsChanged(Change);
}

void TFxCustomLabelFill::ObjectChanged(TObject* Sender) {
    // Any object change discards the cached fill before the base repaint, so the next Paint
    // renders it again.
    m_fillBitmap = std::make_unique<TBitmap>();
    TFxCustomLabel::ObjectChanged(Sender);
}

void TFxCustomLabelFill::Paint() {
    // m_painting stops a call made during painting from re-entering Paint.
    if (m_painting || IsLoading()) return;
    if (m_fillObject->IsEmpty()) {
        TFxCustomLabel::Paint();
        return;
    }
    // Raised only past the early returns, and cleared however painting ends.
    TPainting painting(m_painting);
    TCanvas* canvas = Canvas();
    if (!Transparent()) FillBackground();
    const TRect inner =
        Bevel()->PaintBevel(canvas, ClientRect(), Bevel()->BorderColor() == Color() || Transparent());
    const int w = inner.Width(), h = inner.Height();
    // A bevel that covers the whole control leaves no inner area, so nothing more is drawn.
    if (w <= 0 || h <= 0) return;
    // The fill is rendered only when the cache is empty, that is, on the first paint or after a
    // size or object change.
    if (m_fillBitmap->Empty()) {
        // The background shows where the fill leaves gaps (a hatch, a centred bitmap).
        const TColor background = m_fillObject->Style() == sfBrush ? m_brushBackColor : Color();
        // The bitmap is filled with the background first, then the fill is drawn over it at the
        // inner size.
        FillBitmapColor(m_fillBitmap.get(), Rect(0, 0, w, h), background);
        m_fillObject->FillRect(m_fillBitmap->Canvas(), Rect(0, 0, w, h), background);
    }
    // The caption goes into its own bitmap on the control colour; DrawTextWithFill then gets it
    // together with the font colour and the cached fill.
    TBitmap text;
    FillBitmapColor(&text, Rect(0, 0, w, h), Color());
    TRect textRect = Rect(0, 0, w, h);
    const unsigned format = TextFormat(textRect);
    TCanvas* textCanvas = text.Canvas();
    textCanvas->Brush()->SetColor(Color());
    textCanvas->SetFont(Font());
    DrawEffectText(textCanvas, Caption(), FontFx(), nullptr, Enabled() ? etEnabled : 0, format, textRect);
    DrawTextWithFill(canvas, inner, &text, Color(), Font()->Color(), m_fillBitmap.get());
}

// --- TFxCustomLight ----------------------------------------------------------------

TFxCustomLight::TFxCustomLight(TComponent* Owner)
    : TFxBaseGraphicControl(Owner), m_bevel([this](TObject* Sender) { ObjectChanged(Sender); }) {
    // The bright and dark colours are derived from the starting light colour, and the outline is
    // built for the starting size.
    LightColorPair(m_lightColor, m_brightColor, m_darkColor);
    BuildOutline();
}

void TFxCustomLight::SetActive(bool Value) {
    if (Value == m_active) return;
    m_active = Value;
    // Only the body changes: paint it now when the control can be painted, else with
    // the next painting.
    if (CanPaintAtOnce()) PaintLight(false);
    else Invalidate();
}

void TFxCustomLight::SetLightColor(TFxLightColor Value) {
    if (Value == m_lightColor) return;
    m_lightColor = Value;
    // The bright and dark pair is recomputed before the repaint uses it.
    LightColorPair(Value, m_brightColor, m_darkColor);
    ObjectChanged(this);
}

void TFxCustomLight::SetStyle(TFxLightStyle Value) {
    if (Value == m_style) return;
    m_style = Value;
    ObjectChanged(this);
}

void TFxCustomLight::SetDrawExtended(bool Value) {
    if (Value == m_drawExtended) return;
    m_drawExtended = Value;
    // Only the round style draws the extended arc, so the other style needs no repaint.
    if (m_style == ltRound) Invalidate();
}

void TFxCustomLight::BuildOutline() {
    DrawLightShapeOutline(ClientRect(), m_style == ltRound ? kFxShapeEllipse : kFxShapeRectangle, &m_outline, nullptr,
                          m_bevel.get(), 0, false);
}

void TFxCustomLight::BoundsChanged(TFxBoundsChange Change) {
    // The outline is built from ClientRect, which a move alone does not change.
    if (Change & bcSize) BuildOutline();
    TFxBaseGraphicControl::BoundsChanged(Change);
}

void TFxCustomLight::ObjectChanged(TObject* Sender) {
    BuildOutline();
    TFxBaseGraphicControl::ObjectChanged(Sender);
}

void TFxCustomLight::Loaded() {
    TFxBaseGraphicControl::Loaded();
    // SetBounds reports nothing while loading, so the outline is built again once loading ends.
    BuildOutline();
}

void TFxCustomLight::Paint() {
    PaintLight(true);
}

void TFxCustomLight::PaintLight(bool Erase) {
    TCanvas* canvas = Canvas();
    TFxCanvasState saved(canvas);
    const TRect r = ClientRect();
    if (Erase && !Transparent() && m_style == ltRound) FillBackground();
    canvas->Brush()->SetStyle(bsSolid);
    // A disabled light shows in the control colour; otherwise an active light takes the bright
    // colour and an inactive one the dark colour.
    canvas->Brush()->SetColor(!Enabled() ? Color() : m_active ? m_brightColor : m_darkColor);
    canvas->Pen()->SetMode(pmCopy);
    if (m_style == ltRound) {
        // A non-normal bevel draws the ellipse through DrawShape with the prebuilt outline; a
        // normal bevel gives a plain ellipse framed by a pen of the bevel's colour and width, with
        // no pen at width 0.
        if (m_bevel->Style() != sbNormal) {
            DrawShape(r, canvas, kFxShapeEllipse, Color(), Color(), nullptr, nullptr, m_bevel.get(), 0,
                      canvas->Brush(), false, &m_outline);
        } else {
            canvas->Pen()->SetColor(m_bevel->Color());
            canvas->Pen()->SetWidth(m_bevel->Width());
            canvas->Pen()->SetStyle(m_bevel->Width() > 0 ? psInsideFrame : psClear);
            canvas->Ellipse(r);
        }
        canvas->Pen()->SetStyle(psSolid);
        canvas->Pen()->SetWidth(1);
        canvas->Pen()->SetColor(m_active && Enabled() ? TColor(0xC0C0C0) : TColor(0x808080));
        if (m_drawExtended) {
            // For example, a width of 60 gives e = 10: the arc is inset 10 pixels on each side,
            // from the inset top-right point to the inset bottom-left point.
            const int e = Width() / 6;
            canvas->Arc(r.Left + e, r.Top + e, r.Right - e, r.Bottom - e, r.Right - e, r.Top + e, r.Left + e,
                        r.Bottom - e);
        }
    } else if (Erase) {
        DrawShape(r, canvas, kFxShapeRectangle, Color(), Color(), nullptr, nullptr, m_bevel.get(), 0, canvas->Brush(),
                  false, &m_outline);
    } else {
        // A non-erasing repaint of the rectangle fills only the body inside the bevel; for
        // example, a bevel width of 2 on a 20 x 20 control fills the 16 x 16 middle.
        TRect body = r;
        InflateRect(body, -m_bevel->Width(), -m_bevel->Width());
        canvas->FillRect(body);
    }
}
