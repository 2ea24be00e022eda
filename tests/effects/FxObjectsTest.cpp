// The effect objects: one change notice per real change through the owner's callback,
// the update lock, the special setters, the derived bevel width and painting, fills,
// captions and their font rule, copying, and their reach from stored forms.
#include <gtest/gtest.h>

#include "effects/EffectsClasses.h"
#include "effects/FxLimits.h"
#include "effects/fxextcA.h"
#include "effects/fxobjs.h"
#include "tests/effects/EffectsTestSupport.h"
#include "ui/StoredForms.h"
#include "ui/TypInfo.h"

namespace {

using S = TFxBevelStyle;

// Counts the notices an effect object sends its owner.
struct Notices {
    int count = 0;
    TObject* sender = nullptr;
    // Assigning OnChange replaces any handler already set on the object, so a Notices must be made
    // before anything else listens. The lambda captures this, so the Notices must outlive every
    // change made to the object.
    explicit Notices(TFxObject& object) {
        object.OnChange = [this](TObject* s) {
            ++count;
            sender = s;
        };
    }
};

TEST(FxObject, SettersNotifyOnlyRealChanges) {
    TFxBevel bevel;
    Notices notices(bevel);
    // Each of these three setters is given the value the object already holds (width 1, border
    // colour clBtnFace, inner style bvNone), so none of them may send a notice.
    bevel.SetWidthOuter(1);  // the default
    bevel.SetBorderColor(clBtnFace);
    bevel.SetStyleInner(S::bvNone);
    EXPECT_EQ(notices.count, 0);
    // Going from 1 to 3 is a real change. It sends exactly one notice, and the bevel itself is
    // passed as the sender.
    bevel.SetWidthOuter(3);
    EXPECT_EQ(notices.count, 1);
    EXPECT_EQ(notices.sender, &bevel);

    TFxGradient gradient;
    Notices gradientNotices(gradient);
    // clBlue and 16 are already the gradient's start colour and count, so neither call counts as a
    // change.
    gradient.SetColor(clBlue);
    gradient.SetColorCount(16);
    EXPECT_EQ(gradientNotices.count, 0);
    gradient.SetColor(clRed);
    EXPECT_EQ(gradientNotices.count, 1);
    // The colour list is rebuilt from the new start colour, so its first entry is red as soon as
    // the setter returns.
    EXPECT_EQ(gradient.Colors().front(), clRed);
}

TEST(FxObject, UpdateLockHoldsNoticesAndIsNotCounted) {
    TFxShadow shadow;
    Notices notices(shadow);
    shadow.BeginUpdate();
    shadow.SetDepth(10);
    shadow.SetColor(clRed);
    // With false, changes made under the lock are dropped rather than replayed when the lock ends,
    // so the count stays 0.
    shadow.EndUpdate(false);
    EXPECT_EQ(notices.count, 0);  // no catching up

    // The lock is taken twice but released once. The test expects that single EndUpdate(true) to
    // clear the whole lock, so the lock does not count its depth.
    shadow.BeginUpdate();
    shadow.BeginUpdate();
    shadow.SetDepth(11);
    shadow.EndUpdate(true);
    // EndUpdate(true) sends one notice for everything that changed under the lock.
    EXPECT_EQ(notices.count, 1);
    shadow.SetDepth(12);  // one EndUpdate ended both BeginUpdates
    EXPECT_EQ(notices.count, 2);
}

TEST(FxObject, IndexOutsideTheGroupOnlyNotifies) {
    TFxBevel bevel;
    Notices notices(bevel);
    // Index 3 lies outside the three colours checked below. The call changes none of them but
    // still sends one notice.
    bevel.SetIndexedColor(3, clRed);
    EXPECT_EQ(notices.count, 1);
    EXPECT_EQ(bevel.BorderColor(), clBtnFace);
    EXPECT_EQ(bevel.LightColor(), clBtnHighlight);
    EXPECT_EQ(bevel.ShadowColor(), clBtnShadow);
}

TEST(FxBevel, ShadowIsAStyleOfTheWholeBevel) {
    TFxBevel bevel;
    // bvShadow describes the whole bevel: setting it as the inner style moves it to the outer one.
    // A later ordinary outer style resets the inner style to bvNone.
    bevel.SetStyleOuter(S::bvRaised);
    bevel.SetStyleInner(S::bvShadow);
    EXPECT_EQ(bevel.StyleOuter(), S::bvShadow);
    bevel.SetStyleOuter(S::bvLowered);
    EXPECT_EQ(bevel.StyleInner(), S::bvNone);
    EXPECT_EQ(bevel.StyleOuter(), S::bvLowered);
}

TEST(FxBevel, BevelExtPerMode) {
    // Each case sets up a fresh bevel and gives the BevelExt value the test expects for it.
    struct Case {
        std::function<void(TFxBevel&)> set;
        int ext;
    } cases[] = {
        {[](TFxBevel&) {}, 0},
        {[](TFxBevel& b) { b.SetBorderWidth(2); }, 2},
        {[](TFxBevel& b) { b.SetStyleOuter(S::bvRaised); }, 1},
        {[](TFxBevel& b) {
             // Expected 8 = outer 2 + inner 3 + border 1 + inner border 1, plus one more pixel for
             // the framed outer style. A framed ring also takes width + 1 pixels when drawn.
             b.SetStyleOuter(S::bvFrameLowered);
             b.SetWidthOuter(2);
             b.SetStyleInner(S::bvLowered);
             b.SetWidthInner(3);
             b.SetBorderWidth(1);
             b.SetBorderInnerWidth(1);
         },
         2 + 1 + 3 + 1 + 1},
        {[](TFxBevel& b) {
             // Integer arithmetic: 5 / 2 = 2, so the expected width is 2 + 2 + 1 = 5.
             b.SetStyleOuter(S::bvShadow);
             b.SetWidthOuter(5);
             b.SetWidthInner(2);
         },
         5 / 2 + 2 + 1},
        {[](TFxBevel& b) { b.SetMode(bmStandard); }, 1},  // lsSingleLowered
        {[](TFxBevel& b) {
             // lsLowered takes 2 pixels, and the inner border adds its 3, for 5. The default
             // standard style, lsSingleLowered, gives 1.
             b.SetMode(bmStandard);
             b.SetStandardStyle(lsLowered);
             b.SetBorderInnerWidth(3);
         },
         2 + 3},
        {[](TFxBevel& b) { b.SetMode(bmEdge); }, 2},
        {[](TFxBevel& b) {
             // Edge mode gives 2 by default. With no border sides set it gives 0.
             b.SetMode(bmEdge);
             b.SetBorderSides(0);
         },
         0},
    };
    // A new bevel per case keeps one case's settings out of the next. The index is streamed so a
    // failure names its case.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        TFxBevel bevel;
        cases[i].set(bevel);
        EXPECT_EQ(bevel.BevelExt(), cases[i].ext) << i;
    }
}

