// The drawing procedures: point lists, bevels and standard borders, bitmaps, the light
// colour table. Gradients are in fxprocsGradient.cpp, effect text in fxprocsText.cpp.
#include "effects/fxprocs.h"

#include <algorithm>

#include "effects/fxutils.h"

// --- Point lists -------------------------------------------------------------------

void GetListPoint(const TFxPointList* List, int Index, TPoint& Point) {
    if (!List || Index < 0 || Index >= List->Count()) return;
    const auto item = static_cast<std::uint32_t>(List->Items(Index));
    // X comes back from the high 16 bits of an unsigned value, so it reads 0..65535; a stored X of
    // -1 comes back as 65535.
    Point.X = static_cast<int>(item >> 16);
    // The cast to a signed 16-bit value sign-extends Y. A low half of 0xFFFE reads back as -2, so
    // negative Y values survive the round trip.
    Point.Y = static_cast<std::int16_t>(item & 0xFFFF);
}

void SetListPoint(TFxPointList* List, int Index, const TPoint& Point) {
    if (!List || Index < 0 || Index >= List->Count()) return;
    // Shifting X in an unsigned 32-bit value drops all but its low 16 bits, and Y is masked to 16
    // bits. For example, Point(3, -1) is stored as 0x0003FFFF.
    const std::uint32_t item = (static_cast<std::uint32_t>(Point.X) << 16) | (static_cast<std::uint32_t>(Point.Y) & 0xFFFF);
    List->SetItems(Index, static_cast<std::int32_t>(item));
}

void AddListPoint(TFxPointList* List, const TPoint& Point) {
    if (!List) return;
    // The placeholder 0 is overwritten at once through SetListPoint, so the packing lives in one
    // place and the new index is always valid.
    List->Add(0);
    SetListPoint(List, List->Count() - 1, Point);
}

// --- Bevels and borders ------------------------------------------------------------

bool DrawBevelFrame(TCanvas* Canvas, TRect& Rect, TFxBevelStyle Style, int Width, TColor ShadowColor,
                    TColor LightColor) {
    // This returns before the canvas state is saved, so nothing on the canvas is touched for these
    // cases.
    if (Width <= 0 || Style == TFxBevelStyle::bvNone || Style == TFxBevelStyle::bvShadow) return false;
    // Only bvNormal keeps both colours black. The raised styles put the light colour top-left; the
    // lowered ones swap the two colours.
    TColor bottomRight = clBlack, topLeft = clBlack;  // bvNormal
    if (Style == TFxBevelStyle::bvRaised || Style == TFxBevelStyle::bvFrameRaised) {
        bottomRight = ShadowColor;
        topLeft = LightColor;
    } else if (Style == TFxBevelStyle::bvLowered || Style == TFxBevelStyle::bvFrameLowered) {
        bottomRight = LightColor;
        topLeft = ShadowColor;
    }
    TFxCanvasState saved(Canvas);
    const int l = Rect.Left, t = Rect.Top, r = Rect.Right, b = Rect.Bottom, w = Width;
    if (Style == TFxBevelStyle::bvFrameLowered || Style == TFxBevelStyle::bvFrameRaised) {
        Canvas->Brush()->SetStyle(bsSolid);
        // Each pass k draws the bottom-right frame with its left and top edges k+1 pixels in, then
        // the top-left frame with its right and bottom edges k+1 in. With w = 2 the left side
        // reads top-left colour at l, then bottom-right at l+1 and l+2. The right side reads
        // bottom-right colour at r-1, then top-left at r-2 and r-3. The ring is therefore w+1
        // pixels thick.
        for (int k = 0; k < w; ++k) {
            Canvas->Brush()->SetColor(bottomRight);
            Canvas->FrameRect(::Rect(l + k + 1, t + k + 1, r, b));
            Canvas->Brush()->SetColor(topLeft);
            Canvas->FrameRect(::Rect(l, t, r - k - 1, b - k - 1));
        }
        Rect = ::Rect(l + w + 1, t + w + 1, r - w - 1, b - w - 1);
    } else if (w == 1) {
        Canvas->Pen()->SetStyle(psSolid);
        Canvas->Pen()->SetWidth(1);
        Canvas->Pen()->SetMode(pmCopy);
        Canvas->Pen()->SetColor(topLeft);
        // The top-left colour runs up the left side and along the top. The bottom-right colour
        // then runs down the right side and along the bottom, starting at the same top-right
        // corner.
        Canvas->Polyline({Point(l, b - 1), Point(l, t), Point(r - 1, t)});
        Canvas->Pen()->SetColor(bottomRight);
        Canvas->Polyline({Point(r - 1, t), Point(r - 1, b - 1), Point(l, b - 1)});
        InflateRect(Rect, -1, -1);
    } else {
        Canvas->Pen()->SetStyle(psClear);
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(bottomRight);
        // The bottom-right polygon is filled first. The top-left polygon is filled over it, and
        // the two meet along the diagonals at the top-right and bottom-left corners. The pen is
        // clear, so only the fills show.
        Canvas->Polygon({Point(l, b), Point(l + w, b - w - 1), Point(r - w - 1, b - w - 1), Point(r - w - 1, t + w),
                         Point(r - 1, t), Point(r - 1, b)});
        Canvas->Brush()->SetColor(topLeft);
        Canvas->Polygon({Point(l, b - 1), Point(l + w, b - w - 1), Point(l + w, t + w), Point(r - w - 2, t + w),
                         Point(r - 2, t), Point(l, t)});
        // The inside left and top start w in from the outer edge; the right edge is w+1 in and the
        // bottom edge w.
        Rect = ::Rect(l + w, t + w, r - w - 1, b - w);
    }
    return true;
}

