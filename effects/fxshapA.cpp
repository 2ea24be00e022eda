/*
 * Builds outline point lists for the shape kinds and paints shapes from them.
 * DrawLightShapeOutline fills a TFxPointList with two halves: the outer points, pushed right and
 * down by the shadow depth, and an inner copy inset by half the bevel pen. DrawShape moves that
 * list into canvas coordinates and paints the shadow from the first half. It then shifts the list
 * up-left by the depth and paints the body and the bevel edges from the second half. A
 * TOutlineRestore undoes both shifts when the call ends. DrawTextWithFill masks a tiled fill
 * bitmap into the letters of a text bitmap, and DrawShape uses it for bitmap fills.
 */
#include "effects/fxshapA.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long double kSqrt2 = 1.4142135623730950488L;
constexpr long double kOctagonDivisor = 3.4142135623730950488L;  // 2 + sqrt(2)
constexpr long double kPi = 3.141592653589793238462643383279502884L;
// The inner corners of the star lie at this share of the outer radius.
constexpr long double kStarInner = 0.381966011250105151795L;

int Round0(long double value) {
    return static_cast<int>(Round(value));
}

// The outer points of a polygon kind (3-10) in the box.
std::vector<TPoint> PolygonPoints(int Kind, const TRect& box) {
    // The middle is rounded down toward the left and top edges; it places the apexes and the
    // diamond's points.
    const int l = box.Left, t = box.Top, r = box.Right, b = box.Bottom;
    const int cx = (r - l) / 2 + l, cy = (b - t) / 2 + t;
    switch (Kind) {
    case 3: return {Point(cx, t), Point(r, b), Point(l, b)};
    case 4: return {Point(l, t), Point(r, cy), Point(l, b)};
    case 5: return {Point(l, t), Point(r, t), Point(cx, b)};
    case 6: return {Point(r, t), Point(l, cy), Point(r, b)};
    case 7: return {Point(cx, t), Point(r, cy), Point(cx, b), Point(l, cy)};
    case 8: {
        // The hexagon's side corners sit at a fifth and four fifths of the height: a height of 100
        // gives v = 20, so they sit at t + 20 and t + 80.
        const int v = Round0((b - t) * 0.2L);
        return {Point(cx, t), Point(r, t + v), Point(r, t + 4 * v), Point(cx, b), Point(l, t + 4 * v), Point(l, t + v)};
    }
    case 9: {
        // With a corner cut of a and an edge across of a times sqrt(2), the width is a(2 +
        // sqrt(2)): a width of 100 gives a = 29 and a2 = 29 + 41 = 70, so the top edge runs from l
        // + 29 to l + 70.
        const int a = Round0((r - l) / kOctagonDivisor), bb = Round0((b - t) / kOctagonDivisor);
        const int a2 = a + Round0(a * kSqrt2), b2 = bb + Round0(bb * kSqrt2);
        return {Point(l + a, t),  Point(l + a2, t), Point(r, t + bb), Point(r, t + b2),
                Point(l + a2, b), Point(l + a, b),  Point(l, t + b2), Point(l, t + bb)};
    }
    default: {
        // Five outer points on the box's ellipse, starting at the top, with the inner
        // corners between them.
        std::vector<TPoint> points;
        const long double rx = (r - l) / 2.0L, ry = (b - t) / 2.0L;
        // Even steps are outer points and odd steps are inner corners, 36 degrees apart. Because y
        // grows downward, the points run clockwise on screen.
        for (int i = 0; i < 10; ++i) {
            const long double angle = -kPi / 2 + i * kPi / 5, share = i % 2 == 0 ? 1 : kStarInner;
            // The first point is set exactly at the top middle, so rounding cannot move the tip.
            points.push_back(i == 0 ? Point(cx, t)
                                    : Point(cx + Round0(rx * share * std::cos(angle)), cy + Round0(ry * share * std::sin(angle))));
        }
        return points;
    }
    }
}

