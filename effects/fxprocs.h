// The drawing procedures of the effect library: bevel frames and standard borders,
// bitmaps drawn centred, stretched, tiled or with a transparent colour, gradients, and
// text drawn with 3D and rotation effects; the light colour table; and the point list
// that keeps the outlines of shapes. All are stateless and draw on a canvas; whatever
// they change on it (clipping, font, colours, pen) is put back before they return, also
// when drawing raises.
//
// Clipping rectangles are given in the canvas's own coordinates: where the windowing
// API needs a control's position to move a rectangle into device coordinates, the
// canvas's viewport origin does it here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/Graphics.h"

class TFx3DCaption;

// A bevel ring's style. Scoped: the class library's panel bevels use some of the names.
enum class TFxBevelStyle { bvNone, bvLowered, bvRaised, bvFrameLowered, bvFrameRaised, bvNormal, bvShadow };
enum TFxBorderStyle {
    lsNone, lsSingle, lsLowered, lsRaised, lsRaisedspb, lsLoweredspb, lsFrameInset, lsFrameOffset,
    lsWindowBorder, lsSingleRaised, lsSingleLowered, lsDoubleRaised, lsDoubleLowered
};
enum TFxGradientStyle {
    gstHorizontal, gstVertical, gstSquare, gstElliptic, gstTopLeft, gstTopRight, gstBottomLeft, gstBottomRight
};
// Nine places of a text or a rectangle: rows top, centre, bottom; columns left, centre, right.
enum TFxAlignment {
    agTopLeft, agTopCenter, agTopRight, agCenterLeft, agCenter, agCenterRight, agBottomLeft, agBottomCenter,
    agBottomRight
};
enum TFxThreeDStyle {
    tdNone, tdSunken, tdRaised, tdSunkenShadow, tdRaisedShadow, tdPColorSunken, tdPColorRaised, tdShadow
};
enum TFxLightColor { lcNone, lcBlue, lcRed, lcGreen, lcYellow, lcMarine, lcPurple };

// A logical palette: one entry per colour. The surfaces here hold 24 bits a pixel, where
// selecting and realising a palette changes nothing drawn, so no procedure selects one;
// palettes are built and handed on for whoever asks a control for its palette.
struct TFxPalette {
    std::vector<TColor> Entries;
};
using HPALETTE = const TFxPalette*;  // nullptr: no palette

// Saves a canvas's drawing state (objects, colours, modes, clipping, origin) and puts it
// back when it goes out of scope.
class TFxCanvasState {
public:
    explicit TFxCanvasState(TCanvas* Canvas) : m_canvas(Canvas), m_saved(Canvas->SaveDC()) {}
    ~TFxCanvasState() { m_canvas->RestoreDC(m_saved); }
    TFxCanvasState(const TFxCanvasState&) = delete;
    TFxCanvasState& operator=(const TFxCanvasState&) = delete;

private:
    TCanvas* m_canvas;
    int m_saved;
};

// --- Point lists -------------------------------------------------------------------

// Outline points of a shape, one 32-bit item a point: X in the high 16 bits (read back
// unsigned, 0..65535), Y in the low 16 bits (read back signed, -32768..32767).
class TFxPointList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    std::int32_t Items(int Index) const { return m_items.at(static_cast<std::size_t>(Index)); }
    void Add(std::int32_t Item) { m_items.push_back(Item); }
    void SetItems(int Index, std::int32_t Item) { m_items.at(static_cast<std::size_t>(Index)) = Item; }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::int32_t> m_items;
};

// Point stays as it is when Index is outside the list.
void GetListPoint(const TFxPointList* List, int Index, TPoint& Point);
// Stores nothing when Index is outside the list.
void SetListPoint(TFxPointList* List, int Index, const TPoint& Point);
void AddListPoint(TFxPointList* List, const TPoint& Point);

// --- Bevels and borders ------------------------------------------------------------

// One bevel ring inside Rect, which shrinks to what lies within; false (nothing drawn,
// Rect unchanged) for Width 0 and for the styles bvNone and bvShadow.
bool DrawBevelFrame(TCanvas* Canvas, TRect& Rect, TFxBevelStyle Style, int Width, TColor ShadowColor,
                    TColor LightColor);
// The bvShadow bevel: a face with an outline of PenWidth, standing Offset pixels up and
// left of its shadow; Rect becomes the face's inside.
bool DrawShadowBevel(TCanvas* Canvas, TRect& Rect, TColor PenColor, bool Transparent, int PenWidth, int Offset,
                     TColor FaceColor, TColor ShadowColor);
int StandardBorderWidth(TFxBorderStyle Style);
// A standard border drawn with the 3D edges; Rect becomes its inside.
bool DrawStandardBorder(TCanvas* Canvas, TRect& Rect, TFxBorderStyle Style, unsigned ExtraFlags);

// --- Bitmaps -----------------------------------------------------------------------

