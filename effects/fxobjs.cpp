/*
 * Implements the effect objects' setters, copying and painting. Nearly every setter goes through
 * Store, which writes the value (clamped or masked first by the caller) and calls Change only when
 * it differs, so assigning the current value causes no notification. Assign copies a source of the
 * same class field by field and calls Change once, or runs the setters inside
 * BeginUpdate/EndUpdate(true); other sources go to the base class's Assign. Derived state is
 * rebuilt in overridden Change before the owner hears of it: TFxBevel recomputes its extent,
 * TFxGradient its colour table and palette. PaintBevel, FillRect and PaintCaption draw on a canvas
 * given by the caller.
 */
#include "effects/fxobjs.h"

#include <algorithm>

#include "effects/FxLimits.h"
#include "effects/fxutils.h"
#include "ui/TypInfo.h"

namespace {

// Stores Value into field and tells the owner, unless nothing changes.
template <class T>
void Store(TFxObject* object, T& field, T Value) {
    // The comparison is on the value after the caller's clamp, so a second out-of-range value that
    // clamps to what is already stored tells nothing.
    if (field == Value) return;
    field = Value;
    object->Change();
}

}  // namespace

// --- TFxBevel ----------------------------------------------------------------------

void TFxBevel::Assign(const TPersistent* Source) {
    // Fields are copied directly rather than through the setters, so one Change at the end covers
    // them all; m_bevelExt is not copied but recomputed by that Change.
    if (auto* bevel = dynamic_cast<const TFxBevel*>(Source)) {
        m_styleInner = bevel->m_styleInner;
        m_styleOuter = bevel->m_styleOuter;
        m_widthInner = bevel->m_widthInner;
        m_widthOuter = bevel->m_widthOuter;
        std::copy(std::begin(bevel->m_colors), std::end(bevel->m_colors), m_colors);
        m_borderSides = bevel->m_borderSides;
        m_borderWidth = bevel->m_borderWidth;
        m_borderInnerWidth = bevel->m_borderInnerWidth;
        m_edgeStyle = bevel->m_edgeStyle;
        m_mode = bevel->m_mode;
        m_standardStyle = bevel->m_standardStyle;
        Change();
        return;
    }
    TFxObject::Assign(Source);
}

void TFxBevel::Change() {
    // The extent is refreshed before the base Change notifies, so an owner that reads BevelExt
    // while reacting already gets the new width.
    m_bevelExt = ComputeBevelExt();
    TFxObject::Change();
}

// Example, bmCustom: outer bvRaised width 2, inner bvFrameLowered width 1, border 3, inner border
// 1 gives 3+1=4, +2=6, +1+1=8. Shadow: outer width 4, inner 2, inner border 0 gives 4/2+2+1+0=5,
// and m_borderWidth is ignored.
int TFxBevel::ComputeBevelExt() const {
    using S = TFxBevelStyle;
    switch (m_mode) {
    case bmStandard: return StandardBorderWidth(m_standardStyle) + m_borderInnerWidth;
    // DrawEdge in PaintBevel takes 2 pixels from every side when any side is drawn, and that fixed
    // 2 is counted here.
    case bmEdge: return (m_borderSides ? 2 : 0) + m_borderInnerWidth;
    case bmCustom: break;
    }
    if (m_styleInner == S::bvShadow) return m_widthOuter / 2 + m_widthInner + 1 + m_borderInnerWidth;
    int ext = m_borderWidth + m_borderInnerWidth;
    // With no rings only the border band and the inner border count.
    if (m_styleInner == S::bvNone && m_styleOuter == S::bvNone) return ext;
    auto isFrame = [](S style) { return style == S::bvFrameLowered || style == S::bvFrameRaised; };
    // A frame style costs one pixel more than its width.
    if (m_styleOuter != S::bvNone) ext += m_widthOuter + (isFrame(m_styleOuter) ? 1 : 0);
    if (m_styleInner != S::bvNone) ext += m_widthInner + (isFrame(m_styleInner) ? 1 : 0);
    return ext;
}