bool DrawShadowBevel(TCanvas* Canvas, TRect& Rect, TColor PenColor, bool Transparent, int PenWidth, int Offset,
                     TColor FaceColor, TColor ShadowColor) {
    TFxCanvasState saved(Canvas);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetMode(pmCopy);
    // With Transparent, the Offset-wide strips at the top right and bottom left keep what was
    // beneath. Neither the shadow nor the face covers them.
    if (!Transparent) {
        Canvas->Brush()->SetColor(FaceColor);
        Canvas->FillRect(Rect);
    }
    Canvas->Brush()->SetColor(ShadowColor);
    Canvas->FillRect(::Rect(Rect.Left + Offset, Rect.Top + Offset, Rect.Right, Rect.Bottom));
    // Half the pen width insets the face so that the outline drawn on its edge stays within Rect.
    // For example, PenWidth 3, Offset 4 and Rect (0,0,100,50) give a face of (1,1,95,45) and a
    // final Rect of (3,3,93,43).
    const int h = PenWidth / 2;
    TRect face = ::Rect(Rect.Left + h, Rect.Top + h, Rect.Right - Offset - h, Rect.Bottom - Offset - h);
    Canvas->Brush()->SetColor(FaceColor);
    Canvas->Pen()->SetColor(PenColor);
    Canvas->Pen()->SetWidth(PenWidth);
    Canvas->Rectangle(face);
    InflateRect(face, -(h + 1), -(h + 1));
    Rect = face;
    return true;
}

// The pixels the border takes on each side. Every style not listed here, down to the double ones,
// counts as 2.
int StandardBorderWidth(TFxBorderStyle Style) {
    switch (Style) {
    case lsNone: return 0;
    case lsSingle:
    case lsSingleRaised:
    case lsSingleLowered: return 1;
    default: return 2;
    }
}

