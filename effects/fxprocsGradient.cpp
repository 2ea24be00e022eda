// Gradients: the colour list and its palette, and the painting of the list in each style.
#include <memory>

#include "effects/fxprocs.h"

void BuildGradientColors(TColor StartColor, TColor EndColor, int Count, std::vector<TColor>* List) {
    // On these inputs List keeps its old contents; otherwise it is cleared and refilled.
    if (!List || Count < 1) return;
    List->clear();
    const TColor start = ColorToRGB(StartColor), end = ColorToRGB(EndColor);
    const int r1 = GetRValue(start), g1 = GetGValue(start), b1 = GetBValue(start);
    // One colour is the start colour: the step below would divide by zero.
    const int steps = Count > 1 ? Count - 1 : 1;
    // Step 0 adds nothing and step Count-1 adds the whole difference, so both ends are exact. With
    // red going from 0 to 200 over Count 3, the reds are 0, 100 and 200.
    for (int i = 0; i < Count; ++i)
        List->push_back(RGB(r1 + MulDiv(i, GetRValue(end) - r1, steps), g1 + MulDiv(i, GetGValue(end) - g1, steps),
                            b1 + MulDiv(i, GetBValue(end) - b1, steps)));
}

std::unique_ptr<TFxPalette> CreateGradientPalette(const std::vector<TColor>* List) {
    if (!List || List->empty()) return nullptr;
    auto palette = std::make_unique<TFxPalette>();
    // The palette takes its own copy of the colours, so later changes to List do not reach it.
    palette->Entries = *List;
    return palette;
}

namespace {

// Paints the colours with the canvas's (solid) brush and no pen, the start rectangle
// at (x, y).
void PaintGradient(TCanvas* Canvas, int x, int y, int w, int h, TFxGradientStyle Style,
                   const std::vector<TColor>& Colors) {
    const int n = static_cast<int>(Colors.size());
    TRect start = Rect(0, 0, w, h);
    // Centre styles start from an empty rectangle at the middle, and corner styles from a
    // one-pixel rectangle at their corner.
    switch (Style) {
    case gstHorizontal:
    case gstVertical: break;
    case gstSquare:
    case gstElliptic: start = Rect(w / 2, h / 2, w / 2, h / 2); break;
    case gstTopLeft: start = Rect(0, 0, 1, 1); break;
    case gstTopRight: start = Rect(w, 1, w + 1, 0); break;
    case gstBottomLeft: start = Rect(1, h, 0, h + 1); break;
    case gstBottomRight: start = Rect(w, h, w + 1, h + 1); break;
    }
    OffsetRect(start, x, y);
    TBrush* brush = Canvas->Brush();
    if (Style == gstHorizontal) {
        // Strip i spans MulDiv(i, w, n) to MulDiv(i+1, w, n), so the strips tile the width without
        // gaps. With w = 12 and n = 4 the edges are 0, 3, 6, 9 and 12.
        for (int i = 0; i < n; ++i) {
            brush->SetColor(Colors[i]);
            Canvas->FillRect(Rect(start.Left + MulDiv(i, w, n), start.Top, start.Left + MulDiv(i + 1, w, n), start.Bottom));
        }
        return;
    }
    // The shape of colour i spans (i+1)/n of the size. The last colour fills first and largest,
    // and each earlier colour paints a smaller shape over it, ending with colour 0.
    for (int i = n - 1; i >= 0; --i) {
        brush->SetColor(Colors[i]);
        const int dx = MulDiv(i + 1, w, n), dy = MulDiv(i + 1, h, n);
        const int cx = start.Left, cy = start.Top;
        switch (Style) {
        case gstVertical:
            Canvas->FillRect(Rect(start.Left, start.Top + MulDiv(i, h, n), start.Right, start.Top + dy));
            break;
        case gstSquare: Canvas->Rectangle(cx - dx / 2, cy - dy / 2, cx + dx / 2 + 2, cy + dy / 2 + 2); break;
        case gstElliptic: {
            // 5/7 of the step: the largest ellipse covers the corners.
            const int rx = static_cast<int>(Round(static_cast<long double>(dx) * 5 / 7));
            const int ry = static_cast<int>(Round(static_cast<long double>(dy) * 5 / 7));
            Canvas->Ellipse(cx - rx, cy - ry, cx + rx, cy + ry);
            break;
        }
        case gstTopLeft: Canvas->Rectangle(start.Left, start.Top, start.Right + dx, start.Bottom + dy); break;
        case gstTopRight: Canvas->Rectangle(start.Left - dx, start.Top + dy, start.Right, start.Bottom); break;
        case gstBottomLeft: Canvas->Rectangle(start.Left + dx, start.Top - dy, start.Right, start.Bottom); break;
        case gstBottomRight: Canvas->Rectangle(start.Left - dx, start.Top - dy, start.Right, start.Bottom); break;
        case gstHorizontal: break;
        }
    }
}

void PrepareBrush(TCanvas* Canvas) {
    // Clearing the brush bitmap makes fills use the solid colour. The clear pen means Rectangle
    // and Ellipse draw no outline.
    Canvas->Brush()->SetBitmap(nullptr);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Pen()->SetStyle(psClear);
    Canvas->Pen()->SetMode(pmCopy);
}

}  // namespace

void FillGradient(TCanvas* Canvas, const TRect& Rect, TFxGradientStyle Style, unsigned Flags,
                  const std::vector<TColor>* List) {
    if (!List || List->empty() || IsRectEmpty(Rect)) return;
    const int w = Rect.Width(), h = Rect.Height();
    // Shapes are cut at the bitmap's edges, and the canvas gets a single Draw. gfClip is not
    // looked at on this path.
    if (Flags & gfOffscreen) {
        TBitmap offscreen;
        offscreen.SetSize(w, h);
        PrepareBrush(offscreen.Canvas());
        PaintGradient(offscreen.Canvas(), 0, 0, w, h, Style, *List);
        Canvas->Draw(Rect.Left, Rect.Top, &offscreen);
        return;
    }
    // The clipping and the brush and pen changes are undone when this returns.
    TFxCanvasState saved(Canvas);
    if (Flags & gfClip) Canvas->IntersectClipRect(Rect);
    PrepareBrush(Canvas);
    PaintGradient(Canvas, Rect.Left, Rect.Top, w, h, Style, *List);
}