// Copies Count points from index First onward. DrawShape reads one half of the outline with it.
std::vector<TPoint> ListPoints(const TFxPointList* List, int First, int Count) {
    std::vector<TPoint> points;
    for (int i = First; i < First + Count; ++i) {
        TPoint p;
        GetListPoint(List, i, p);
        points.push_back(p);
    }
    return points;
}

// Kind 0, 1 or 2 from two corner points (and a corner size), else a polygon.
void DrawOutline(TCanvas* Canvas, int Kind, const std::vector<TPoint>& Points, const TPoint& Corner) {
    switch (Kind) {
    case kFxShapeEllipse: Canvas->Ellipse(Points[0].X, Points[0].Y, Points[1].X, Points[1].Y); break;
    case kFxShapeRectangle: Canvas->Rectangle(Points[0].X, Points[0].Y, Points[1].X, Points[1].Y); break;
    case kFxShapeRoundRect:
        Canvas->RoundRect(Points[0].X, Points[0].Y, Points[1].X, Points[1].Y, Corner.X, Corner.Y);
        break;
    default: Canvas->Polygon(Points); break;
    }
}

int BevelWidth(const TFxSimpleBevel* Bevel) {
    // A missing bevel counts as width 0, which DrawShape treats as no pen.
    return Bevel ? Bevel->Width() : 0;
}

// Gives the caller's outline back in its own coordinates, however painting ends.
struct TOutlineRestore {
    TFxPointList* list;
    // These fields accumulate each shift that DrawShape applies, negated, so the destructor
    // applies the total in one move.
    int dx, dy;
    ~TOutlineRestore() { OffsetPointList(list, dx, dy); }
};

}  // namespace

// Shifts a raw array in place; DrawShape uses it to bring inner points back into the shape
// bitmap's own coordinates.
void OffsetPoints(TPoint* Points, int Count, int Dx, int Dy) {
    for (int i = 0; i < Count; ++i) {
        Points[i].X += Dx;
        Points[i].Y += Dy;
    }
}

void OffsetPointList(TFxPointList* List, int Dx, int Dy) {
    // A null list is left alone, so a restore with nothing to move is harmless.
    if (!List) return;
    for (int i = 0; i < List->Count(); ++i) {
        TPoint p;
        GetListPoint(List, i, p);
        SetListPoint(List, i, Point(p.X + Dx, p.Y + Dy));
    }
}

void DrawLightShapeOutline(const TRect& Rect, int Kind, TFxPointList* List, const TFxShadow* Shadow,
                           const TFxSimpleBevel* Bevel, int CornerPercent, bool Square) {
    if (!List) return;
    List->Clear();
    const int w = Rect.Width(), h = Rect.Height();
    // Only a shadow with a style other than hssNone takes room; the outline then starts at (depth,
    // depth) and leaves that margin for the shadow.
    const int depth = Shadow && Shadow->Style() != hssNone ? Shadow->Depth() : 0;
    // The pen of width wb is centred on the inner line, so r insets the top-left and s insets the
    // bottom-right. Width 3 gives 1 and 1, and width 4 gives 2 and 1.
    const int wb = BevelWidth(Bevel), r = wb / 2, s = (wb - 1) / 2;
    TRect box = ::Rect(depth, depth, w, h);
    if (Square) {
        // A Square shape is centred on the shorter side: for 100x60 with no shadow, dx = 20 and
        // the box is 20,0 to 80,60.
        const int dx = h < w ? (w - h) / 2 : 0, dy = h < w ? 0 : (h - w) / 2;
        box = ::Rect(depth + dx, depth + dy, w - dx, h - dy);
    }
    if (Kind == kFxShapeEllipse || Kind == kFxShapeRectangle || Kind == kFxShapeRoundRect) {
        // The corner size is a share of the smaller side without the shadow: 80x60, no shadow and
        // 25 percent give 15.
        const int corner = std::min(w - depth, h - depth) * CornerPercent / 100;
        AddListPoint(List, box.TopLeft());
        AddListPoint(List, box.BottomRight());
        if (Kind == kFxShapeRoundRect) AddListPoint(List, Point(corner, corner));
        AddListPoint(List, Point(box.Left + r, box.Top + r));
        AddListPoint(List, Point(box.Right - s, box.Bottom - s));
        if (Kind == kFxShapeRoundRect) AddListPoint(List, Point(corner, corner));
        return;
    }
    // Kinds above the last one clamp to the star; kinds 0 to 2 never reach here.
    const std::vector<TPoint> outer = PolygonPoints(std::clamp(Kind, 3, kFxShapeLastKind), box);
    const int cx = (box.Right - box.Left) / 2 + box.Left, cy = (box.Bottom - box.Top) / 2 + box.Top;
    for (const TPoint& p : outer) AddListPoint(List, p);
    // Inwards by half the pen: r on the top and left, s on the bottom and right.
    for (const TPoint& p : outer)
        AddListPoint(List, Point(p.X < cx ? p.X + r : p.X > cx ? p.X - s : p.X, p.Y < cy ? p.Y + r : p.Y > cy ? p.Y - s : p.Y));
}

