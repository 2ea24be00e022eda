// Effect text: measuring and placing a text with its 3D effect or rotation, and drawing
// it in passes (light, shadow, face). Also the alignment helpers.
#include <algorithm>
#include <cmath>

#include "effects/fxobjs.h"
#include "effects/fxprocs.h"
#include "effects/fxutils.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// The caption's angle when it is a rotated one, else 0.
int RotationOf(const TFx3DCaption* Caption) {
    auto* effect = dynamic_cast<const TFxEffectCaption*>(Caption);
    return effect ? effect->Angle() : 0;
}

// How far the 3D passes of a style reach beyond the face, right and down.
int EffectDepth(const TFx3DCaption& Caption, TFxThreeDStyle Style) {
    switch (Style) {
    case tdSunken:
    case tdRaised: return Caption.LightDepth();
    case tdSunkenShadow:
    case tdRaisedShadow:
    case tdPColorSunken:
    // Light and shadow stack, so their depths add: a light depth of 2 and a shadow depth of 3
    // reach 5.
    case tdPColorRaised: return Caption.LightDepth() + Caption.ShadowDepth();
    case tdShadow: return Caption.ShadowDepth();
    case tdNone: break;
    }
    return 0;
}

// One drawing of the text: moved by (Move, Move) from the previous one, in Color.
struct TextPass {
    // Move is added to both X and Y, so a pass sits at the sum of the moves so far.
    int Move;
    TColor Color;
};

// The passes of a 3D style, the face last.
std::vector<TextPass> TextPasses(const TFx3DCaption& Caption, TFxThreeDStyle Style, TColor Face) {
    const int l = Caption.LightDepth(), s = Caption.ShadowDepth();
    const TColor light = Caption.LightColor(), shadow = Caption.ShadowColor();
    // Tracing tdRaisedShadow with l 1 and s 2: the shadow lands at 3, the light at 0 and the face
    // at 1. No pass goes past l + s, which matches EffectDepth.
    switch (Style) {
    case tdSunken: return {{l, light}, {-l, Face}};
    case tdRaised: return {{0, light}, {l, Face}};
    case tdSunkenShadow:
    case tdPColorSunken: return {{0, shadow}, {l + s, light}, {-l, Face}};
    case tdRaisedShadow:
    case tdPColorRaised: return {{l + s, shadow}, {-(l + s), light}, {l, Face}};
    case tdShadow: return {{s, shadow}, {-s, Face}};
    case tdNone: break;
    }
    // tdNone, or any other value, draws the face alone with no offset.
    return {{0, Face}};
}

}  // namespace

// Alignment counts row-major over a 3x3 grid: value / 3 gives the row (top, middle, bottom) and
// value % 3 the column (left, centre, right). Value 4 centres a 100x20 Inner in 0,0,200,50 at
// 50,15. Inner's size is kept and its position ignored; an Inner larger than Outer gets a negative
// offset.
TRect AlignRectInRect(TFxAlignment Alignment, const TRect& Inner, const TRect& Outer) {
    const int w = Inner.Width(), h = Inner.Height();
    const int row = static_cast<int>(Alignment) / 3, column = static_cast<int>(Alignment) % 3;
    const int y = row == 0 ? 0 : row == 1 ? (Outer.Height() - h) / 2 : Outer.Height() - h;
    const int x = column == 0 ? 0 : column == 1 ? (Outer.Width() - w) / 2 : Outer.Width() - w;
    return Bounds(Outer.Left + x, Outer.Top + y, w, h);
}

