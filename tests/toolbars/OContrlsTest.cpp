// The office label's three states and their images, a disabled label's deafness, the
// frame a press leaves and its erasing; and the progress form shown and hidden.
#include <gtest/gtest.h>

#include "tests/toolbars/ToolbarsTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "toolbars/FmProgr.h"
#include "toolbars/OContrls.h"
#include "toolbars/progress.h"

namespace {

// Each test gets a fresh 200x60 form holding one label at (10, 10), 150 wide and 17 high; the two
// counters record how often the label's OnClick and OnMouseEnter handlers ran.
class OfficeLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterToolbarsTestClasses();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 200, 60);
        form->SetColor(clBtnFace);
        label = new TOfficeLabel(form.get());
        label->SetParent(form.get());
        label->SetBounds(10, 10, 150, 17);
        label->OnClick = [this](TObject*) { ++clicks; };
        label->OnMouseEnter = [this](TObject*) { ++entered; };
    }

    // The mouse messages go to the form, not the label. The point (14, 14) lies inside the label's
    // bounds (10..160 across, 10..27 down), so the form has to route these messages to it.
    void Down() { form->Perform(win::WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(TPoint{14, 14})); }
    void Up() { form->Perform(win::WM_LBUTTONUP, 0, PointToLParam(TPoint{14, 14})); }
    void Enter() { form->Perform(win::WM_MOUSEMOVE, 0, PointToLParam(TPoint{14, 14})); }
    // The point (190, 50) is outside the label, so this move takes the pointer off it.
    void Leave() { form->Perform(win::WM_MOUSEMOVE, 0, PointToLParam(TPoint{190, 50})); }
    // The label's pixel at (x, y) of its own.
    QRgb Pixel(int x, int y) { return RenderControl(form.get()).pixel(label->Left() + x, label->Top() + y); }

    std::unique_ptr<TForm> form;
    TOfficeLabel* label = nullptr;
    int clicks = 0;
    int entered = 0;
};

TEST_F(OfficeLabelTest, EnterPressReleaseAndLeave) {
    EXPECT_EQ(label->Caption(), "OfficeLabel");
    EXPECT_EQ(label->LEDImageName(), "OFFRND");
    // The unlit colour is read first, so that after Leave the test can check for that exact
    // colour, whatever it is.
    const QRgb off = Pixel(10, 8);
    Enter();
    EXPECT_TRUE(label->Hot());
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(label->LEDImageName(), "ONRND");
    // The label's point (10, 8) falls on the LED image: pure green while hot, then a darker green
    // while pressed.
    EXPECT_EQ(Pixel(10, 8), qRgb(0, 255, 0));
    Down();
    EXPECT_EQ(label->LEDImageName(), "DOWNRND");
    EXPECT_EQ(Pixel(10, 8), qRgb(0, 128, 0));
    // The button is released over the label, so it counts as one click and the label goes back to
    // the hot image, not the unlit one.
    Up();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(label->Hot());
    EXPECT_EQ(label->LEDImageName(), "ONRND");
    Leave();
    EXPECT_FALSE(label->Hot());
    EXPECT_EQ(Pixel(10, 8), off);
}

TEST_F(OfficeLabelTest, ThePressFrameIsDrawnAndThenErased) {
    // The label is made opaque with a white fill, so a dot of the black press frame shows clearly
    // against it.
    label->SetTransparent(false);
    label->SetLabelColor(clWhite);
    const int textLeft = 20 + 5;  // past the LED image
    Enter();
    // The probe sits three pixels left of the text, on the label's top row, where the frame's
    // corner falls.
    EXPECT_EQ(Pixel(textLeft - 3, 0), qRgb(255, 255, 255));
    Down();
    EXPECT_EQ(Pixel(textLeft - 3, 0), qRgb(0, 0, 0));  // the dotted frame's first dot
    Up();
    Leave();
    // Once the pointer leaves, the frame is erased and the white fill shows again.
    EXPECT_EQ(Pixel(textLeft - 3, 0), qRgb(255, 255, 255));
}