// Flags of the bitmap drawing.
constexpr unsigned dbClip = 0x0001;          // clip to Rect (DrawBitmapFlags)
constexpr unsigned dbCenter = 0x0008;
constexpr unsigned dbStretch = 0x0010;
constexpr unsigned dbTile = 0x0020;
constexpr unsigned dbTransparent = 0x0040;   // Color is transparent
constexpr unsigned dbBrushCopy = 0x0080;     // pixels of Color show the canvas's brush
constexpr unsigned dbMasked = 0x0100;        // through a monochrome mask
constexpr unsigned dbKeepHeight = 0x0200;    // with dbStretch: width from the height
constexpr unsigned dbKeepWidth = 0x0400;     // with dbStretch: height from the width
constexpr unsigned dbKeepAspect = 0x0600;    // with dbStretch: both, by the smaller ratio

// Sizes Bitmap to Rect and fills it with Color; nothing for no bitmap or an empty Rect.
void FillBitmapColor(TBitmap* Bitmap, const TRect& Rect, TColor Color);
// Copies the canvas's Rect into Image and makes Mask a monochrome bitmap of it, white
// where the pixels are Color; the pixels of Color are then blacked out in Image, so that
// the mask ANDed and the image ORed onto a surface draw it with Color transparent.
void MakeTransparentMask(TCanvas* Canvas, const TRect& Rect, TBitmap* Mask, TColor Color, TBitmap* Image);
void MakeBitmapMask(TBitmap* Bitmap, TBitmap* Mask, TBitmap* Image, TColor Color);
// Draws Bitmap into Rect as Flags say (dbClip clips to Rect).
void DrawBitmapFlags(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap, TColor Color, unsigned Flags);
void DrawBitmapNoClip(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap, TColor Color, unsigned Flags);
// The core: copies Source of Image (or of Bitmap when Image is nullptr) into Rect. Mask
// is the monochrome mask of dbMasked; Bitmap is the one brush-copied for dbBrushCopy.
// Nothing when Rect or Source is empty.
void DrawBitmapRect(TCanvas* Canvas, const TRect& Rect, TCanvas* Image, TCanvas* Mask, TBitmap* Bitmap, TColor Color,
                    unsigned Flags, const TRect& Source);

// --- Colours and gradients ---------------------------------------------------------

// The lit and the unlit colour of an LED colour family.
void LightColorPair(TFxLightColor Value, TColor& Bright, TColor& Dark);
// Count colours from StartColor to EndColor, both ends exact; one colour is the start
// colour. Nothing for no list or a Count below 1.
void BuildGradientColors(TColor StartColor, TColor EndColor, int Count, std::vector<TColor>* List);
// A palette of the list's colours; nullptr for no list or an empty one.
std::unique_ptr<TFxPalette> CreateGradientPalette(const std::vector<TColor>* List);

constexpr unsigned gfClip = 0x0001;       // clip to Rect
constexpr unsigned gfOffscreen = 0x0004;  // paint into a bitmap, then draw it at once
// Paints List's colours over Rect as a gradient of Style: the first colour outside (or
// at the left, top or named corner), the last inside.
void FillGradient(TCanvas* Canvas, const TRect& Rect, TFxGradientStyle Style, unsigned Flags,
                  const std::vector<TColor>* List);

// Inner's size placed in Outer by Alignment.
TRect AlignRectInRect(TFxAlignment Alignment, const TRect& Inner, const TRect& Outer);

// --- Effect text -------------------------------------------------------------------

// Flags of DrawEffectText (and of the caption painting that calls it).
constexpr unsigned etEnabled = 0x0002;
constexpr unsigned etDisabledSunken = 0x0004;  // a disabled text drawn sunken
constexpr unsigned etClip = 0x0008;
constexpr unsigned etShowAccel = 0x0010;

// The DrawText format of an alignment (DT_LEFT|DT_TOP ... DT_BOTTOM|DT_RIGHT).
unsigned AlignmentTextFormat(TFxAlignment Alignment);
// The size Text needs with its effect (Caption may be nullptr) and a bevel of BevelExt
// around it, into Rect (its right and bottom edges; the width of Rect is the width to
// break lines in). A rotated caption gets the start point of its text.
void MeasureEffectText(TCanvas* Canvas, const std::string& Text, TFx3DCaption* Caption, int BevelExt,
                       bool ShowAccel, bool MultiLine, const TFont* Font, TRect& Rect);
void MeasureEffectTextScreen(const std::string& Text, TFx3DCaption* Caption, int BevelExt, bool ShowAccel,
                             bool MultiLine, const TFont* Font, TRect& Rect);
// The rectangle of Text measured in Bounds and placed there by Alignment.
void AlignEffectText(TFxAlignment Alignment, const std::string& Text, TFx3DCaption* Caption, TRect& Rect,
                     bool ShowAccel, bool MultiLine, const TFont* Font, const TRect& Bounds);
// Draws Text with its 3D passes, rotation and tracing in the canvas's font; ClipRect
// (or Rect when nullptr) clips when Flags has etClip.
void DrawEffectText(TCanvas* Canvas, const std::string& Text, TFx3DCaption* Caption, const TRect* ClipRect,
                    unsigned Flags, unsigned Format, const TRect& Rect);

// Whether the face is a TrueType one (raster faces of old are not).
bool IsTrueTypeFont(const std::string& FaceName);