// Uses the same grid as AlignRectInRect, turned into DrawText flags; the values 0 to 8 index the
// tables.
unsigned AlignmentTextFormat(TFxAlignment Alignment) {
    static const unsigned kRows[] = {DT_TOP, DT_VCENTER, DT_BOTTOM};
    static const unsigned kColumns[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    return kRows[static_cast<int>(Alignment) / 3] | kColumns[static_cast<int>(Alignment) % 3];
}

void MeasureEffectText(TCanvas* Canvas, const std::string& Text, TFx3DCaption* Caption, int BevelExt,
                       bool ShowAccel, bool MultiLine, const TFont* Font, TRect& Rect) {
    TFxCanvasState saved(Canvas);
    Canvas->SetFont(Font);
    const int growth = Caption ? EffectDepth(*Caption, Caption->Style()) : 0;
    // Tracing widens the text in either mode, as the drawing applies it.
    if (Caption) Canvas->SetTextCharacterExtra(Caption->Tracing());
    const int angle = RotationOf(Caption);
    if (angle != 0) {
        // TextExtent measures one line, so a rotated text ignores MultiLine.
        const TSize text = Canvas->TextExtent(Text);
        Rect = ::Rect(0, 0, text.cx + growth, text.cy + growth);
        // Rect becomes the size of the box around the text turned by the angle, placed at the
        // origin.
        RotatedRectBounds(Rect, angle);
        // The start point of the text, so that its middle falls on the box's middle.
        const int half = std::max(0, EffectDepth(*Caption, Caption->Style()) / 2 - 1);
        const long double a = angle * kPi / 180, c = std::cos(a), s = std::sin(a);
        const int cx = Rect.Left + Rect.Width() / 2, cy = Rect.Top + Rect.Height() / 2;
        // At 90 degrees c is 0 and s is 1, so the start is (cx - hh, cy + hw), below the middle,
        // and the text rises from there.
        const int hw = text.cx / 2, hh = text.cy / 2;
        // The cast holds because RotationOf returns non-zero only for a TFxEffectCaption.
        // DrawEffectText reads this position back.
        static_cast<TFxEffectCaption*>(Caption)->SetPosition(static_cast<int>(Round(cx - c * hw - s * hh)) - half,
                                                             static_cast<int>(Round(cy + s * hw - c * hh)) - half);
    } else {
        // Clears a start point left over from an earlier rotated measure.
        if (auto* effect = dynamic_cast<TFxEffectCaption*>(Caption)) effect->SetPosition(0, 0);
        // An empty line, or a lone accelerator mark, still takes a line's height.
        const std::string text = Text.empty() || (ShowAccel && Text == "&") ? std::string(" ") : Text;
        // DT_CALCRECT makes DrawText size Rect instead of drawing; with DT_WORDBREAK, the width
        // Rect comes in with is the wrapping width.
        unsigned format = DT_CALCRECT | DT_EXPANDTABS;
        if (MultiLine) format |= DT_WORDBREAK;
        if (!ShowAccel) format |= DT_NOPREFIX;
        Canvas->DrawText(text, Rect, format);
        Rect.Right += growth;
        Rect.Bottom += growth;
    }
    // Adds room for a bevel on each side plus a pixel each: BevelExt 2 adds 6 to both width and
    // height.
    Rect.Right += (BevelExt + 1) * 2;
    Rect.Bottom += (BevelExt + 1) * 2;
}

void MeasureEffectTextScreen(const std::string& Text, TFx3DCaption* Caption, int BevelExt, bool ShowAccel,
                             bool MultiLine, const TFont* Font, TRect& Rect) {
    // A canvas of its own, so callers without one can measure.
    TCanvas canvas;
    MeasureEffectText(&canvas, Text, Caption, BevelExt, ShowAccel, MultiLine, Font, Rect);
}

void AlignEffectText(TFxAlignment Alignment, const std::string& Text, TFx3DCaption* Caption, TRect& Rect,
                     bool ShowAccel, bool MultiLine, const TFont* Font, const TRect& Bounds) {
    TRect measured = Bounds;
    // One pixel narrower than Bounds gives the wrapping width. The bevel counts as 0, so only the
    // text and its effect are placed.
    --measured.Right;
    MeasureEffectTextScreen(Text, Caption, 0, ShowAccel, MultiLine, Font, measured);
    Rect = AlignRectInRect(Alignment, measured, Bounds);
}

void DrawEffectText(TCanvas* Canvas, const std::string& Text, TFx3DCaption* Caption, const TRect* ClipRect,
                    unsigned Flags, unsigned Format, const TRect& Rect) {
    if (Text.empty() || IsRectEmpty(Rect)) return;
    TFxCanvasState saved(Canvas);
    // Without a caption, the text is drawn once, plain, unclipped.
    if (!Caption) {
        TRect r = Rect;
        Canvas->DrawText(Text, r, Format);
        return;
    }
    const int angle = RotationOf(Caption);
    if (Flags & etClip) Canvas->IntersectClipRect(ClipRect ? *ClipRect : Rect);
    TFxThreeDStyle style = Caption->Style();
    TColor face;
    if (Flags & etEnabled) {
        // The PColor styles draw the face in the brush colour, so only the light and shadow passes
        // outline the letters.
        face = style == tdPColorSunken || style == tdPColorRaised ? Canvas->Brush()->Color() : Canvas->Font()->Color();
    } else {
        face = clGrayText;
        // A disabled text is gray and, with etDisabledSunken, sunken whatever the caption's style.
        if (Flags & etDisabledSunken) style = tdSunken;
    }
    TPoint at = Rect.TopLeft();
    if (angle != 0) {
        // Escapement counts tenths of a degree.
        Canvas->Font()->SetEscapement(angle * 10);
        const auto* effect = static_cast<const TFxEffectCaption*>(Caption);
        // This is the start point that MeasureEffectText stored, relative to Rect's top-left.
        at = Point(Rect.Left + effect->PosX(), Rect.Top + effect->PosY());
    }
    if (Caption->Tracing() != 0) Canvas->SetTextCharacterExtra(Caption->Tracing());
    // A clear brush keeps each pass from painting a background over the passes before it.
    Canvas->Brush()->SetStyle(bsClear);

    const std::vector<TextPass> passes = TextPasses(*Caption, style, face);
    TRect textRect = Rect;
    // Takes back the effect room added when measuring, so DrawText wraps and aligns the face in
    // the text's own width.
    textRect.Right -= EffectDepth(*Caption, style);
    for (const TextPass& pass : passes) {
        Canvas->Font()->SetColor(pass.Color);
        at.X += pass.Move;
        at.Y += pass.Move;
        OffsetRect(textRect, pass.Move, pass.Move);
        if (angle != 0) {
            Canvas->ExtTextOut(at.X, at.Y, 0, nullptr, Text);
        } else {
            TRect r = textRect;
            Canvas->DrawText(Text, r, Format);
        }
    }
}

bool IsTrueTypeFont(const std::string& FaceName) {
    TFont font;
    font.SetName(FaceName);
    return font.IsTrueType();
}