TEST_F(OfficeLabelTest, ADisabledLabelHearsNothing) {
    label->SetEnabled(false);
    EXPECT_TRUE(label->TControl::Enabled());  // its own switch, not the inherited one
    Enter();
    Down();
    Up();
    EXPECT_FALSE(label->Hot());
    EXPECT_EQ(entered, 0);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(label->LEDImageName(), "OFFRND");
    // Enabled again, it starts from nothing.
    label->SetEnabled(true);
    Enter();
    EXPECT_TRUE(label->Hot());
    label->SetEnabled(false);
    EXPECT_FALSE(label->Hot());
}

TEST_F(OfficeLabelTest, AnotherShapeShowsItsOwnImages) {
    // The image name follows the shape: the round default gives names ending "RND", TriLEDUp gives
    // "3UP". A name with no image makes LoadLEDBitmap return false; it does not throw.
    label->SetLEDType(TriLEDUp);
    EXPECT_EQ(label->LEDImageName(), "OFF3UP");
    TBitmap image;
    ASSERT_TRUE(LoadLEDBitmap(&image, "OFF3UP"));
    EXPECT_EQ(image.Width(), 20);
    EXPECT_EQ(image.Height(), 11);
    ASSERT_TRUE(LoadLEDBitmap(&image, "DOWNRND"));
    EXPECT_EQ(image.Height(), 16);
    EXPECT_FALSE(LoadLEDBitmap(&image, "ON3SIDEWAYS"));
}

TEST(Gauge, AnEmptyRangeIsNoneDone) {
    RegisterToolbarsTestClasses();
    TGauge gauge(nullptr);
    // With the default range, a progress of 40 reads as 40 percent.
    gauge.SetProgress(40);
    EXPECT_EQ(gauge.PercentDone(), 40);
    // An empty range pulls the progress down to 0 and reports 0 percent.
    gauge.SetMaxValue(0);
    EXPECT_EQ(gauge.Progress(), 0);
    EXPECT_EQ(gauge.PercentDone(), 0);
    TForm form(nullptr);
    gauge.SetParent(&form);
    RenderControl(&gauge);  // paints without dividing by the empty range
    // The gauge is detached here because the form, declared after it, is destroyed before it.
    gauge.SetParent(nullptr);
}

TEST(ProgressForm, ShowsTheNeedleBelowTheEndAndHidesAtIt) {
    RegisterToolbarsTestClasses();
    // Both initialisers run before ProgressForm is used; the form starts hidden and shows a needle
    // gauge.
    InitializeFmProgr();
    InitializeProgress();
    ASSERT_NE(ProgressForm, nullptr);
    EXPECT_EQ(ProgressForm->Caption(), "Progress");
    EXPECT_EQ(ProgressForm->Gauge1->Kind(), gkNeedle);
    EXPECT_FALSE(ProgressForm->Visible());
    ShowProgress(ProgressForm, 0.5f);
    EXPECT_TRUE(ProgressForm->Visible());
    EXPECT_EQ(ProgressForm->Gauge1->Progress(), 50);
    ProgressProc(0.125f);  // 12.5 goes to the even neighbour
    EXPECT_EQ(ProgressForm->Gauge1->Progress(), 12);
    // A fraction just under 1 hides the form just as 1 itself does. FinalizeFmProgr then clears
    // the global pointer.
    ShowProgress(ProgressForm, 0.99995f);
    EXPECT_FALSE(ProgressForm->Visible());
    ShowProgress(ProgressForm, 1.0f);
    EXPECT_FALSE(ProgressForm->Visible());
    FinalizeFmProgr();
    EXPECT_EQ(ProgressForm, nullptr);
    ProgressProc(0.5f);  // nothing to show any more
}

}  // namespace
