// The effect controls' page of the gallery: fills in every gradient style and with
// brushes, bitmaps and bevels; lights on and off in each shape; label fills; effect
// labels rotated and in 3D; images in their layouts. Rendered to OUTDIR/effects.png.
#include "tests/ui/GalleryPages.h"

#include "effects/EffectsClasses.h"
#include "effects/fxctrlA.h"
#include "effects/fxextcA.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace {

// The stored-form text that ReadStoredForm reads. Each entry gives a component's name, its class
// and its property values, in rows of a label and its controls at tops 4/22, 84/102, 164/182,
// 222/240 and 330/350. Only Fill2, Image0 and Sunken are bound to fields of the form. Image1 to
// Image5 name Image0 as their Control and differ in Style, bevel and transparent colour.
const char kEffects[] = R"(
Effects : TEffectsGalleryForm {
  Caption = "Effect controls"
  ClientWidth = 660
  ClientHeight = 470
  Font.Name = "MS Sans Serif"
  Label1 : TLabel { Left = 8 Top = 4 Caption = "Gradients: horizontal, vertical, square, elliptic, corners" }
  Grad0 : TFxFill { Left = 8 Top = 22 Width = 72 Height = 54 FillObject.Style = sfGradient
    FillObject.Gradient.Style = gstHorizontal FillObject.Gradient.Color = clNavy FillObject.Gradient.EndColor = clAqua
    Caption.Caption = "Horiz" Caption.Font.Color = clWhite }
  Grad1 : TFxFill { Left = 88 Top = 22 Width = 72 Height = 54 FillObject.Style = sfGradient
    FillObject.Gradient.Style = gstVertical FillObject.Gradient.Color = clBlue
    Caption.Caption = "Vert" Caption.Font.Color = clWhite }
  Grad2 : TFxFill { Left = 168 Top = 22 Width = 72 Height = 54 FillObject.Style = sfGradient
    FillObject.Gradient.Style = gstSquare FillObject.Gradient.Color = clMaroon FillObject.Gradient.EndColor = clYellow
    FillObject.Gradient.ColorCount = 32 }
  Grad3 : TFxFill { Left = 248 Top = 22 Width = 72 Height = 54 FillObject.Style = sfGradient
    FillObject.Gradient.Style = gstElliptic FillObject.Gradient.Color = clGreen FillObject.Gradient.EndColor = clWhite
    FillObject.Gradient.ColorCount = 64 }
  Grad4 : TFxFill { Left = 328 Top = 22 Width = 72 Height = 54 FillObject.Style = sfGradient
    FillObject.Gradient.Style = gstTopLeft FillObject.Gradient.Color = clPurple FillObject.Gradient.EndColor = clSilver }
  Grad5 : TFxFill { Left = 408 Top = 22 Width = 72 Height = 54 FillObject.Style = sfGradient
    FillObject.Gradient.Style = gstTopRight FillObject.Gradient.Color = clTeal FillObject.Gradient.EndColor = clWhite }
  Grad6 : TFxFill { Left = 488 Top = 22 Width = 72 Height = 54 FillObject.Style = sfGradient
    FillObject.Gradient.Style = gstBottomLeft FillObject.Gradient.Color = clRed FillObject.Gradient.EndColor = clBlack
    FillObject.Gradient.PaletteRealize = True }
  Grad7 : TFxFill { Left = 568 Top = 22 Width = 72 Height = 54 FillObject.Style = sfGradient
    FillObject.Gradient.Style = gstBottomRight FillObject.Gradient.Color = clOlive FillObject.Gradient.EndColor = clLime
    FillObject.Options = [foFillInner foQuickDraw] }

  Label2 : TLabel { Left = 8 Top = 84 Caption = "Fills and bevels: brush, hatch, bitmap; raised, frame, shadow, standard, edge" }
  Fill0 : TFxFill { Left = 8 Top = 102 Width = 72 Height = 54 FillObject.Style = sfBrush FillObject.Brush.Color = clYellow
    Bevel.StyleOuter = bvRaised Bevel.WidthOuter = 2 Caption.Caption = "Brush" }
  Fill1 : TFxFill { Left = 88 Top = 102 Width = 72 Height = 54 FillObject.Style = sfBrush
    FillObject.Brush.Color = clBlue FillObject.Brush.Style = bsDiagCross Color = clWhite
    Bevel.StyleOuter = bvLowered }
  Fill2 : TFxFill { Left = 168 Top = 102 Width = 72 Height = 54 FillObject.Style = sfBitmap FillObject.TileMode = tmTile
    Bevel.StyleOuter = bvFrameLowered Bevel.StyleInner = bvRaised }
  Fill3 : TFxFill { Left = 248 Top = 102 Width = 72 Height = 54 Color = clWhite
    Bevel.StyleOuter = bvShadow Bevel.WidthOuter = 5 Bevel.WidthInner = 1 Bevel.BorderColor = clInfoBk
    Bevel.LightColor = clBlack Caption.Caption = "Shadow" }
  Fill4 : TFxFill { Left = 328 Top = 102 Width = 72 Height = 54 Bevel.Mode = bmStandard
    Bevel.StandardStyle = lsDoubleRaised FillObject.Style = sfBrush FillObject.Brush.Color = clBtnFace
    Caption.Caption = "Standard" }
  Fill5 : TFxFill { Left = 408 Top = 102 Width = 72 Height = 54 Bevel.Mode = bmEdge Bevel.EdgeStyle = etBump
    FillObject.Style = sfBrush FillObject.Brush.Color = clBtnFace Caption.Caption = "Edge" }
  Fill6 : TFxFill { Left = 488 Top = 102 Width = 152 Height = 54 FillObject.Style = sfGradient
    FillObject.Gradient.Style = gstHorizontal FillObject.Gradient.Color = clBlack FillObject.Gradient.EndColor = clGray
    Bevel.StyleOuter = bvLowered Bevel.BorderWidth = 2 Bevel.BorderColor = clSilver Bevel.StyleInner = bvRaised
    Caption.Caption = "Raised caption" Caption.Font.Name = "Arial" Caption.Font.Height = -16
    Caption.Font.Color = clYellow Caption.FontFx.Style = tdRaisedShadow Caption.FontFx.ShadowColor = clBlack }

  Label3 : TLabel { Left = 8 Top = 164 Caption = "Lights: round, rectangular, inset bevel, highlight; off and on; disabled" }
  Light0 : TFxLight { Left = 8 Top = 184 Width = 24 Height = 24 LightColor = lcGreen }
  Light1 : TFxLight { Left = 40 Top = 184 Width = 24 Height = 24 LightColor = lcGreen Active = True }
  Light2 : TFxLight { Left = 80 Top = 184 Width = 30 Height = 20 Style = ltRect LightColor = lcRed }
  Light3 : TFxLight { Left = 118 Top = 184 Width = 30 Height = 20 Style = ltRect LightColor = lcRed Active = True }
  Light4 : TFxLight { Left = 160 Top = 182 Width = 28 Height = 28 LightColor = lcYellow Bevel.Style = sbInset }
  Light5 : TFxLight { Left = 196 Top = 182 Width = 28 Height = 28 LightColor = lcYellow Bevel.Style = sbInset Active = True }
  Light6 : TFxLight { Left = 236 Top = 182 Width = 28 Height = 28 LightColor = lcBlue DrawExtended = True }
  Light7 : TFxLight { Left = 272 Top = 182 Width = 28 Height = 28 LightColor = lcBlue DrawExtended = True Active = True }
  Light8 : TFxLight { Left = 312 Top = 182 Width = 28 Height = 28 LightColor = lcPurple Bevel.Style = sbOffset Active = True }
  Light9 : TFxLight { Left = 352 Top = 182 Width = 28 Height = 28 LightColor = lcMarine Active = True Enabled = False
    Color = clGray }

  Label4 : TLabel { Left = 8 Top = 222 Caption = "Label fills and effect labels: filled letters, rotated, in 3D" }
  LabelFill0 : TFxLabelFill { Left = 8 Top = 240 Caption = "Vantor" Font.Name = "Arial" Font.Height = -40
    Font.Style = [fsBold] FillObject.Style = sfGradient FillObject.Gradient.Color = clRed
    FillObject.Gradient.EndColor = clYellow }
  LabelFill1 : TFxLabelFill { Left = 180 Top = 240 Caption = "Hatched" Font.Name = "Arial" Font.Height = -40
    Font.Style = [fsBold] FillObject.Style = sfBrush FillObject.Brush.Style = bsCross
    FillObject.Brush.Color = clNavy BrushBackColor = clAqua }
  Rotated : TFxLabelFill { Left = 380 Top = 226 Caption = "Rotated" Font.Name = "Arial" Font.Height = -20
    Font.Color = clMaroon FontFx.Angle = 30 }
  Raised : TFxLabelFill { Left = 500 Top = 240 Caption = "3D text" Font.Name = "Arial" Font.Height = -28
    Font.Style = [fsBold] Font.Color = clSilver FontFx.Style = tdRaisedShadow FontFx.LightDepth = 1
    FontFx.ShadowDepth = 2 FontFx.ShadowColor = clBlack }
  Sunken : TFxLabelFill { Left = 500 Top = 290 Caption = "&Sunken" Font.Name = "Arial" Font.Height = -22
    Font.Color = clBtnFace Color = clBtnFace Transparent = False FontFx.Style = tdSunken }

  Label5 : TLabel { Left = 8 Top = 330 Caption = "Images: plain, centred, stretched, aspect kept, tiled, transparent colour" }
  Image0 : TFxNImage { Left = 8 Top = 350 Width = 90 Height = 90 Bevel.StyleOuter = bvLowered }
  Image1 : TFxNImage { Left = 106 Top = 350 Width = 90 Height = 90 Control = Image0 Style = sbCenter
    Bevel.StyleOuter = bvLowered }
  Image2 : TFxNImage { Left = 204 Top = 350 Width = 90 Height = 90 Control = Image0 Style = sbStretch }
  Image3 : TFxNImage { Left = 302 Top = 350 Width = 120 Height = 90 Control = Image0 Style = sbKeepAspRatio
    Bevel.StyleOuter = bvRaised }
  Image4 : TFxNImage { Left = 430 Top = 350 Width = 90 Height = 90 Control = Image0 Style = sbTile
    Bevel.StyleOuter = bvLowered Bevel.WidthOuter = 2 }
  Image5 : TFxNImage { Left = 528 Top = 350 Width = 90 Height = 90 Control = Image0 Style = sbStretch
    TransparentStyle.Mode = tpRBTranspColor TransparentStyle.Color = clWhite }
}
)";