bool DrawStandardBorder(TCanvas* Canvas, TRect& Rect, TFxBorderStyle Style, unsigned ExtraFlags) {
    // BF_ADJUST makes each DrawEdge shrink Rect past the edge it drew. Each later call on the same
    // Rect therefore draws inside the previous one.
    const unsigned flags = ExtraFlags | BF_ADJUST;
    switch (Style) {
    case lsNone: break;
    case lsSingle: {
        Canvas->DrawEdge(Rect, BDR_SUNKENOUTER, flags | BF_SOFT | BF_LEFT | BF_TOP);
        // The light bottom and right lines stay inside what the border leaves.
        TRect edges = Rect;
        // This call leaves out ExtraFlags and BF_ADJUST, so it neither shrinks Rect nor takes the
        // caller's flags.
        Canvas->DrawEdge(edges, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
        break;
    }
    case lsLowered: Canvas->DrawEdge(Rect, EDGE_SUNKEN, flags | BF_SOFT | BF_RECT); break;
    case lsRaised: Canvas->DrawEdge(Rect, EDGE_RAISED, flags | BF_SOFT | BF_RECT); break;
    case lsRaisedspb:
        Canvas->DrawEdge(Rect, BDR_RAISEDOUTER, flags | BF_SOFT | BF_RECT);
        // The inner edge lands inside the outer one, because the first call has already moved Rect
        // in.
        Canvas->DrawEdge(Rect, BDR_RAISEDINNER, flags | BF_RIGHT | BF_BOTTOM);
        break;
    case lsLoweredspb:
        Canvas->DrawEdge(Rect, BDR_SUNKENOUTER, flags | BF_RECT);
        Canvas->DrawEdge(Rect, BDR_SUNKENINNER, flags | BF_LEFT | BF_TOP);
        break;
    case lsFrameInset: Canvas->DrawEdge(Rect, EDGE_ETCHED, flags | BF_RECT); break;
    case lsFrameOffset:
        Canvas->DrawEdge(Rect, BDR_RAISEDINNER, flags | BF_RECT);
        Canvas->DrawEdge(Rect, BDR_SUNKENOUTER, flags | BF_RECT);
        break;
    case lsWindowBorder:
        Canvas->DrawEdge(Rect, BDR_RAISEDOUTER, flags | BF_RIGHT | BF_BOTTOM);
        // The right and bottom edge has moved only those sides in, so Left and Top step in by
        // hand. The inner ring then starts one pixel in on every side.
        ++Rect.Left;
        ++Rect.Top;
        Canvas->DrawEdge(Rect, BDR_RAISEDINNER, flags | BF_RECT);
        break;
    case lsSingleRaised: Canvas->DrawEdge(Rect, BDR_RAISEDINNER, flags | BF_RECT); break;
    case lsSingleLowered: Canvas->DrawEdge(Rect, BDR_SUNKENOUTER, flags | BF_RECT); break;
    case lsDoubleRaised:
        Canvas->DrawEdge(Rect, BDR_RAISEDINNER, flags | BF_RECT);
        // Drawing the same edge twice gives two nested rings, the second inside the first.
        Canvas->DrawEdge(Rect, BDR_RAISEDINNER, flags | BF_RECT);
        break;
    case lsDoubleLowered:
        Canvas->DrawEdge(Rect, BDR_SUNKENOUTER, flags | BF_RECT);
        Canvas->DrawEdge(Rect, BDR_SUNKENOUTER, flags | BF_RECT);
        break;
    }
    return true;
}

// --- Bitmaps -----------------------------------------------------------------------

void FillBitmapColor(TBitmap* Bitmap, const TRect& Rect, TColor Color) {
    if (!Bitmap || IsRectEmpty(Rect)) return;
    // Only the size of Rect is used; the fill starts at the bitmap's origin whatever Rect's
    // position.
    Bitmap->SetSize(Rect.Width(), Rect.Height());
    TCanvas* canvas = Bitmap->Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color);
    canvas->FillRect(::Rect(0, 0, Rect.Width(), Rect.Height()));
}