void DrawShape(const TRect& Rect, TCanvas* Canvas, int Kind, TColor BackColor, TColor Color, TBitmap* FillBitmap,
               const TFxShadow* Shadow, const TFxSimpleBevel* Bevel, int CornerPercent, const TBrush* Brush,
               bool Square, TFxPointList* List) {
    Color = ColorToRGB(Color);
    const int w = Rect.Width(), h = Rect.Height();
    const int wb = BevelWidth(Bevel), r = wb / 2, s = (wb - 1) / 2;
    const int depth = Shadow && Shadow->Style() != hssNone ? Shadow->Depth() : 0;
    TBrush brush;  // the body's brush, apart from the canvas's own, which is changed below
    if (Brush) brush.Assign(Brush);
    TFxPointList temporary;
    // A caller's List is used as it is, so it must already hold an outline from
    // DrawLightShapeOutline for the same kind.
    TFxPointList* outline = List;
    if (!outline) {
        outline = &temporary;
        DrawLightShapeOutline(Rect, Kind, outline, Shadow, Bevel, CornerPercent, Square);
    }
    TFxCanvasState saved(Canvas);
    OffsetPointList(outline, Rect.Left, Rect.Top);
    // Set up right after the shift, so the caller's list is always moved back when the call ends.
    TOutlineRestore restore{outline, -Rect.Left, -Rect.Top};

    const bool boxKind = Kind == kFxShapeEllipse || Kind == kFxShapeRectangle || Kind == kFxShapeRoundRect;
    // The outer and inner halves have equal size: 2 or 3 points for the box kinds, and half the
    // list for polygons.
    const int count = boxKind ? (Kind == kFxShapeRoundRect ? 3 : 2) : outline->Count() / 2;
    TPoint corner;
    if (Kind == kFxShapeRoundRect) GetListPoint(outline, 2, corner);

    if (depth > 0) {
        Canvas->Pen()->SetStyle(psClear);
        // A tracing shadow paints through the pattern bitmap for its colour. EnsureFxApplication
        // is called first because FxApplication supplies the pattern. Other shadows fill solid in
        // the shadow colour.
        if (Shadow->Style() == hssTracing) {
            EnsureFxApplication();
            Canvas->Brush()->SetBitmap(FxApplication->PatternBitmap(Shadow->Color()));
            Canvas->Pen()->SetMode(pmMask);
        } else {
            Canvas->Brush()->SetBitmap(nullptr);
            Canvas->Brush()->SetStyle(bsSolid);
            Canvas->Brush()->SetColor(Shadow->Color());
        }
        // The shadow uses the outer points, which still sit depth to the right and below the body.
        DrawOutline(Canvas, Kind, ListPoints(outline, 0, count), corner);
        // The pattern is dropped so that it does not carry into the body's brush.
        Canvas->Brush()->SetBitmap(nullptr);
    }
    // The body is drawn at the top-left of Rect, with the shadow showing past its right and
    // bottom.
    OffsetPointList(outline, -depth, -depth);
    restore.dx += depth;
    restore.dy += depth;
    const std::vector<TPoint> inner = ListPoints(outline, count, count);

    // The first pass fills the body. The second pass draws it again, opaque for patterned brushes,
    // or, with a fill bitmap, as the outline only.
    for (int pass = 0; pass < 2; ++pass) {
        Canvas->Pen()->SetMode(pmCopy);
        if (wb == 0) {
            Canvas->Pen()->SetStyle(psClear);
        } else {
            Canvas->Pen()->SetStyle(psSolid);
            Canvas->Pen()->SetWidth(wb);
            Canvas->Pen()->SetColor(Bevel->Color());
        }
        // With a raised or inset bevel, the pen takes the body's colour, and the coloured edges
        // are drawn over it afterwards.
        if (Bevel && Bevel->Style() != sbNormal) Canvas->Pen()->SetColor(brush.Color());
        if (!FillBitmap) {
            Canvas->Brush()->Assign(&brush);
            // On the second pass, a hatched or other non-solid brush gets BackColor between its
            // lines.
            if (pass == 1 && brush.Style() != bsSolid) {
                Canvas->SetBkColor(BackColor);
                Canvas->SetBkMode(OPAQUE);
            }
            DrawOutline(Canvas, Kind, inner, corner);
        } else if (pass == 0) {
            // The shape in white on Color, so that the fill shows through the white.
            TBitmap shape;
            FillBitmapColor(&shape, ::Rect(0, 0, w, h), Color);
            TCanvas* c = shape.Canvas();
            // The shape bitmap gets the same pen, so its white area matches the body's edge.
            c->Pen()->Assign(Canvas->Pen());
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(clWhite);
            std::vector<TPoint> local = inner;
            // The inner points are in canvas coordinates, while the bitmap starts at 0,0 for
            // Rect's top-left.
            OffsetPoints(local.data(), static_cast<int>(local.size()), -Rect.Left, -Rect.Top);
            DrawOutline(c, Kind, local, corner);
            DrawTextWithFill(Canvas, Bounds(Rect.Left, Rect.Top, w, h), &shape, Color, clWhite, FillBitmap);
        } else {
            // Only the pen is drawn now, over the fill that the first pass put down.
            Canvas->Brush()->SetStyle(bsClear);
            DrawOutline(Canvas, Kind, inner, corner);
        }
    }

    if (wb > 0 && Bevel->Style() != sbNormal) {
        // An inset bevel puts the shadow colour on the top and left and the light colour on the
        // bottom and right; any other bevel style reverses them.
        const TColor first = Bevel->Style() == sbInset ? Bevel->ShadowColor() : Bevel->LightColor();
        const TColor second = Bevel->Style() == sbInset ? Bevel->LightColor() : Bevel->ShadowColor();
        Canvas->Pen()->SetMode(pmCopy);
        Canvas->Pen()->SetStyle(psSolid);
        Canvas->Pen()->SetWidth(wb);
        TPoint p0, p1;
        GetListPoint(outline, 0, p0);
        GetListPoint(outline, 1, p1);
        // The first two points are the body's box corners, inset like the pen; only the ellipse
        // and rectangle edges use them.
        const int left = p0.X + r, top = p0.Y + r, right = p1.X - s, bottom = p1.Y - s;
        if (Kind == kFxShapeEllipse) {
            Canvas->Pen()->SetColor(first);
            // Arc runs counter-clockwise by default, so the first arc, from top-right to
            // bottom-left, is the upper-left half and the second arc is the lower-right half.
            Canvas->Arc(left, top, right, bottom, right, top, left, bottom);
            Canvas->Pen()->SetColor(second);
            Canvas->Arc(left, top, right, bottom, left, bottom, right, top);
        } else if (Kind == kFxShapeRectangle) {
            Canvas->Pen()->SetColor(first);
            Canvas->Polyline({Point(left, bottom), Point(left, top), Point(right, top)});
            Canvas->Pen()->SetColor(second);
            // The right and bottom edges are drawn one pixel inside, where the filled rectangle
            // ends.
            Canvas->Polyline({Point(right - 1, top), Point(right - 1, bottom - 1), Point(left, bottom - 1)});
        } else if (Kind != kFxShapeRoundRect) {
            // Each edge in the colour of the side it faces: up or left takes the first.
            long long area = 0;
            for (std::size_t i = 0; i < inner.size(); ++i) {
                const TPoint& a = inner[i];
                const TPoint& b = inner[(i + 1) % inner.size()];
                // The shoelace sum: with y growing downward, a positive area means the points run
                // clockwise on screen.
                area += static_cast<long long>(a.X) * b.Y - static_cast<long long>(b.X) * a.Y;
            }
            for (std::size_t i = 0; i < inner.size(); ++i) {
                const TPoint& a = inner[i];
                const TPoint& b = inner[(i + 1) % inner.size()];
                // The outward normal of a clockwise edge is (dy, -dx); it faces the light
                // from the top-left when its components sum below zero.
                long long facing = static_cast<long long>(b.Y - a.Y) - (b.X - a.X);
                // A counter-clockwise list has inward normals, so the sign is flipped.
                if (area < 0) facing = -facing;
                Canvas->Pen()->SetColor(facing < 0 ? first : second);
                Canvas->MoveTo(a.X, a.Y);
                Canvas->LineTo(b.X, b.Y);
            }
        }
    }
}

