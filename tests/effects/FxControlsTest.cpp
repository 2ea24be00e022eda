// The effect controls on a form painted offscreen: bounds-change notices, the cheap
// repaint of opaque controls, labels (empty, auto-sized, accelerators, the font rule),
// label fills, lights and images.
#include <gtest/gtest.h>

#include "effects/fxctrlA.h"
#include "effects/fxextcA.h"
#include "tests/effects/EffectsTestSupport.h"
#include "ui/StdCtrls.h"

namespace {

// A fill whose component state a test may set.
struct TStateFill : TFxFill {
    using TFxFill::TFxFill;
    using TFxFill::SetComponentState;
};

// Exposes SetComponentState so that a test can put the label into design mode.
struct TStateLabel : TFxLabelFill {
    using TFxLabelFill::TFxLabelFill;
    using TFxLabelFill::SetComponentState;
};

// The pixel of a control's point on its form's painted surface, as it is now.
TColor Painted(TForm* form, TControl* control, int x, int y) {
    // The control's client origin is used as an index into the form's backing image. This reads
    // what the form shows now, without a new render, so tests can tell whether a change was
    // painted at once.
    const TPoint origin = control->ClientOrigin();
    return FromQColor(form->BackingImage()->pixelColor(origin.X + x, origin.Y + y));
}

TEST(FxControls, BoundsChangesSayWhatChanged) {
    auto form = MakeTestForm();
    auto* fill = new TStateFill(form.get());
    std::vector<TFxBoundsChange> changes;
    fill->OnBoundsChanged = [&](TObject*, TFxBoundsChange change) { changes.push_back(change); };
    // The fill was created 30 x 30, so this call changes only the position and reports bcPosition.
    fill->SetBounds(5, 5, 30, 30);  // moved only (created 30 x 30)
    fill->SetBounds(5, 5, 40, 30);
    fill->SetBounds(6, 5, 41, 30);
    fill->SetBounds(6, 5, 41, 30);  // nothing
    fill->SetComponentState(fill->ComponentState() | csLoading);
    fill->SetBounds(0, 0, 10, 10);
    EXPECT_EQ(changes, (std::vector<TFxBoundsChange>{bcPosition, bcSize, bcPosition | bcSize}));
}

TEST(FxControls, MouseComingAndGoingIsReported) {
    auto form = MakeTestForm();
    auto* light = new TFxLight(form.get());
    std::string seen;
    light->OnMouseEnter = [&](TObject* sender) { seen += sender == light ? "enter " : "? "; };
    light->OnMouseExit = [&](TObject* sender) { seen += sender == light ? "exit" : "?"; };
    // Perform delivers the notices directly, and each event gets the light itself as its sender.
    light->Perform(CM_MOUSEENTER);
    light->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(seen, "enter exit");
}

TEST(FxControls, AControlPartlyOutsideItsParentPaintsWhatShows) {
    auto form = MakeTestForm();
    auto* fill = new TFxFill(form.get());
    fill->SetParent(form.get());
    // The left 10 columns and top 5 rows lie off the form. The points checked below are all inside
    // the visible part, with the lowered bevel's light side in column 39.
    fill->SetBounds(-10, -5, 40, 30);
    fill->Bevel()->SetStyleOuter(TFxBevelStyle::bvLowered);
    fill->FillObject()->SetStyle(sfBrush);
    fill->FillObject()->Brush()->SetColor(clRed);
    fill->Caption()->SetCaption("W");
    fill->Caption()->Font()->SetColor(clYellow);
    Render(form.get());
    EXPECT_EQ(Painted(form.get(), fill, 12, 6), clRed);
    EXPECT_EQ(Painted(form.get(), fill, 38, 28), clRed);
    EXPECT_EQ(Painted(form.get(), fill, 39, 20), clWhite);  // the bevel's light side
    bool caption = false;
    // The search covers only the visible part inside the bevel, where the yellow "W" must show.
    for (int y = 5; y < 29; ++y)
        for (int x = 10; x < 39; ++x) caption = caption || Painted(form.get(), fill, x, y) == clYellow;
    EXPECT_TRUE(caption);
}

TEST(FxControls, AnOpaqueControlRepaintsAtOnceATransparentOneWaits) {
    auto form = MakeTestForm();
    auto* fill = new TFxFill(form.get());
    fill->SetParent(form.get());
    fill->SetBounds(10, 10, 40, 30);
    fill->FillObject()->SetStyle(sfBrush);
    fill->FillObject()->Brush()->SetColor(clRed);
    // An opaque control paints straight onto the form's surface when changed, so Painted sees the
    // new blue without a render.
    EXPECT_FALSE(fill->Transparent());  // a solid brush covers everything
    Render(form.get());
    EXPECT_EQ(Painted(form.get(), fill, 20, 15), clRed);

    fill->FillObject()->Brush()->SetColor(clBlue);
    EXPECT_EQ(Painted(form.get(), fill, 20, 15), clBlue);  // no paint message was needed

    // With options 0, a hatch without its inner fill leaves gaps, so the control becomes
    // transparent and is only invalidated. The form still shows blue until the control is
    // rendered, and then the hatch lines on row 15 are lime.
    fill->FillObject()->SetOptions(0);  // a hatch without the inner fill leaves gaps
    fill->FillObject()->Brush()->SetStyle(bsDiagCross);
    EXPECT_TRUE(fill->Transparent());
    fill->FillObject()->Brush()->SetColor(clLime);
    EXPECT_EQ(Painted(form.get(), fill, 20, 15), clBlue);  // invalidated: the form paints it later
    const QImage image = Render(fill);
    bool lime = false;
    for (int x = 0; x < 40; ++x) lime = lime || PixelAt(image, x, 15) == clLime;
    EXPECT_TRUE(lime);
}

TEST(FxControls, ATransparentLabelWithoutTextShowsOnlyAtDesignTime) {
    auto form = MakeTestForm();
    auto* label = new TStateLabel(form.get());
    label->SetParent(form.get());
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 40, 20);
    // With no text and not in design mode, the label paints nothing, and the form's background
    // shows.
    QImage image = Render(label);
    EXPECT_EQ(PixelAt(image, 0, 0), ColorToRGB(clBtnFace));
    // In design mode, a dashed black frame marks the label's bounds, while its inside still shows
    // the background.
    label->SetComponentState(label->ComponentState() | csDesigning);
    form->Invalidate();
    image = Render(label);
    EXPECT_EQ(PixelAt(image, 0, 0), clBlack);  // the dashed frame
    EXPECT_EQ(PixelAt(image, 10, 10), ColorToRGB(clBtnFace));
}

