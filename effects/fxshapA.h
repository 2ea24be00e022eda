// The shape painter: the outline points of a shape kind, the painting of the shape with
// an optional drop shadow, a fill (a brush or a bitmap) and a two-colour bevel, and the
// putting of a text bitmap onto a canvas so that the letters show a fill bitmap.
//
// Shape kinds: 0 ellipse, 1 rectangle, 2 rounded rectangle, 3-6 triangles with the apex
// up, right, down and left, 7 diamond, 8 hexagon, 9 octagon, 10 star of five points.
#pragma once

#include "effects/fxobjs.h"

constexpr int kFxShapeEllipse = 0;
constexpr int kFxShapeRectangle = 1;
constexpr int kFxShapeRoundRect = 2;
constexpr int kFxShapeLastKind = 10;

// Clears List and fills it with the shape's points in its own coordinates (origin at
// the top-left of Rect): the outer points first, then an inner copy of each moved in by
// half the bevel's pen. Kinds 0 and 1 keep four points: the box's top-left and
// bottom-right, then the same inset. Shadow may be nullptr (no shadow).
void DrawLightShapeOutline(const TRect& Rect, int Kind, TFxPointList* List, const TFxShadow* Shadow,
                           const TFxSimpleBevel* Bevel, int CornerPercent, bool Square);
// Paints the shape in Rect: the shadow, the body in Brush (or FillBitmap, shown through
// the shape, around it Color), the bevel's edges. List is the caller's outline, kept
// between paintings and given back unchanged; nullptr builds a temporary one.
void DrawShape(const TRect& Rect, TCanvas* Canvas, int Kind, TColor BackColor, TColor Color, TBitmap* FillBitmap,
               const TFxShadow* Shadow, const TFxSimpleBevel* Bevel, int CornerPercent, const TBrush* Brush,
               bool Square, TFxPointList* List);
// Puts TextBitmap onto Canvas at Rect: its pixels in TextColor show FillBitmap, its
// pixels in BackColor stay transparent, the rest shows as it is.
void DrawTextWithFill(TCanvas* Canvas, const TRect& Rect, TBitmap* TextBitmap, TColor BackColor, TColor TextColor,
                      TBitmap* FillBitmap);

void OffsetPoints(TPoint* Points, int Count, int Dx, int Dy);
void OffsetPointList(TFxPointList* List, int Dx, int Dy);