void TFxBevel::SetStyle(bool Outer, TFxBevelStyle Value) {
    TFxBevelStyle& mine = Outer ? m_styleOuter : m_styleInner;
    TFxBevelStyle& other = Outer ? m_styleInner : m_styleOuter;
    // Example: both rings bvShadow, SetStyleOuter(bvRaised) leaves inner bvNone; then
    // SetStyleInner(bvShadow) makes outer bvShadow again.
    if (mine == Value) return;
    // The shadow is a style of the whole bevel: both rings take it, or neither.
    if (mine == TFxBevelStyle::bvShadow) other = TFxBevelStyle::bvNone;
    if (Value == TFxBevelStyle::bvShadow) other = TFxBevelStyle::bvShadow;
    mine = Value;
    Change();
}

void TFxBevel::SetWidthInner(int Value) {
    // Negative widths become 0.
    Store(this, m_widthInner, std::clamp(Value, 0, kFxMaxBevelWidth));
}

void TFxBevel::SetWidthOuter(int Value) {
    Store(this, m_widthOuter, std::clamp(Value, 0, kFxMaxBevelWidth));
}

void TFxBevel::SetIndexedColor(int Index, TColor Value) {
    // An index outside 0..2 stores nothing but still notifies the owner.
    if (Index < 0 || Index > 2) {
        Change();
        return;
    }
    Store(this, m_colors[Index], Value);
}

void TFxBevel::SetBorderSides(TFxFrameSides Value) {
    // Bits beyond the four side bits (0..3, mask 15) are dropped before the comparison.
    Store(this, m_borderSides, Value & kFxAllSides);
}

void TFxBevel::SetBorderWidth(int Value) {
    Store(this, m_borderWidth, std::clamp(Value, 0, kFxMaxBorderWidth));
}

void TFxBevel::SetBorderInnerWidth(int Value) {
    Store(this, m_borderInnerWidth, std::clamp(Value, 0, kFxMaxBorderWidth));
}

void TFxBevel::SetEdgeStyle(TFxEdgeStyle Value) {
    Store(this, m_edgeStyle, Value);
}

void TFxBevel::SetMode(TFxBevelMode Value) {
    Store(this, m_mode, Value);
}

void TFxBevel::SetStandardStyle(TFxBorderStyle Value) {
    if (m_standardStyle == Value) return;
    m_standardStyle = Value;
    // ComputeBevelExt and PaintBevel read m_standardStyle only in bmStandard; a later
    // SetMode(bmStandard) calls Change and picks up the stored value.
    if (m_mode == bmStandard) Change();
}

void TFxBevel::PaintRings(TCanvas* Canvas, TRect& Rect, int Count, bool Transparent) {
    // Rect shrinks by Count pixels in both branches, so transparent and painted layouts match.
    if (Count <= 0) return;
    if (Transparent) {
        InflateRect(Rect, -Count, -Count);
        return;
    }
    TFxCanvasState saved(Canvas);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(BorderColor());
    // Each pass frames a one-pixel ring in BorderColor and moves Rect one pixel inward.
    for (int i = 0; i < Count; ++i) {
        Canvas->FrameRect(Rect);
        InflateRect(Rect, -1, -1);
    }
}