void MakeTransparentMask(TCanvas* Canvas, const TRect& Rect, TBitmap* Mask, TColor Color, TBitmap* Image) {
    if (!Mask || !Image) return;
    const int w = Rect.Width(), h = Rect.Height();
    const TColor formerBack = Canvas->BkColor();
    // Image is made a colour bitmap before sizing, so the copy from the canvas keeps its colours.
    Image->SetMonochrome(false);
    Image->SetSize(w, h);
    Image->Canvas()->BitBlt(0, 0, w, h, Canvas, Rect.Left, Rect.Top, SRCCOPY);
    // Colour to monochrome: the pixels of the source's background colour become white.
    Mask->SetMonochrome(true);
    Mask->SetSize(w, h);
    // ColorToRGB turns a system colour into the RGB value the pixels actually hold, so the match
    // works for those colours too.
    Image->Canvas()->SetBkColor(ColorToRGB(Color));
    Mask->Canvas()->BitBlt(0, 0, w, h, Image->Canvas(), 0, 0, SRCCOPY);
    // Monochrome to colour: white becomes the background (black), black the text
    // colour (white); ANDed, the transparent pixels turn black and the rest stay.
    Image->Canvas()->SetBkColor(clBlack);
    Image->Canvas()->SetTextColor(clWhite);
    Image->Canvas()->BitBlt(0, 0, w, h, Mask->Canvas(), 0, 0, SRCAND);
    Mask->Canvas()->SetBkColor(formerBack);
}

void MakeBitmapMask(TBitmap* Bitmap, TBitmap* Mask, TBitmap* Image, TColor Color) {
    if (!Bitmap) return;
    // Mask and Image may be nullptr here; the callee then returns without drawing.
    MakeTransparentMask(Bitmap->Canvas(), ::Rect(0, 0, Bitmap->Width(), Bitmap->Height()), Mask, Color, Image);
}

namespace {

// The mask ANDed in, then the image (black where transparent) ORed over it.
void MaskedCopy(TCanvas* Canvas, const TRect& Dest, TCanvas* Image, TCanvas* Mask, const TRect& Source) {
    const TColor back = Canvas->BkColor(), text = Canvas->TextColor();
    // With white background and black text, the monochrome mask stretches to white where its bits
    // are set and black elsewhere. The AND then keeps the surface where the mask is white and
    // clears it where black, and the OR adds the image there.
    Canvas->SetBkColor(clWhite);
    Canvas->SetTextColor(clBlack);
    Canvas->StretchBlt(Dest, Mask, Source, SRCAND);
    Canvas->StretchBlt(Dest, Image, Source, SRCPAINT);
    Canvas->SetBkColor(back);
    Canvas->SetTextColor(text);
}

// Where the copies of a source of sw x sh go in Rect by the layout flags.
std::vector<TRect> CopyPlaces(const TRect& Rect, const TRect& Source, unsigned Flags) {
    const int w = Rect.Width(), h = Rect.Height(), sw = Source.Width(), sh = Source.Height();
    // Centre wins over stretch and stretch over tile. When Source is larger than Rect the offsets
    // go negative, so the copy overhangs equally; w = 100 and sw = 40 put it 30 in.
    if (Flags & dbCenter) return {Bounds(Rect.Left + (w - sw) / 2, Rect.Top + (h - sh) / 2, sw, sh)};
    if (Flags & dbStretch) {
        switch (Flags & dbKeepAspect) {
        case dbKeepHeight:
            // The width follows the height: with h = 50, sh = 20 and sw = 30 the copy is 75 wide.
            return {Bounds(Rect.Left, Rect.Top, static_cast<int>(Round(static_cast<long double>(h) / sh * sw)), h)};
        case dbKeepWidth:
            return {Bounds(Rect.Left, Rect.Top, w, static_cast<int>(Round(static_cast<long double>(w) / sw * sh)))};
        // dbKeepAspect is both keep bits, so masking with it picks exactly one of the four cases.
        case dbKeepAspect: return {FitRectKeepAspect(Source, Rect)};
        default: return {Rect};
        }
    }
    if (Flags & dbTile) {
        std::vector<TRect> tiles;
        // Two extra rows and columns are laid. With w = 100 and sw = 30, i runs 0..4 and the
        // copies reach 150, past Rect's right edge; only clipping keeps them out.
        for (int j = 0; j <= h / sh + 1; ++j)
            for (int i = 0; i <= w / sw + 1; ++i) tiles.push_back(Bounds(Rect.Left + i * sw, Rect.Top + j * sh, sw, sh));
        return tiles;
    }
    // With no layout flag there is one copy, at Source's size in the top-left corner.
    return {Bounds(Rect.Left, Rect.Top, sw, sh)};
}

}  // namespace