void DrawTextWithFill(TCanvas* Canvas, const TRect& Rect, TBitmap* TextBitmap, TColor BackColor, TColor TextColor,
                      TBitmap* FillBitmap) {
    BackColor = ColorToRGB(BackColor);
    TextColor = ColorToRGB(TextColor);
    // Colours are converted before the check; a missing or empty canvas or bitmap leaves
    // everything untouched.
    if (!Canvas || !TextBitmap || !FillBitmap || TextBitmap->Empty() || FillBitmap->Empty()) return;
    const int w = TextBitmap->Width(), h = TextBitmap->Height();
    // The mask is white on the letters; the letters go black in the text bitmap.
    TBitmap mask;
    MakeBitmapMask(TextBitmap, &mask, TextBitmap, TextColor);
    // The fill (tiled to the text's size) kept on the letters only, then ORed in.
    TBitmap fill;
    fill.SetSize(w, h);
    DrawBitmapRect(fill.Canvas(), ::Rect(0, 0, w, h), FillBitmap->Canvas(), nullptr, nullptr, 0, dbTile,
                   ::Rect(0, 0, FillBitmap->Width(), FillBitmap->Height()));
    // In a mono-to-colour blit, the mask's white maps to the background colour and its black to
    // the text colour. White and black here make the AND keep the fill on the letters and clear it
    // elsewhere.
    fill.Canvas()->SetBkColor(clWhite);
    fill.Canvas()->SetTextColor(clBlack);
    fill.Canvas()->BitBlt(0, 0, w, h, mask.Canvas(), 0, 0, SRCAND);
    // The letters are black in the text bitmap, so ORing puts the fill exactly there and leaves
    // the other pixels as they were.
    TextBitmap->Canvas()->BitBlt(0, 0, w, h, fill.Canvas(), 0, 0, SRCPAINT);
    // BackColor is the transparent colour, so only the letters and any other colours reach the
    // canvas.
    DrawBitmapRect(Canvas, Rect, TextBitmap->Canvas(), nullptr, nullptr, BackColor, dbTransparent,
                   ::Rect(0, 0, w, h));
}