TRect TFxBevel::PaintBevel(TCanvas* Canvas, const TRect& Rect, bool Transparent) {
    // A zero extent means nothing to draw: Rect comes back unchanged.
    if (m_bevelExt == 0) return Rect;
    TRect r = Rect;
    switch (m_mode) {
    case bmCustom:
        // Shadow bevels take both widths and both colours in one call; otherwise the outer ring,
        // border band and inner ring are drawn in that order.
        if (m_styleOuter == TFxBevelStyle::bvShadow) {
            DrawShadowBevel(Canvas, r, LightColor(), Transparent, m_widthInner, m_widthOuter, BorderColor(),
                            ShadowColor());
        } else {
            DrawBevelFrame(Canvas, r, m_styleOuter, m_widthOuter, ShadowColor(), LightColor());
            PaintRings(Canvas, r, m_borderWidth, Transparent);
            DrawBevelFrame(Canvas, r, m_styleInner, m_widthInner, ShadowColor(), LightColor());
        }
        break;
    case bmStandard: DrawStandardBorder(Canvas, r, m_standardStyle, 0); break;
    case bmEdge:
        if (m_borderSides) {
            // Indexed by m_edgeStyle; the eight entries follow TFxEdgeStyle's order one for one.
            static const unsigned kEdges[] = {BDR_RAISEDINNER, BDR_RAISEDOUTER, BDR_SUNKENINNER, BDR_SUNKENOUTER,
                                              EDGE_BUMP,       EDGE_ETCHED,     EDGE_RAISED,     EDGE_SUNKEN};
            unsigned sides = 0;
            // TFxFrameSide's bit order is not the BF_ order, so each side is mapped on its own.
            if (m_borderSides & (1u << fsLeft)) sides |= BF_LEFT;
            if (m_borderSides & (1u << fsTop)) sides |= BF_TOP;
            if (m_borderSides & (1u << fsRight)) sides |= BF_RIGHT;
            if (m_borderSides & (1u << fsBottom)) sides |= BF_BOTTOM;
            // DrawEdge gets a copy, and r shrinks by 2 on every side even for sides not drawn,
            // matching ComputeBevelExt.
            TRect edge = r;
            Canvas->DrawEdge(edge, kEdges[m_edgeStyle], sides);
            InflateRect(r, -2, -2);
        }
        break;
    }
    // The inner border rings are the innermost part in every mode.
    PaintRings(Canvas, r, m_borderInnerWidth, Transparent);
    return r;
}

// --- TFxGradient -------------------------------------------------------------------

TFxGradient::TFxGradient() {
    // The table exists from construction, from the default colours and count, with no palette
    // since m_paletteRealize starts false.
    CreateColors();
}

void TFxGradient::Assign(const TPersistent* Source) {
    if (auto* gradient = dynamic_cast<const TFxGradient*>(Source)) {
        // Each setter that changes a value triggers this class's Change, which rebuilds the
        // colours; the copied count is clamped as any other.
        BeginUpdate();
        SetColor(gradient->m_color);
        SetColorCount(gradient->m_colorCount);
        SetStyle(gradient->m_style);
        SetEndColor(gradient->m_endColor);
        SetPaletteRealize(gradient->m_paletteRealize);
        EndUpdate(true);
        return;
    }
    TFxObject::Assign(Source);
}

void TFxGradient::Change() {
    // Colours and palette are rebuilt before the owner is notified, so Colors and Palette already
    // hold the new gradient.
    CreateColors();
    TFxObject::Change();
}

void TFxGradient::CreateColors() {
    // The old palette is freed before the colours it was built from are cleared.
    m_palette.reset();
    m_colors.clear();
    BuildGradientColors(m_color, m_endColor, m_colorCount, &m_colors);
    // A palette that cannot be made leaves none: the gradient paints without it.
    if (m_paletteRealize) m_palette = CreateGradientPalette(&m_colors);
}

void TFxGradient::SetColor(TColor Value) {
    Store(this, m_color, Value);
}

void TFxGradient::SetColorCount(int Value) {
    // Example: 1 becomes kFxMinColorCount, a count above kFxMaxColorCount becomes that maximum.
    Store(this, m_colorCount, std::clamp(Value, kFxMinColorCount, kFxMaxColorCount));
}

void TFxGradient::SetStyle(TFxGradientStyle Value) {
    Store(this, m_style, Value);
}

void TFxGradient::SetEndColor(TColor Value) {
    Store(this, m_endColor, Value);
}

void TFxGradient::SetPaletteRealize(bool Value) {
    Store(this, m_paletteRealize, Value);
}

