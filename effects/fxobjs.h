// The effect objects: small persistent objects that each describe one visual effect of
// an effect control (a bevel, a gradient, a fill, a shadow, a 3D or rotated text style,
// a caption), published as nested properties so that stored forms reach them as
// "Bevel.StyleOuter" or "FillObject.Gradient.Color". Each reports its changes through
// its owner's one callback (TFxObject). An object owns the sub-objects it creates and
// clears their callbacks before it frees them. Setting a property of a class type
// (a bitmap, a gradient, a brush, a font) copies into the owned object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "effects/fxclass.h"
#include "effects/fxprocs.h"
#include "ui/Graphics.h"

enum TFxBevelMode { bmCustom, bmStandard, bmEdge };
enum TFxEdgeStyle { etRaisedInner, etRaisedOuter, etSunkenInner, etSunkenOuter, etBump, etEtched, etRaised, etSunken };
// Sides of a frame, as bits of TFxFrameSides.
enum TFxFrameSide { fsBottom, fsLeft, fsRight, fsTop };
using TFxFrameSides = unsigned;
constexpr TFxFrameSides kFxAllSides = (1u << fsBottom) | (1u << fsLeft) | (1u << fsRight) | (1u << fsTop);

// A bevel of two rings (outer and inner) around a border band, or a standard border, or
// 3D edges; BevelExt is the width it takes from each side of a rectangle.
class TFxBevel : public TFxObject {
public:
    TFxBevel() = default;
    void Assign(const TPersistent* Source) override;
    void Change() override;

    TFxBevelStyle StyleInner() const { return m_styleInner; }
    void SetStyleInner(TFxBevelStyle Value) { SetStyle(false, Value); }
    TFxBevelStyle StyleOuter() const { return m_styleOuter; }
    void SetStyleOuter(TFxBevelStyle Value) { SetStyle(true, Value); }
    int WidthInner() const { return m_widthInner; }
    void SetWidthInner(int Value);
    int WidthOuter() const { return m_widthOuter; }
    void SetWidthOuter(int Value);
    TColor BorderColor() const { return m_colors[0]; }
    void SetBorderColor(TColor Value) { SetIndexedColor(0, Value); }
    TColor LightColor() const { return m_colors[1]; }
    void SetLightColor(TColor Value) { SetIndexedColor(1, Value); }
    TColor ShadowColor() const { return m_colors[2]; }
    void SetShadowColor(TColor Value) { SetIndexedColor(2, Value); }
    // 0 BorderColor, 1 LightColor, 2 ShadowColor; another index only calls Change.
    void SetIndexedColor(int Index, TColor Value);
    TFxFrameSides BorderSides() const { return m_borderSides; }
    void SetBorderSides(TFxFrameSides Value);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int Value);
    int BorderInnerWidth() const { return m_borderInnerWidth; }
    void SetBorderInnerWidth(int Value);
    TFxEdgeStyle EdgeStyle() const { return m_edgeStyle; }
    void SetEdgeStyle(TFxEdgeStyle Value);
    TFxBevelMode Mode() const { return m_mode; }
    void SetMode(TFxBevelMode Value);
    TFxBorderStyle StandardStyle() const { return m_standardStyle; }
    // Stored in every mode; a change is told only in bmStandard.
    void SetStandardStyle(TFxBorderStyle Value);

    int BevelExt() const { return m_bevelExt; }
    // Paints the bevel in Rect and returns what lies inside it; Transparent leaves the
    // border band unpainted.
    TRect PaintBevel(TCanvas* Canvas, const TRect& Rect, bool Transparent);

private:
    void SetStyle(bool Outer, TFxBevelStyle Value);
    int ComputeBevelExt() const;
    void PaintRings(TCanvas* Canvas, TRect& Rect, int Count, bool Transparent);

    TFxBevelStyle m_styleInner = TFxBevelStyle::bvNone;
    TFxBevelStyle m_styleOuter = TFxBevelStyle::bvNone;
    int m_widthInner = 1;
    int m_widthOuter = 1;
    TColor m_colors[3] = {clBtnFace, clBtnHighlight, clBtnShadow};
    TFxFrameSides m_borderSides = kFxAllSides;
    int m_borderWidth = 0;
    int m_borderInnerWidth = 0;
    TFxEdgeStyle m_edgeStyle = etEtched;
    TFxBevelMode m_mode = bmCustom;
    TFxBorderStyle m_standardStyle = lsSingleLowered;
    int m_bevelExt = 0;
};