TEST(FxBevel, StandardStyleIsToldOnlyInStandardMode) {
    TFxBevel bevel;
    Notices notices(bevel);
    // Outside standard mode, the standard style is stored but sends no notice.
    bevel.SetStandardStyle(lsRaised);
    EXPECT_EQ(notices.count, 0);
    EXPECT_EQ(bevel.StandardStyle(), lsRaised);
    // The mode change is the first notice and brings the stored lsRaised into use, giving width 2.
    // The style change below is the second notice and narrows the bevel to 1.
    bevel.SetMode(bmStandard);
    EXPECT_EQ(bevel.BevelExt(), 2);
    bevel.SetStandardStyle(lsSingle);
    EXPECT_EQ(notices.count, 2);
    EXPECT_EQ(bevel.BevelExt(), 1);
}

TEST(FxBevel, NoWidthPaintsNothingAndRingsFrameInTheBorderColour) {
    auto bitmap = SolidBitmap(12, 12, clWhite);
    TFxBevel bevel;
    // The default bevel has no width, so PaintBevel returns the rectangle unchanged and paints
    // nothing.
    EXPECT_EQ(bevel.PaintBevel(bitmap->Canvas(), Rect(0, 0, 12, 12), false), Rect(0, 0, 12, 12));
    EXPECT_EQ(bitmap->Canvas()->Pixels(0, 0), clWhite);

    bevel.SetBorderColor(clRed);
    bevel.SetBorderInnerWidth(2);
    // With true, PaintBevel reports the inner rectangle (2,2,10,10) for a 2-pixel inner border but
    // leaves the canvas alone. With false, it paints that ring red: columns 0 and 1 turn red and
    // column 2 stays white.
    EXPECT_EQ(bevel.PaintBevel(bitmap->Canvas(), Rect(0, 0, 12, 12), true), Rect(2, 2, 10, 10));
    EXPECT_EQ(bitmap->Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(bevel.PaintBevel(bitmap->Canvas(), Rect(0, 0, 12, 12), false), Rect(2, 2, 10, 10));
    EXPECT_EQ(bitmap->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(bitmap->Canvas()->Pixels(1, 6), clRed);
    EXPECT_EQ(bitmap->Canvas()->Pixels(2, 6), clWhite);
}

TEST(FxGradient, CountStaysInRangeAndPaletteFollowsTheColours) {
    TFxGradient gradient;
    // A new gradient holds 16 colours and has no palette until palette realizing is turned on.
    EXPECT_EQ(gradient.Colors().size(), 16u);
    EXPECT_EQ(gradient.Palette(), nullptr);
    // The count is clamped: 1 becomes 2 and 500 becomes 236, and the colour list is resized to
    // match.
    gradient.SetColorCount(1);
    EXPECT_EQ(gradient.ColorCount(), 2);
    gradient.SetColorCount(500);
    EXPECT_EQ(gradient.ColorCount(), 236);
    EXPECT_EQ(gradient.Colors().size(), 236u);
    // The palette's entries mirror the colour list. Changing the end colour rebuilds both, so the
    // last palette entry becomes white.
    gradient.SetPaletteRealize(true);
    ASSERT_NE(gradient.Palette(), nullptr);
    EXPECT_EQ(gradient.Palette()->Entries, gradient.Colors());
    gradient.SetEndColor(clWhite);
    EXPECT_EQ(gradient.Palette()->Entries.back(), clWhite);
}

TEST(FxEffectCaption, AngleKeepsAFullTurnAsZeroAndPositionIsQuiet) {
    TFxEffectCaption caption;
    Notices notices(caption);
    // Angles are brought into 0..359: 360 → 0, 450 → 90, -90 → 270. The angle is already 0, so
    // storing 360 as 0 is not a change and sends no notice.
    caption.SetAngle(360);
    EXPECT_EQ(caption.Angle(), 0);
    EXPECT_EQ(notices.count, 0);
    caption.SetAngle(450);
    EXPECT_EQ(caption.Angle(), 90);
    caption.SetAngle(-90);
    EXPECT_EQ(caption.Angle(), 270);
    // SetPosition stores PosX and PosY without notifying, so the count is compared with its value
    // just before the call.
    const int told = notices.count;
    caption.SetPosition(12, 34);
    EXPECT_EQ(caption.PosX(), 12);
    EXPECT_EQ(caption.PosY(), 34);
    EXPECT_EQ(notices.count, told);
}

TEST(FxObject, AssignCopiesOnceAndRefusesStrangers) {
    // The source differs from a new caption in its 3D style, light depth, angle and tracing, so
    // each of these shows whether it was copied.
    TFxEffectCaption source;
    source.SetStyle(tdRaisedShadow);
    source.SetLightDepth(3);
    source.SetAngle(45);
    source.SetTracing(2);

    TFxEffectCaption copy;
    Notices notices(copy);
    // Assign copies every property but sends only one notice, not one per property.
    copy.Assign(&source);
    EXPECT_EQ(notices.count, 1);
    EXPECT_EQ(copy.Style(), tdRaisedShadow);
    EXPECT_EQ(copy.Angle(), 45);
    EXPECT_EQ(copy.Tracing(), 2);

    TFx3DCaption plain;
    plain.SetStyle(tdSunken);
    // From a plain TFx3DCaption only the 3D part is copied. The angle of 45 taken from the earlier
    // source stays.
    copy.Assign(&plain);  // the 3D part only
    EXPECT_EQ(copy.Style(), tdSunken);
    EXPECT_EQ(copy.Angle(), 45);

    TFxShadow stranger;
    // A source of an unrelated type raises EConvertError, both for captions and for fills.
    EXPECT_THROW(copy.Assign(&stranger), EConvertError);
    TFxFillObject fill;
    EXPECT_THROW(fill.Assign(&stranger), EConvertError);
}

TEST(FxFillObject, CopiesItsPartsAndTellsOnce) {
    TFxFillObject source;
    source.SetStyle(sfGradient);
    source.SetTileMode(tmCenter);
    source.SetOptions(1u << foQuickDraw);
    source.Brush()->SetColor(clRed);
    source.Gradient()->SetColor(clYellow);
    TFxFillObject copy;
    Notices notices(copy);
    // Style, tile mode, options, brush and gradient all arrive with a single notice.
    copy.Assign(&source);
    EXPECT_EQ(notices.count, 1);
    EXPECT_EQ(copy.Style(), sfGradient);
    EXPECT_EQ(copy.TileMode(), tmCenter);
    EXPECT_EQ(copy.Options(), 1u << foQuickDraw);
    EXPECT_EQ(copy.Brush()->Color(), clRed);
    EXPECT_EQ(copy.Gradient()->Color(), clYellow);
    // The owned objects report through the fill.
    copy.Gradient()->SetEndColor(clLime);
    // The fill's own brush and gradient pass their changes on through the fill's OnChange, one
    // notice each, so the count goes from 1 to 3.
    copy.Brush()->SetStyle(bsCross);
    EXPECT_EQ(notices.count, 3);
}

TEST(FxFillObject, TransparencyAndEmptiness) {
    // Each case gives the fill style, brush style, tile mode, whether foFillInner is set, and the
    // expected IsTransparent.
    struct Case {
        TFxFillStyle style;
        TBrushStyle brush;
        TFxTileMode tile;
        bool fillInner;
        bool transparent;
    } cases[] = {
        {sfNone, bsSolid, tmTile, true, true},        {sfBrush, bsSolid, tmTile, false, false},
        {sfBrush, bsCross, tmTile, false, true},      {sfBrush, bsCross, tmTile, true, false},
        {sfBitmap, bsSolid, tmNone, false, true},     {sfBitmap, bsSolid, tmCenter, true, false},
        {sfBitmap, bsSolid, tmStretch, false, false}, {sfGradient, bsClear, tmNone, false, false},
        {sfBrushBitmap, bsClear, tmNone, false, false},
    };
    // sfNone is transparent even with the inner fill. A cross-hatched brush is transparent unless
    // foFillInner is set. A bitmap is transparent with tmNone but opaque when stretched, or
    // centred with the inner fill. Gradient and brush-bitmap fills are opaque even with bsClear.
    for (const Case& c : cases) {
        TFxFillObject fill;
        fill.SetStyle(c.style);
        fill.Brush()->SetStyle(c.brush);
        fill.SetTileMode(c.tile);
        fill.SetOptions(c.fillInner ? (1u << foFillInner) : 0);
        EXPECT_EQ(fill.IsTransparent(), c.transparent) << c.style << "/" << c.brush << "/" << c.tile;
    }
    // A new fill is empty. sfBitmap stays empty until its bitmap has a size. After that the fill
    // is not empty, in brush style too.
    TFxFillObject fill;
    EXPECT_TRUE(fill.IsEmpty());
    fill.SetStyle(sfBitmap);
    EXPECT_TRUE(fill.IsEmpty());
    fill.Bitmap()->SetSize(2, 2);
    EXPECT_FALSE(fill.IsEmpty());
    fill.SetStyle(sfBrush);
    EXPECT_FALSE(fill.IsEmpty());
}

TEST(FxFillObject, PaintsWithinItsRectangleAndSaysWhetherItPainted) {
    auto bitmap = SolidBitmap(10, 10, clWhite);
    TFxFillObject fill;
    fill.SetStyle(sfBitmap);
    // Bitmap style with no bitmap: FillRect returns false and the canvas stays white.
    EXPECT_FALSE(fill.FillRect(bitmap->Canvas(), Rect(2, 2, 6, 6), clRed));
    EXPECT_EQ(bitmap->Canvas()->Pixels(3, 3), clWhite);

    fill.SetStyle(sfBrush);
    fill.Brush()->SetColor(clBlue);
    // The brush fills the half-open rectangle: (2,2) turns blue and (6,6), just past the right and
    // bottom edges, stays white.
    EXPECT_TRUE(fill.FillRect(bitmap->Canvas(), Rect(2, 2, 6, 6), clRed));
    EXPECT_EQ(bitmap->Canvas()->Pixels(2, 2), clBlue);
    EXPECT_EQ(bitmap->Canvas()->Pixels(6, 6), clWhite);

    // A gradient of full squares stays inside, clipped.
    fill.SetStyle(sfGradient);
    // With no options, the gradient is clipped to the rectangle, so column 6 just right of it
    // stays white.
    fill.SetOptions(0);
    EXPECT_TRUE(fill.FillRect(bitmap->Canvas(), Rect(2, 2, 6, 6), clRed));
    EXPECT_EQ(bitmap->Canvas()->Pixels(6, 3), clWhite);

    // A centred bitmap with the inner fill: Color around it.
    fill.SetStyle(sfBitmap);
    fill.SetTileMode(tmCenter);
    fill.SetOptions(1u << foFillInner);
    fill.SetBitmap(SolidBitmap(2, 2, clLime).get());
    // The 2 × 2 lime bitmap is centred at (10 - 2) / 2 = 4, covering (4,4)-(5,5). foFillInner
    // paints the rest of the rectangle in the Color argument, red, as (0,0) shows.
    EXPECT_TRUE(fill.FillRect(bitmap->Canvas(), Rect(0, 0, 10, 10), clRed));
    EXPECT_EQ(bitmap->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(bitmap->Canvas()->Pixels(4, 4), clLime);
}

TEST(FxCaption, RotatedTextKeepsATrueTypeFace) {
    // The throwaway bitmap brings up the toolkit that fonts need before the caption's font is
    // used.
    SolidBitmap(1, 1, clWhite);
    TFxCaption caption;
    caption.Font()->SetName("MS Sans Serif");
    // Setting a nonzero angle while a face that cannot rotate is chosen switches the font to a
    // face that can, and keeps the angle.
    caption.FontFx()->SetAngle(45);
    EXPECT_EQ(caption.Font()->Name(), "Arial");
    EXPECT_EQ(caption.FontFx()->Angle(), 45);
    // Choosing the non-rotating face again resets the angle to 0 and keeps that face.
    caption.Font()->SetName("MS Sans Serif");
    EXPECT_EQ(caption.FontFx()->Angle(), 0);
    EXPECT_EQ(caption.Font()->Name(), "MS Sans Serif");
}

TEST(FxCaption, PaintsItsTextAlignedAndClipped) {
    auto bitmap = SolidBitmap(60, 30, clWhite);
    TFxCaption caption;
    caption.SetCaption("XX");
    caption.Font()->SetName("Arial");
    caption.Font()->SetHeight(-12);
    caption.Font()->SetColor(clRed);
    caption.SetAlignment(agBottomRight);
    // Red 12-pixel text aligned bottom-right, drawn enabled and clipped, on a 60 × 30 white
    // bitmap.
    caption.PaintCaption(bitmap->Canvas(), Rect(0, 0, 60, 30), clWhite, etEnabled | etClip);
    // The bounds start at the bitmap's size, so they only move if red pixels are found. count
    // makes sure something was drawn at all.
    int left = 60, top = 30, count = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            if (bitmap->Canvas()->Pixels(x, y) == clRed) {
                left = std::min(left, x);
                top = std::min(top, y);
                ++count;
            }
    EXPECT_GT(count, 0);
    // The leftmost red pixel past column 30 (the middle) and the topmost past row 12 place the
    // text in the bottom-right part.
    EXPECT_GT(left, 30);  // at the right
    EXPECT_GT(top, 12);   // at the bottom
}

// A text form: Fill1 sets nested effect properties by dotted paths, including the old names
// Direction and Depth3D. Fill2 pairs gstSquare with the direction mdDiagonal.
const char kStoredEffects[] = R"(
Root : TForm {
  Fill1 : TFxFill {
    Bevel.StyleOuter = bvRaised
    Bevel.BorderSides = [fsLeft fsTop]
    FillObject.Style = sfGradient
    FillObject.Gradient.Style = gstHorizontal
    FillObject.Gradient.Direction = mdVerticalReverse
    FillObject.Gradient.Color = clRed
    FillObject.Options = [foFillInner]
    FillObject.Brush.Color = clLime
    Caption.Caption = "Hello"
    Caption.FontFx.Depth3D = 3
    Caption.Font.Color = clNavy
  }
  Fill2 : TFxFill { FillObject.Gradient.Style = gstSquare FillObject.Gradient.Direction = mdDiagonal }
}
)";

TEST(FxStoredForms, NestedEffectObjectsAndOldPropertiesLoad) {
    auto form = MakeTestForm();
    ReadComponentText(form.get(), kStoredEffects);
    auto* fill = dynamic_cast<TFxFill*>(form->FindComponent("Fill1"));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->Bevel()->StyleOuter(), S::bvRaised);
    EXPECT_EQ(fill->Bevel()->BorderSides(), (1u << fsLeft) | (1u << fsTop));
    // A raised outer style of the default width 1 gives an extent of 1. Only the left and top
    // sides are set.
    EXPECT_EQ(fill->Bevel()->BevelExt(), 1);
    EXPECT_EQ(fill->FillObject()->Style(), sfGradient);
    // The stored Direction mdVerticalReverse overrides the stored gstHorizontal, so the style read
    // back is gstVertical.
    EXPECT_EQ(fill->FillObject()->Gradient()->Style(), gstVertical);
    EXPECT_EQ(fill->FillObject()->Gradient()->Colors().front(), clRed);
    EXPECT_EQ(fill->FillObject()->Options(), 1u << foFillInner);
    EXPECT_EQ(fill->FillObject()->Brush()->Color(), clLime);
    EXPECT_EQ(fill->Caption()->Caption(), "Hello");
    // The old Depth3D sets both the light and the shadow depth to its value.
    EXPECT_EQ(fill->Caption()->FontFx()->LightDepth(), 3);
    EXPECT_EQ(fill->Caption()->FontFx()->ShadowDepth(), 3);
    EXPECT_EQ(fill->Caption()->Font()->Color(), clNavy);
    // A gradient covers its whole rectangle, so the fill is not transparent.
    EXPECT_FALSE(fill->Transparent());  // a gradient covers its rectangle
    auto* other = dynamic_cast<TFxFill*>(form->FindComponent("Fill2"));
    // mdDiagonal does not change the style, which stays gstSquare.
    EXPECT_EQ(other->FillObject()->Gradient()->Style(), gstSquare);  // an unknown direction is ignored

    // The old names are read, never published.
    for (const TPropInfo* prop : GetPropList(fill->FillObject()->Gradient())) EXPECT_NE(prop->Name, "Direction");
    for (const TPropInfo* prop : GetPropList(fill->Caption()->FontFx())) EXPECT_NE(prop->Name, "Depth3D");
    // Depth3D is missing from the published list, yet GetPropInfo still finds it, so the form
    // reader can reach it.
    EXPECT_NE(GetPropInfo(fill->Caption()->FontFx(), "Depth3D"), nullptr);
}

TEST(FxStoredForms, ADepthBeyondTheRangeIsTheNearestEnd) {
    const struct {
        const char* text;
        int depth;
    } kCases[] = {{"4294967297", kFxMaxDepth}, {"-4294967297", 0}, {"$10", 16}};
    for (const auto& c : kCases) {
        auto form = MakeTestForm();
        // Each case reads a form with a single fill holding only the depth, so no other property
        // affects the result.
        ReadComponentText(form.get(), std::string("Root : TForm { F : TFxFill { Caption.FontFx.Depth3D = ") + c.text +
                                          " } }");
        auto* fill = dynamic_cast<TFxFill*>(form->FindComponent("F"));
        EXPECT_EQ(fill->Caption()->FontFx()->LightDepth(), c.depth) << c.text;
        EXPECT_EQ(fill->Caption()->FontFx()->ShadowDepth(), c.depth) << c.text;
    }
}

TEST(FxStoredForms, ABadDepthIsAReadError) {
    // A depth that is not a number makes the reader raise EReadError.
    auto form = MakeTestForm();
    EXPECT_THROW(ReadComponentText(form.get(), "Root : TForm { F : TFxFill { Caption.FontFx.Depth3D = deep } }"),
                 EReadError);
}

}  // namespace