void TFxGradient::ReadDirection(const std::string& Value) {
    // Trimmed and uppercased, so " mdVertical " matches; each reverse name maps to the same style
    // as its plain one, and any other text leaves Style as it is.
    const std::string direction = UpperCase(Trim(Value));
    if (direction == "MDHORIZONTAL" || direction == "MDHORIZONTALREVERSE") SetStyle(gstHorizontal);
    else if (direction == "MDVERTICAL" || direction == "MDVERTICALREVERSE") SetStyle(gstVertical);
}

// --- TFxTransparent ----------------------------------------------------------------

void TFxTransparent::Assign(const TPersistent* Source) {
    if (auto* transparent = dynamic_cast<const TFxTransparent*>(Source)) {
        m_color = transparent->m_color;
        m_mode = transparent->m_mode;
        Change();
        return;
    }
    TFxObject::Assign(Source);
}

void TFxTransparent::SetColor(TColor Value) {
    Store(this, m_color, Value);
}

void TFxTransparent::SetMode(TFxTransparentMode Value) {
    Store(this, m_mode, Value);
}

// --- TFx3DCaption ------------------------------------------------------------------

void TFx3DCaption::Copy3D(const TFx3DCaption& Source) {
    // Copies only the 3D fields and does not notify; callers call Change once afterwards.
    std::copy(std::begin(Source.m_depths), std::end(Source.m_depths), m_depths);
    std::copy(std::begin(Source.m_colors), std::end(Source.m_colors), m_colors);
    m_style = Source.m_style;
    m_tracing = Source.m_tracing;
}

void TFx3DCaption::Assign(const TPersistent* Source) {
    if (auto* caption = dynamic_cast<const TFx3DCaption*>(Source)) {
        Copy3D(*caption);
        Change();
        return;
    }
    TFxObject::Assign(Source);
}

void TFx3DCaption::SetIndexedDepth(int Index, int Value) {
    // An index outside 0..1 stores nothing but still notifies.
    if (Index < 0 || Index > 1) {
        Change();
        return;
    }
    // Depths are kept within 0..kFxMaxDepth.
    Store(this, m_depths[Index], std::clamp(Value, 0, kFxMaxDepth));
}

void TFx3DCaption::SetIndexedColor(int Index, TColor Value) {
    if (Index < 0 || Index > 1) {
        Change();
        return;
    }
    Store(this, m_colors[Index], Value);
}

void TFx3DCaption::SetStyle(TFxThreeDStyle Value) {
    Store(this, m_style, Value);
}

void TFx3DCaption::SetTracing(int Value) {
    Store(this, m_tracing, Value);
}

void TFx3DCaption::ReadDepth3D(const std::string& Value) {
    // Held in range before it is an int: a huge number is the deepest, not a wrapped one.
    const int depth = static_cast<int>(std::clamp<long long>(TextToInteger(Value), 0, kFxMaxDepth));
    // Two setters, so up to two notifications.
    SetLightDepth(depth);
    SetShadowDepth(depth);
}

// --- TFxEffectCaption --------------------------------------------------------------

void TFxEffectCaption::Assign(const TPersistent* Source) {
    if (auto* caption = dynamic_cast<const TFxEffectCaption*>(Source)) {
        Copy3D(*caption);
        m_angle = caption->m_angle;
        std::copy(std::begin(caption->m_pos), std::end(caption->m_pos), m_pos);
        Change();
        return;
    }
    // A plain TFx3DCaption source lands in the base Assign, which copies the 3D part and keeps
    // this object's angle and position.
    TFx3DCaption::Assign(Source);
}

void TFxEffectCaption::SetAngle(int Value) {
    // C++ % keeps the dividend's sign, so a second remainder is needed: in degrees, -90 gives -90,
    // +360 gives 270, %360 gives 270; 720 gives 0.
    Store(this, m_angle, ((Value % kFxFullCircle) + kFxFullCircle) % kFxFullCircle);
}