// The colours of a gradient from Color to EndColor, rebuilt on every change, and their
// palette when PaletteRealize asks for one.
class TFxGradient : public TFxObject {
public:
    TFxGradient();
    void Assign(const TPersistent* Source) override;
    void Change() override;

    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    int ColorCount() const { return m_colorCount; }
    // Kept within 2..236.
    void SetColorCount(int Value);
    TFxGradientStyle Style() const { return m_style; }
    void SetStyle(TFxGradientStyle Value);
    TColor EndColor() const { return m_endColor; }
    void SetEndColor(TColor Value);
    bool PaletteRealize() const { return m_paletteRealize; }
    void SetPaletteRealize(bool Value);

    const std::vector<TColor>& Colors() const { return m_colors; }
    HPALETTE Palette() const { return m_palette.get(); }
    // The property "Direction" of old stored forms: the horizontal and vertical
    // directions set Style; other values are ignored.
    void ReadDirection(const std::string& Value);

private:
    void CreateColors();
    TColor m_color = clBlue;
    int m_colorCount = 16;
    TFxGradientStyle m_style = gstVertical;
    TColor m_endColor = clBlack;
    bool m_paletteRealize = false;
    std::vector<TColor> m_colors;
    std::unique_ptr<TFxPalette> m_palette;
};

enum TFxTransparentMode { tpNone, tpRestoreBack, tpTransparentColor, tpRBTranspColor };

class TFxTransparent : public TFxObject {
public:
    void Assign(const TPersistent* Source) override;
    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    TFxTransparentMode Mode() const { return m_mode; }
    void SetMode(TFxTransparentMode Value);

private:
    TColor m_color = clBtnFace;
    TFxTransparentMode m_mode = tpNone;
};

// The 3D style of a text: light and shadow copies of the letters around the face, and
// extra pixels between the characters (Tracing).
class TFx3DCaption : public TFxObject {
public:
    void Assign(const TPersistent* Source) override;

    int LightDepth() const { return m_depths[0]; }
    void SetLightDepth(int Value) { SetIndexedDepth(0, Value); }
    int ShadowDepth() const { return m_depths[1]; }
    void SetShadowDepth(int Value) { SetIndexedDepth(1, Value); }
    // 0 LightDepth, 1 ShadowDepth; another index only calls Change.
    void SetIndexedDepth(int Index, int Value);
    TColor LightColor() const { return m_colors[0]; }
    void SetLightColor(TColor Value) { SetIndexedColor(0, Value); }
    TColor ShadowColor() const { return m_colors[1]; }
    void SetShadowColor(TColor Value) { SetIndexedColor(1, Value); }
    void SetIndexedColor(int Index, TColor Value);
    TFxThreeDStyle Style() const { return m_style; }
    void SetStyle(TFxThreeDStyle Value);
    int Tracing() const { return m_tracing; }
    void SetTracing(int Value);
    // The property "Depth3D" of old stored forms: both depths.
    void ReadDepth3D(const std::string& Value);

protected:
    void Copy3D(const TFx3DCaption& Source);

private:
    int m_depths[2] = {1, 1};
    TColor m_colors[2] = {clBtnHighlight, clBtnShadow};
    TFxThreeDStyle m_style = tdNone;
    int m_tracing = 0;
};

// A 3D text that may also be rotated: Angle in degrees, counter-clockwise, and the start
// point of the rotated text inside its rectangle.
class TFxEffectCaption : public TFx3DCaption {
public:
    void Assign(const TPersistent* Source) override;

    int Angle() const { return m_angle; }
    // 360 (and any full turn) is kept as 0.
    void SetAngle(int Value);
    int PosX() const { return m_pos[0]; }
    void SetPosX(int Value) { SetIndexedPos(0, Value); }
    int PosY() const { return m_pos[1]; }
    void SetPosY(int Value) { SetIndexedPos(1, Value); }
    void SetIndexedPos(int Index, int Value);
    // Both, without telling the owner (measuring places the text, it changes nothing).
    void SetPosition(int X, int Y);

private:
    int m_angle = 0;
    int m_pos[2] = {0, 0};
};

enum TFxSimpleBevelStyle { sbNormal, sbInset, sbOffset };

// The two-colour frame of a shape (the shape painter draws it).
class TFxSimpleBevel : public TFxObject {
public:
    void Assign(const TPersistent* Source) override;
    TColor LightColor() const { return m_colors[0]; }
    void SetLightColor(TColor Value) { SetIndexedColor(0, Value); }
    TColor ShadowColor() const { return m_colors[1]; }
    void SetShadowColor(TColor Value) { SetIndexedColor(1, Value); }
    TColor Color() const { return m_colors[2]; }
    void SetColor(TColor Value) { SetIndexedColor(2, Value); }
    // 0 LightColor, 1 ShadowColor, 2 Color; another index only calls Change.
    void SetIndexedColor(int Index, TColor Value);
    int Width() const { return m_width; }
    void SetWidth(int Value);
    TFxSimpleBevelStyle Style() const { return m_style; }
    void SetStyle(TFxSimpleBevelStyle Value);

private:
    TColor m_colors[3] = {clBtnHighlight, clBtnShadow, clBlack};
    int m_width = 2;
    TFxSimpleBevelStyle m_style = sbNormal;
};