void DrawBitmapRect(TCanvas* Canvas, const TRect& Rect, TCanvas* Image, TCanvas* Mask, TBitmap* Bitmap, TColor Color,
                    unsigned Flags, const TRect& Source) {
    // An empty source has nothing to copy, and would divide by zero when tiled.
    if (IsRectEmpty(Rect) || IsRectEmpty(Source)) return;
    if (!Image && Bitmap) Image = Bitmap->Canvas();
    const std::vector<TRect> places = CopyPlaces(Rect, Source, Flags);
    // The first branch whose objects are present wins, in this order: brush copy, mask,
    // transparent colour, plain copy. A missing object lets the flags fall to the next branch.
    if ((Flags & dbBrushCopy) && Bitmap) {
        for (const TRect& place : places) Canvas->BrushCopy(place, Bitmap, Source, ColorToRGB(Color));
    } else if ((Flags & dbMasked) && Mask && Image) {
        for (const TRect& place : places) MaskedCopy(Canvas, place, Image, Mask, Source);
    } else if ((Flags & dbTransparent) && Image) {
        TBitmap mask, image;
        // The mask and image are built once from Source. Their origin then stands for Source's
        // top-left, so every place copies the whole of them.
        MakeTransparentMask(Image, Source, &mask, Color, &image);
        const TRect whole = ::Rect(0, 0, Source.Width(), Source.Height());
        for (const TRect& place : places) MaskedCopy(Canvas, place, image.Canvas(), mask.Canvas(), whole);
    } else if (Image) {
        for (const TRect& place : places) Canvas->StretchBlt(place, Image, Source, SRCCOPY);
    }
}

namespace {

void DrawBitmap(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap, TColor Color, unsigned Flags) {
    if (!Bitmap || Bitmap->Empty()) return;
    const TRect source = ::Rect(0, 0, Bitmap->Width(), Bitmap->Height());
    // No Mask is passed on either path, so dbMasked has no effect here and the flags fall through
    // to the later branches.
    if (Flags & dbBrushCopy) DrawBitmapRect(Canvas, Rect, nullptr, nullptr, Bitmap, Color, Flags, source);
    else DrawBitmapRect(Canvas, Rect, Bitmap->Canvas(), nullptr, nullptr, Color, Flags, source);
}

}  // namespace

void DrawBitmapFlags(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap, TColor Color, unsigned Flags) {
    if (!(Flags & dbClip)) {
        DrawBitmap(Canvas, Rect, Bitmap, Color, Flags);
        return;
    }
    // Restoring the saved state when this returns takes the extra clipping off again.
    TFxCanvasState saved(Canvas);
    Canvas->IntersectClipRect(Rect);
    DrawBitmap(Canvas, Rect, Bitmap, Color, Flags);
}

void DrawBitmapNoClip(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap, TColor Color, unsigned Flags) {
    DrawBitmap(Canvas, Rect, Bitmap, Color, Flags & ~dbClip);
}

// --- Light colours -----------------------------------------------------------------

void LightColorPair(TFxLightColor Value, TColor& Bright, TColor& Dark) {
    struct Pair {
        TColor bright, dark;
    };
    static const Pair kPairs[] = {{clBtnFace, clBtnFace}, {0xFF0000, 0x800000}, {0x0000FF, 0x000080},
                                  {0x00FF00, 0x008000}, {0x00FFFF, 0x008080}, {0xFFFF00, 0x808000},
                                  {0xFF00FF, 0x800080}};
    // Only the low 7 bits pick the pair, so 0x81 reads as index 1. Any index past the table falls
    // back to the lcNone pair.
    const unsigned index = static_cast<unsigned>(Value) & 0x7F;
    const Pair& pair = index < sizeof kPairs / sizeof kPairs[0] ? kPairs[index] : kPairs[lcNone];
    Bright = pair.bright;
    Dark = pair.dark;
}