void TFxEffectCaption::SetIndexedPos(int Index, int Value) {
    if (Index < 0 || Index > 1) {
        Change();
        return;
    }
    // Positions are kept within 0..kFxMaxPosition; an index outside 0..1 only notifies.
    Store(this, m_pos[Index], std::clamp(Value, 0, kFxMaxPosition));
}

void TFxEffectCaption::SetPosition(int X, int Y) {
    BeginUpdate();
    SetPosX(X);
    SetPosY(Y);
    EndUpdate(false);
}

// --- TFxSimpleBevel ----------------------------------------------------------------

void TFxSimpleBevel::Assign(const TPersistent* Source) {
    if (auto* bevel = dynamic_cast<const TFxSimpleBevel*>(Source)) {
        std::copy(std::begin(bevel->m_colors), std::end(bevel->m_colors), m_colors);
        m_width = bevel->m_width;
        m_style = bevel->m_style;
        Change();
        return;
    }
    TFxObject::Assign(Source);
}

void TFxSimpleBevel::SetIndexedColor(int Index, TColor Value) {
    if (Index < 0 || Index > 2) {
        Change();
        return;
    }
    Store(this, m_colors[Index], Value);
}

void TFxSimpleBevel::SetWidth(int Value) {
    Store(this, m_width, std::clamp(Value, 0, kFxMaxBevelWidth));
}

void TFxSimpleBevel::SetStyle(TFxSimpleBevelStyle Value) {
    Store(this, m_style, Value);
}

// --- TFxShapeFill ------------------------------------------------------------------

TFxShapeFill::TFxShapeFill()
    : m_bitmap([this](TObject* Sender) { NotifyChange(Sender); }),
      m_gradient([this](TObject* Sender) { NotifyChange(Sender); }) {}

void TFxShapeFill::Assign(const TPersistent* Source) {
    if (auto* fill = dynamic_cast<const TFxShapeFill*>(Source)) {
        // Each setter copies into the owned bitmap, gradient or field; EndUpdate(true) reports the
        // copy to the owner.
        BeginUpdate();
        SetBitmap(fill->Bitmap());
        SetStyle(fill->m_style);
        SetGradient(fill->Gradient());
        SetTileMode(fill->m_tileMode);
        EndUpdate(true);
        return;
    }
    TFxObject::Assign(Source);
}

void TFxShapeFill::SetStyle(TFxFillStyle Value) {
    Store<TFxFillStyle>(this, m_style, Value);
}

void TFxShapeFill::SetTileMode(TFxTileMode Value) {
    Store(this, m_tileMode, Value);
}

bool TFxShapeFill::IsEmpty() const {
    // Brush and gradient fills are never empty; sfBrushBitmap counts as not empty even without a
    // bitmap.
    return m_style == sfNone || (m_style == sfBitmap && m_bitmap->Empty());
}

HPALETTE TFxShapeFill::Palette() const {
    // Bitmaps here carry no palette of their own (24 bits a pixel).
    return m_style == sfGradient ? m_gradient->Palette() : nullptr;
}

// --- TFxFillObject -----------------------------------------------------------------

TFxFillObject::TFxFillObject() : m_brush([this](TObject* Sender) { NotifyChange(Sender); }) {
    // The inherited default style is sfBrush; it is changed to sfNone without telling any owner,
    // so a new fill object paints nothing.
    BeginUpdate();
    SetStyle(sfNone);
    EndUpdate(false);
}

void TFxFillObject::Assign(const TPersistent* Source) {
    // Any other TFxShapeFill source goes to the base Assign, which copies bitmap, style, gradient
    // and tile mode and keeps this object's brush and options.
    if (auto* fill = dynamic_cast<const TFxFillObject*>(Source)) {
        BeginUpdate();
        SetBrush(fill->Brush());
        SetOptions(fill->m_options);
        SetBitmap(fill->Bitmap());
        SetGradient(fill->Gradient());
        SetStyle(fill->Style());
        SetTileMode(fill->TileMode());
        EndUpdate(true);
        return;
    }
    TFxShapeFill::Assign(Source);
}