enum TFxFillStyle { sfNone, sfBrushBitmap, sfBrush, sfBitmap, sfGradient };
enum TFxTileMode { tmNone, tmCenter, tmStretch, tmTile };

// How a shape is filled: a brush, a bitmap (tiled, centred or stretched) or a gradient.
class TFxShapeFill : public TFxObject {
public:
    TFxShapeFill();
    void Assign(const TPersistent* Source) override;

    TBitmap* Bitmap() const { return m_bitmap.get(); }
    void SetBitmap(const TBitmap* Value) { m_bitmap->Assign(Value); }
    TFxFillStyle Style() const { return m_style; }
    void SetStyle(TFxFillStyle Value);
    TFxGradient* Gradient() const { return m_gradient.get(); }
    void SetGradient(const TFxGradient* Value) { m_gradient->Assign(Value); }
    TFxTileMode TileMode() const { return m_tileMode; }
    void SetTileMode(TFxTileMode Value);

    // Nothing to fill with: no style, or a bitmap style without a bitmap.
    bool IsEmpty() const;
    HPALETTE Palette() const;

private:
    TFxOwned<TBitmap> m_bitmap;
    TFxFillStyle m_style = sfBrush;
    TFxOwned<TFxGradient> m_gradient;
    TFxTileMode m_tileMode = tmTile;
};

// Options of a fill object, as bits of TFxFillOptions.
enum TFxFillOption { foFillInner, foQuickDraw, foGrUseBitmap };
using TFxFillOptions = unsigned;
constexpr TFxFillOptions kFxAllFillOptions = (1u << foFillInner) | (1u << foQuickDraw) | (1u << foGrUseBitmap);

// A fill that paints itself: the shape fill with a brush of its own and options.
class TFxFillObject : public TFxShapeFill {
public:
    TFxFillObject();
    void Assign(const TPersistent* Source) override;

    TBrush* Brush() const { return m_brush.get(); }
    void SetBrush(const TBrush* Value) { m_brush->Assign(Value); }
    TFxFillOptions Options() const { return m_options; }
    void SetOptions(TFxFillOptions Value);

    // The fill leaves parts of a rectangle unpainted: its owner must paint what lies
    // beneath.
    bool IsTransparent() const;
    // Paints the fill into Rect, clipped to it (Color: the colour behind a hatch or
    // around an unstretched bitmap). True when something was painted.
    bool FillRect(TCanvas* Canvas, const TRect& Rect, TColor Color);

private:
    bool PaintFill(TCanvas* Canvas, const TRect& Rect, TColor Color);
    TFxOwned<TBrush> m_brush;
    TFxFillOptions m_options = kFxAllFillOptions;
};

enum TFxShadowStyle { hssNone, hssSolid, hssTracing };

// The drop shadow of a shape (the shape painter draws it).
class TFxShadow : public TFxObject {
public:
    void Assign(const TPersistent* Source) override;
    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    int Depth() const { return m_depth; }
    void SetDepth(int Value);
    TFxShadowStyle Style() const { return m_style; }
    void SetStyle(TFxShadowStyle Value);

private:
    TColor m_color = clBtnShadow;
    int m_depth = 6;
    TFxShadowStyle m_style = hssSolid;
};

// A caption that paints itself: its text, font, effect and place in a rectangle.
class TFxCaption : public TFxObject {
public:
    TFxCaption();
    void Assign(const TPersistent* Source) override;

    TFxAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TFxAlignment Value);
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& Value);
    TFont* Font() const { return m_font.get(); }
    void SetFont(const TFont* Value) { m_font->Assign(Value); }
    TFxEffectCaption* FontFx() const { return m_fontFx.get(); }
    void SetFontFx(const TFxEffectCaption* Value) { m_fontFx->Assign(Value); }
    bool MultiLine() const { return m_multiLine; }
    void SetMultiLine(bool Value);

    // Paints the caption in Rect on a clear brush; Flags: etEnabled, etClip (clip to
    // Rect), etShowAccel (show the accelerator character).
    void PaintCaption(TCanvas* Canvas, const TRect& Rect, TColor Color, unsigned Flags);

private:
    void FontChanged(TObject* Sender);
    TFxAlignment m_alignment = agCenter;
    std::string m_caption;
    TFxOwned<TFont> m_font;
    TFxOwned<TFxEffectCaption> m_fontFx;
    bool m_multiLine = false;
};

// The rule that keeps a rotated text on a face that can rotate: when the effect turns
// the text and the font's face is not TrueType, a change of the font itself drops the
// angle, any other change (the effect's) moves the font to "Arial".
void KeepRotatableFont(TFont* Font, TFxEffectCaption* FontFx, TObject* Sender);