TEST(FxLabels, AutoSizeMeasuresALoneAccelMarkAsASpace) {
    auto form = MakeTestForm();
    auto* amp = new TFxLabelFill(form.get());
    auto* space = new TFxLabelFill(form.get());
    // A lone "&" is measured as a space would be, and the height above 2 shows that a real text
    // height was measured.
    amp->SetCaption("&");
    space->SetCaption(" ");
    EXPECT_EQ(amp->Width(), space->Width());
    EXPECT_EQ(amp->Height(), space->Height());
    EXPECT_GT(amp->Height(), 2);

    auto* text = new TFxLabelFill(form.get());
    text->SetCaption("Some text");
    const int width = text->Width();
    text->Bevel()->SetStyleOuter(TFxBevelStyle::bvRaised);
    // The raised bevel adds 1 pixel on each side, and the raised text effect with light depth 3
    // adds 3 more.
    EXPECT_EQ(text->Width(), width + 2);  // one more pixel of bevel on each side
    text->FontFx()->SetStyle(tdRaised);
    text->FontFx()->SetLightDepth(3);
    EXPECT_EQ(text->Width(), width + 2 + 3);
}

TEST(FxLabels, AcceleratorFocusesOnlyFromAnEnabledLabel) {
    auto form = MakeTestForm();
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    auto* other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetTop(40);
    auto* label = new TFxLabelFill(form.get());
    label->SetParent(form.get());
    label->SetCaption("&Name");
    label->SetFocusControl(edit);
    form->Show();
    other->SetFocus();

    // The accelerator is refused while the label is disabled, while ShowAccelChar is off, and for
    // a letter it does not mark. Focus stays on the other edit throughout.
    label->SetEnabled(false);
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'n'), 0);
    label->SetEnabled(true);
    label->SetShowAccelChar(false);
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'n'), 0);
    label->SetShowAccelChar(true);
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'x'), 0);
    EXPECT_EQ(form->ActiveControl(), other);
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'N'), 1);
    EXPECT_EQ(form->ActiveControl(), edit);

    // Deleting the focus control clears the label's reference to it, so the accelerator then
    // answers 0.
    delete edit;  // the label lets go of it
    EXPECT_EQ(label->FocusControl(), nullptr);
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'n'), 0);
}