void TFxFillObject::SetOptions(TFxFillOptions Value) {
    // Only the three known option bits are kept.
    Store(this, m_options, Value & kFxAllFillOptions);
}

bool TFxFillObject::IsTransparent() const {
    // Mirrors PaintFill: a hatched brush without foFillInner, and an uncentred or centred bitmap
    // without foFillInner, leave gaps; solid brushes, stretched or tiled bitmaps and gradients
    // cover Rect.
    const bool fillInner = m_options & (1u << foFillInner);
    switch (Style()) {
    case sfNone: return true;
    case sfBrush: return !(m_brush->Style() == bsSolid || fillInner);
    case sfBitmap: return (TileMode() == tmNone || TileMode() == tmCenter) && !fillInner;
    default: return false;
    }
}

bool TFxFillObject::FillRect(TCanvas* Canvas, const TRect& Rect, TColor Color) {
    // An offscreen gradient lands inside Rect by itself.
    if (Style() == sfGradient && (m_options & (1u << foGrUseBitmap))) return PaintFill(Canvas, Rect, Color);
    const int saved = Canvas->SaveDC();
    bool painted = false;
    TBrush brush;
    // On an exception the device context is restored before rethrowing, so the clip never outlives
    // the call.
    try {
        Canvas->IntersectClipRect(Rect);
        painted = PaintFill(Canvas, Rect, Color);
        // The brush is copied out before RestoreDC.
        brush.Assign(Canvas->Brush());
    } catch (...) {
        Canvas->RestoreDC(saved);
        throw;
    }
    Canvas->RestoreDC(saved);
    // Only the clipping goes back: the brush stays as the fill chose it, for a caption
    // painted over the fill in the fill's colour.
    Canvas->Brush()->Assign(&brush);
    return painted;
}

bool TFxFillObject::PaintFill(TCanvas* Canvas, const TRect& Rect, TColor Color) {
    const bool fillInner = m_options & (1u << foFillInner);
    switch (Style()) {
    // False for no style or an empty bitmap tells the caller nothing was painted.
    case sfNone: return false;
    case sfBrushBitmap:
        // The brush is cleared of the fill's bitmap right after use.
        Canvas->Brush()->SetBitmap(Bitmap());
        Canvas->FillRect(Rect);
        Canvas->Brush()->SetBitmap(nullptr);
        return true;
    case sfBrush:
        Canvas->Brush()->Assign(m_brush.get());
        Canvas->Pen()->SetColor(Color);
        // A hatch paints only its lines; the background colour fills the gaps between them with
        // Color.
        if (m_brush->Style() != bsSolid) Canvas->SetBkColor(ColorToRGB(Color));
        Canvas->FillRect(Rect);
        return true;
    case sfBitmap: {
        if (Bitmap()->Empty()) return false;
        // Indexed by TFxTileMode: tmNone 0, tmCenter dbCenter, tmStretch dbStretch, tmTile dbTile.
        static const unsigned kTileFlags[] = {0, dbCenter, dbStretch, dbTile};
        // Modes that leave a margin get Color painted first when foFillInner is set, which is why
        // IsTransparent calls them opaque.
        if ((TileMode() == tmNone || TileMode() == tmCenter) && fillInner) {
            Canvas->Brush()->SetStyle(bsSolid);
            Canvas->Brush()->SetColor(Color);
            Canvas->FillRect(Rect);
        }
        DrawBitmapNoClip(Canvas, Rect, Bitmap(), Color, kTileFlags[TileMode()]);
        return true;
    }
    case sfGradient:
        // foGrUseBitmap selects gfOffscreen, the case FillRect hands over without clipping.
        FillGradient(Canvas, Rect, Gradient()->Style(), (m_options & (1u << foGrUseBitmap)) ? gfOffscreen : 0,
                     &Gradient()->Colors());
        return true;
    }
    // Reached only for a style value outside TFxFillStyle's named values.
    return false;
}

// --- TFxShadow ---------------------------------------------------------------------