// The gallery form that the stored text describes. Its constructor registers the classes, binds
// the fields, reads the text, then sets in code what the text does not hold: two bitmaps and one
// bevel.
class TEffectsGalleryForm : public TForm {
public:
    // These fields are null until ReadStoredForm fills them through the bindings made in the
    // constructor.
    TFxFill* Fill2 = nullptr;
    TFxNImage* Image0 = nullptr;
    TFxLabelFill* Sunken = nullptr;

    explicit TEffectsGalleryForm(TComponent* owner) : TForm(owner) {
        // This runs before ReadStoredForm, because the text names effect classes such as TFxFill,
        // TFxLight and TFxNImage.
        RegisterEffectsClasses();
        // The bindings are made before the text is read. The three lines after ReadStoredForm
        // dereference these fields, so a missing or renamed entry in kEffects would leave one of
        // them null.
        BindField("Fill2", Fill2);
        BindField("Image0", Image0);
        BindField("Sunken", Sunken);
        ReadStoredForm(kEffects);
        // The text declares Fill2 as a tiled bitmap fill but holds no bitmap, so the brick is
        // supplied here.
        Fill2->FillObject()->SetBitmap(Brick());
        // This is the picture that the other images name through Control = Image0.
        Image0->SetBitmap(Picture());
        // Sunken's bevel is set only here, after ReadStoredForm, since the stored text sets none
        // for it.
        Sunken->Bevel()->SetStyleOuter(TFxBevelStyle::bvLowered);
    }

private:
    // A small brick pattern for the tiled fill.
    static const TBitmap* Brick() {
        // The bitmap is a function-local static, so the returned pointer outlives the form. Each
        // call repaints the same bitmap.
        static TBitmap bitmap;
        bitmap.SetSize(16, 8);
        TCanvas* c = bitmap.Canvas();
        c->Brush()->SetColor(clMaroon);
        // The bitmap is maroon with silver mortar rows at y 3 and y 7. Its vertical joints sit at
        // x 7 in the top course and x 15 in the bottom course, half a brick apart, so they
        // alternate when tiled.
        c->FillRect(Rect(0, 0, 16, 8));
        c->Brush()->SetColor(clSilver);
        c->FillRect(Rect(0, 3, 16, 4));
        c->FillRect(Rect(0, 7, 16, 8));
        c->FillRect(Rect(7, 0, 8, 3));
        c->FillRect(Rect(15, 4, 16, 7));
        return &bitmap;
    }