TEST(FxLabels, ARotatedLabelKeepsATrueTypeFace) {
    auto form = MakeTestForm();
    auto* label = new TFxLabelFill(form.get());
    label->Font()->SetName("Arial");
    // The 45 degree angle set with Arial is reset to 0 when the face becomes MS Sans Serif.
    // Setting 30 degrees then brings the face back to Arial.
    label->FontFx()->SetAngle(45);
    label->Font()->SetName("MS Sans Serif");
    EXPECT_EQ(label->FontFx()->Angle(), 0);
    label->FontFx()->SetAngle(30);
    EXPECT_EQ(label->Font()->Name(), "Arial");
    EXPECT_EQ(label->FontFx()->Angle(), 30);
}

// Whether any pixel of the image has the colour.
bool Shows(const QImage& image, TColor color) {
    // Scans every pixel, stopping at the first match.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (PixelAt(image, x, y) == color) return true;
    return false;
}

TFxLabelFill* BigLabel(TForm* form, const char* caption) {
    auto* label = new TFxLabelFill(form);
    label->SetParent(form);
    label->Font()->SetName("Arial");
    // A negative height sets the character height in pixels, here 30. The style is a bitmask, so
    // the bold bit is shifted into place.
    label->Font()->SetHeight(-30);
    label->Font()->SetStyle(1u << fsBold);
    label->Font()->SetColor(clBlack);
    label->SetCaption(caption);
    return label;
}

TEST(FxLabelFill, LettersShowTheFillAndAnEmptyFillPaintsAPlainLabel) {
    auto form = MakeTestForm();
    TFxLabelFill* label = BigLabel(form.get(), "WM");
    QImage image = Render(label);
    // With no fill style, the letters are drawn in the font's colour.
    EXPECT_TRUE(Shows(image, clBlack));  // sfNone: a plain label in its font's colour
    EXPECT_FALSE(Shows(image, clRed));

    label->FillObject()->SetStyle(sfBrush);
    label->FillObject()->Brush()->SetColor(clRed);
    // With a brush fill, the letters show only the fill colour, and the space around them stays
    // transparent.
    image = Render(label);
    EXPECT_TRUE(Shows(image, clRed));
    EXPECT_FALSE(Shows(image, clBlack));
    EXPECT_EQ(PixelAt(image, 0, 0), ColorToRGB(clBtnFace));  // around the letters: transparent
}

TEST(FxLabelFill, ResizingRebuildsTheFillMovingDoesNot) {
    auto form = MakeTestForm();
    TFxLabelFill* label = BigLabel(form.get(), "WM");
    label->FillObject()->SetStyle(sfBrush);
    label->FillObject()->Brush()->SetColor(clRed);
    EXPECT_TRUE(Shows(Render(label), clRed));

    // A change the label is not told of shows only once the fill is made again.
    label->FillObject()->BeginUpdate();
    label->FillObject()->Brush()->SetColor(clBlue);
    label->FillObject()->EndUpdate(false);
    label->SetLeft(label->Left() + 3);
    QImage image = Render(label);
    EXPECT_TRUE(Shows(image, clRed));
    EXPECT_FALSE(Shows(image, clBlue));
    label->SetWidth(label->Width() + 1);
    image = Render(label);
    EXPECT_TRUE(Shows(image, clBlue));
    EXPECT_FALSE(Shows(image, clRed));
}