void TFxShadow::Assign(const TPersistent* Source) {
    if (auto* shadow = dynamic_cast<const TFxShadow*>(Source)) {
        m_color = shadow->m_color;
        m_depth = shadow->m_depth;
        m_style = shadow->m_style;
        Change();
        return;
    }
    TFxObject::Assign(Source);
}

void TFxShadow::SetColor(TColor Value) {
    Store(this, m_color, Value);
}

void TFxShadow::SetDepth(int Value) {
    // Depth is kept within 0..kFxMaxShadowDepth.
    Store(this, m_depth, std::clamp(Value, 0, kFxMaxShadowDepth));
}

void TFxShadow::SetStyle(TFxShadowStyle Value) {
    Store(this, m_style, Value);
}

// --- TFxCaption --------------------------------------------------------------------

void KeepRotatableFont(TFont* Font, TFxEffectCaption* FontFx, TObject* Sender) {
    // Upright text, or a TrueType face, needs no change.
    if (FontFx->Angle() == 0 || IsTrueTypeFont(Font->Name())) return;
    // The font caused the change, so the effect yields: SetAngle(0) means the next pass returns at
    // once.
    if (Sender == Font) FontFx->SetAngle(0);
    else Font->SetName("Arial");
}

TFxCaption::TFxCaption()
    : m_font([this](TObject* Sender) { FontChanged(Sender); }),
      m_fontFx([this](TObject* Sender) { FontChanged(Sender); }) {}

void TFxCaption::FontChanged(TObject* Sender) {
    // The rule runs before the owner is told, so the owner sees the corrected font or angle.
    KeepRotatableFont(m_font.get(), m_fontFx.get(), Sender);
    NotifyChange(Sender);
}

void TFxCaption::Assign(const TPersistent* Source) {
    if (auto* caption = dynamic_cast<const TFxCaption*>(Source)) {
        BeginUpdate();
        SetAlignment(caption->m_alignment);
        SetCaption(caption->m_caption);
        SetFont(caption->Font());
        SetFontFx(caption->FontFx());
        SetMultiLine(caption->m_multiLine);
        EndUpdate(true);
        return;
    }
    TFxObject::Assign(Source);
}

void TFxCaption::SetAlignment(TFxAlignment Value) {
    Store(this, m_alignment, Value);
}

void TFxCaption::SetCaption(const std::string& Value) {
    Store(this, m_caption, Value);
}

void TFxCaption::SetMultiLine(bool Value) {
    Store(this, m_multiLine, Value);
}

void TFxCaption::PaintCaption(TCanvas* Canvas, const TRect& Rect, TColor Color, unsigned Flags) {
    const bool showAccel = Flags & etShowAccel;
    unsigned format = AlignmentTextFormat(m_alignment) | DT_EXPANDTABS | DT_WORDBREAK;
    // Without etShowAccel an ampersand is drawn as itself rather than underlining the next
    // character.
    if (!showAccel) format |= DT_NOPREFIX;
    TRect textRect = Rect;
    // Rotated text is drawn as one line; for any alignment other than top-left AlignEffectText
    // places it in textRect, top-left keeps Rect.
    if (m_fontFx->Angle() != 0) {
        format |= DT_SINGLELINE;
        if (m_alignment != agTopLeft)
            AlignEffectText(m_alignment, m_caption, m_fontFx.get(), textRect, showAccel, m_multiLine, m_font.get(), Rect);
    } else if (!m_multiLine) {
        format |= DT_SINGLELINE;
    } else if (m_alignment >= agCenterLeft) {
        AlignEffectText(m_alignment, m_caption, m_fontFx.get(), textRect, showAccel, m_multiLine, m_font.get(), Rect);
    }
    TFxCanvasState saved(Canvas);
    Canvas->Brush()->SetColor(Color);
    // A clear brush draws the letters without a filled box behind them.
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->SetFont(m_font.get());
    DrawEffectText(Canvas, m_caption, m_fontFx.get(), &Rect, Flags, format, textRect);
}