    // A picture on white: a sun over a hill, 40 x 30.
    static const TBitmap* Picture() {
        // This is a static bitmap as in Brick, so the pointer stays valid after the form is gone.
        static TBitmap bitmap;
        bitmap.SetSize(40, 30);
        TCanvas* c = bitmap.Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(Rect(0, 0, 40, 30));
        c->Pen()->SetColor(clOlive);
        c->Brush()->SetColor(clYellow);
        // The sun is a yellow disc with an olive edge, inside the box from (4, 3) to (18, 17).
        c->Ellipse(4, 3, 18, 17);
        c->Pen()->SetColor(clGreen);
        c->Brush()->SetColor(clLime);
        // The ellipse's box runs from (6, 14) to (50, 50), so its centre is at y 32. Both radial
        // points lie at y 32. Drawn counter-clockwise from the right end to the left, this is the
        // upper half, and the bitmap's edges at 40 and 30 clip it into a hill.
        c->Pie(6, 14, 50, 50, 50, 32, 6, 32);
        c->Pen()->SetColor(clNavy);
        c->MoveTo(24, 6);
        c->LineTo(36, 6);
        return &bitmap;
    }
};

// The form has no owner and lives on the stack. It is saved to OutDir/effects.png and destroyed on
// return.
void RenderEffects(const std::string& OutDir) {
    TEffectsGalleryForm form(nullptr);
    SaveGalleryPicture(&form, OutDir + "/effects.png");
}

// The page is registered under "effects" while statics are initialised. The bool lets the call
// stand at namespace scope.
const bool kRegistered = RegisterGalleryPage("effects", &RenderEffects);

}  // namespace