TEST(FxLights, ColoursOfTheStatesAndTheDisabledLight) {
    auto form = MakeTestForm();
    auto* light = new TFxLight(form.get());
    light->SetParent(form.get());
    light->SetBounds(10, 10, 20, 20);
    light->SetStyle(ltRect);
    light->SetLightColor(lcGreen);
    QImage image = Render(light);
    // An inactive green light is 0x008000, and an active one is 0x00FF00, painted at once without
    // a render.
    EXPECT_EQ(PixelAt(image, 10, 10), TColor(0x008000));
    EXPECT_EQ(PixelAt(image, 1, 10), clBlack);  // the 2-pixel frame from (1, 1)
    EXPECT_EQ(PixelAt(image, 2, 10), TColor(0x008000));

    light->SetActive(true);
    EXPECT_EQ(Painted(form.get(), light, 10, 10), TColor(0x00FF00));  // shown at once

    light->SetColor(clFuchsia);
    // A disabled light shows the control's own Color, here fuchsia, whether it is active or not.
    light->SetEnabled(false);
    EXPECT_EQ(PixelAt(Render(light), 10, 10), clFuchsia);
    light->SetActive(false);
    EXPECT_EQ(PixelAt(Render(light), 10, 10), clFuchsia);
}

TEST(FxLights, SettingTheSameStatePaintsNothing) {
    auto form = MakeTestForm();
    auto* light = new TFxLight(form.get());
    light->SetParent(form.get());
    light->SetBounds(10, 10, 20, 20);
    light->SetStyle(ltRect);
    Render(light);
    const TPoint origin = light->ClientOrigin();
    // Marks a pixel on the form's surface. Setting the state the light already has leaves the
    // mark, which shows nothing was painted; a real change paints red at once.
    form->BackingImage()->setPixelColor(origin.X + 10, origin.Y + 10, QColor(1, 2, 3));
    light->SetActive(false);
    EXPECT_EQ(Painted(form.get(), light, 10, 10), FromQColor(QColor(1, 2, 3)));
    light->SetActive(true);
    EXPECT_EQ(Painted(form.get(), light, 10, 10), clRed);
}

TEST(FxLights, RoundLightsAndTheirOutline) {
    auto form = MakeTestForm();
    auto* light = new TFxLight(form.get());
    light->SetParent(form.get());
    light->SetBounds(10, 10, 24, 24);
    light->SetActive(true);
    QImage image = Render(light);
    // Without ltRect the light is round. Its centre is red, the corner outside the circle shows
    // the background, and the left edge shows the black pen.
    EXPECT_EQ(PixelAt(image, 12, 12), clRed);
    EXPECT_EQ(PixelAt(image, 0, 0), ColorToRGB(clBtnFace));  // outside the circle
    EXPECT_EQ(PixelAt(image, 0, 12), clBlack);              // the inside-frame pen
    // The outline has 4 points, and point 1 equals (Width, Height), so it follows a resize: 24 x
    // 24 first, then 30 x 20.
    ASSERT_EQ(light->Outline().Count(), 4);
    TPoint corner;
    GetListPoint(&light->Outline(), 1, corner);
    EXPECT_EQ(corner, Point(24, 24));
    light->SetBounds(10, 10, 30, 20);
    GetListPoint(&light->Outline(), 1, corner);
    EXPECT_EQ(corner, Point(30, 20));
}

// A 10 x 10 bitmap with columns 0 to 4 in the left colour and columns 5 to 9 in the right colour.
std::unique_ptr<TBitmap> TwoColours(TColor left, TColor right) {
    auto bitmap = SolidBitmap(10, 10, left);
    bitmap->Canvas()->Brush()->SetColor(right);
    bitmap->Canvas()->FillRect(Rect(5, 0, 10, 10));
    return bitmap;
}

TEST(FxImages, ControlShowsAnotherImageUntilItGoes) {
    auto form = MakeTestForm();
    auto* a = new TFxNImage(form.get());
    a->SetParent(form.get());
    a->SetBitmap(SolidBitmap(10, 10, clLime).get());
    auto* b = new TFxNImage(form.get());
    b->SetParent(form.get());
    b->SetLeft(50);
    b->SetBitmap(SolidBitmap(10, 10, clRed).get());
    // b shows a's picture, and b refuses itself as its source. Deleting a clears the link, and b
    // shows its own red bitmap again.
    b->SetControl(a);
    b->SetControl(b);  // refused
    EXPECT_EQ(b->Control(), a);
    EXPECT_EQ(PixelAt(Render(b), 3, 3), clLime);
    delete a;
    EXPECT_EQ(b->Control(), nullptr);
    EXPECT_EQ(PixelAt(Render(b), 3, 3), clRed);
}

TEST(FxImages, AutoSizeTakesTheBitmapAndTheBevel) {
    auto form = MakeTestForm();
    auto* image = new TFxNImage(form.get());
    image->SetParent(form.get());
    // Without a bitmap the control sizes to 22 x 22. With a 40 x 30 bitmap it sizes to 42 x 32,
    // the bevel adding one pixel on each side.
    image->SetStyle(sbAutosize);
    image->Bevel()->SetStyleOuter(TFxBevelStyle::bvLowered);
    Render(image);
    EXPECT_EQ(image->Width(), 22);
    EXPECT_EQ(image->Height(), 22);
    image->SetBitmap(SolidBitmap(40, 30, clRed).get());
    Render(image);
    EXPECT_EQ(image->Width(), 42);
    EXPECT_EQ(image->Height(), 32);
    EXPECT_EQ(PixelAt(Render(image), 20, 15), clRed);
}

TEST(FxImages, TransparentColourAndLayout) {
    auto form = MakeTestForm();
    auto* image = new TFxNImage(form.get());
    image->SetParent(form.get());
    image->SetBounds(0, 0, 20, 20);
    image->SetBitmap(TwoColours(clRed, clWhite).get());
    // White is transparent. Stretched to 20 pixels wide, the red half covers x 0..9 and the white
    // half shows the background at x 17. Centred, the 10-pixel bitmap starts at x 5, so x 6 is red
    // and x 4 is background.
    image->TransparentStyle()->SetMode(tpRBTranspColor);
    image->TransparentStyle()->SetColor(clWhite);
    image->SetStyle(sbStretch);
    QImage shot = Render(image);
    EXPECT_EQ(PixelAt(shot, 2, 10), clRed);
    EXPECT_EQ(PixelAt(shot, 17, 10), ColorToRGB(clBtnFace));
    image->SetStyle(sbCenter);
    shot = Render(image);
    EXPECT_EQ(PixelAt(shot, 6, 10), clRed);
    EXPECT_EQ(PixelAt(shot, 4, 10), ColorToRGB(clBtnFace));
}

TEST(FxFill, BevelFillAndCaptionPaintInOrder) {
    auto form = MakeTestForm();
    auto* fill = new TFxFill(form.get());
    fill->SetParent(form.get());
    fill->SetBounds(0, 0, 60, 30);
    fill->Bevel()->SetStyleOuter(TFxBevelStyle::bvRaised);
    fill->Bevel()->SetShadowColor(clNavy);
    fill->FillObject()->SetStyle(sfGradient);
    fill->FillObject()->Gradient()->SetStyle(gstHorizontal);
    fill->FillObject()->Gradient()->SetColor(clRed);
    fill->FillObject()->Gradient()->SetEndColor(clRed);
    fill->Caption()->SetCaption("I");
    fill->Caption()->Font()->SetColor(clYellow);
    fill->Caption()->Font()->SetName("Arial");
    fill->Caption()->Font()->SetHeight(-16);
    const QImage shot = Render(fill);
    // The raised bevel's navy shadow is in the last column, the red-to-red gradient fills the
    // inside, and the caption paints on top.
    EXPECT_EQ(PixelAt(shot, 59, 15), clNavy);
    EXPECT_EQ(PixelAt(shot, 3, 3), clRed);
    EXPECT_TRUE(Shows(shot, clYellow));
    EXPECT_EQ(fill->GetPalette(), nullptr);
    // A palette is returned only once PaletteRealize is turned on for the gradient.
    fill->FillObject()->Gradient()->SetPaletteRealize(true);
    EXPECT_NE(fill->GetPalette(), nullptr);
}

}  // namespace
