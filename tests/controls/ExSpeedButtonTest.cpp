// The speed button's groups and state machine driven by mouse messages, its glyph
// images and a few painted states; the label's shadow and focus.
#include "controls/ExSpeedButton.h"

#include <gtest/gtest.h>

#include "controls/ExLabel.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Forms.h"

namespace {

// A strip of square images, each filled with one colour on a fuchsia border.
std::unique_ptr<TBitmap> GlyphStrip(std::initializer_list<TColor> colours, int side = 16) {
    // The strip is side times the colour count wide and one side high, so two colours give 32x16,
    // two square images. Fuchsia fills the whole strip first. Each slot then gets an inner square
    // inset by 4: slot 1 at side 16 covers x 20 to 28 and y 4 to 12, which leaves a 4-pixel
    // fuchsia border around every image.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(side * static_cast<int>(colours.size()), side);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(clFuchsia);
    canvas->FillRect(Rect(0, 0, bitmap->Width(), side));
    int slot = 0;
    for (TColor c : colours) {
        canvas->Brush()->SetColor(c);
        canvas->FillRect(Rect(slot * side + 4, 4, slot * side + side - 4, side - 4));
        ++slot;
    }
    return bitmap;
}

// Each test gets a new shown form, 240x120 in the button face colour. Buttons and labels are made
// with it as both owner and parent.
class SpeedButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        m_form = std::make_unique<TForm>(nullptr);
        m_form->SetBounds(0, 0, 240, 120);
        m_form->SetColor(clBtnFace);
        m_form->Show();
    }

    // Every button is 25x25 at y 8, so ClickAt's default point (5,5) falls inside it, and lefts of
    // 8, 40 and 72 keep neighbours apart. Group 0 is the default, and DownNeedsAGroup shows that
    // such a button cannot stay down.
    TExSpeedButton* NewButton(int left, int group = 0) {
        auto* button = new TExSpeedButton(m_form.get());
        button->SetParent(m_form.get());
        button->SetBounds(left, 8, 25, 25);
        button->SetGroupIndex(group);
        return button;
    }

    // Perform delivers the message at once, not through the queue. The point is in the control's
    // own coordinates, and keys carries the held buttons, MK_LBUTTON while the left one is down.
    static void Mouse(TControl* control, win::UINT msg, int x, int y, WPARAM keys = 0) {
        control->Perform(msg, keys, PointToLParam(Point(x, y)));
    }
    // A press with MK_LBUTTON, then a release with no keys at the same point: the least a full
    // click needs.
    static void ClickAt(TControl* control, int x = 5, int y = 5) {
        Mouse(control, win::WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        Mouse(control, win::WM_LBUTTONUP, x, y);
    }

    std::unique_ptr<TForm> m_form;
};

TEST_F(SpeedButtonTest, OneButtonOfAGroupIsDown) {
    TExSpeedButton* a = NewButton(8, 1);
    TExSpeedButton* b = NewButton(40, 1);
    TExSpeedButton* other = NewButton(72, 2);
    // It is down in group 2 before anything happens, to show that clicks in group 1 do not lift
    // it.
    other->SetDown(true);
    int aClicks = 0;
    a->OnClick = [&](TObject*) { ++aClicks; };

    ClickAt(a);
    EXPECT_TRUE(a->Down());
    EXPECT_EQ(a->State(), ebsExclusive);
    EXPECT_EQ(aClicks, 1);
    // Clicking b in the same group lifts a, and a's click count must stay at 1.
    ClickAt(b);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());  // went up without its events
    EXPECT_EQ(a->State(), ebsUp);
    EXPECT_EQ(aClicks, 1);
    EXPECT_TRUE(other->Down());  // another group
    // Without AllowAllUp the down button stays down when clicked again.
    ClickAt(b);
    EXPECT_TRUE(b->Down());
    // AllowAllUp is the group's: set on one, every button takes it.
    b->SetAllowAllUp(true);
    EXPECT_TRUE(a->AllowAllUp());
    ClickAt(b);
    // With AllowAllUp the click lifts the only down button, so group 1 is left with none down.
    EXPECT_FALSE(b->Down());
}

TEST_F(SpeedButtonTest, DownNeedsAGroup) {
    // The group is 0 by default, so SetDown(true) is ignored and the state stays up.
    TExSpeedButton* button = NewButton(8);
    button->SetDown(true);
    EXPECT_FALSE(button->Down());
    EXPECT_EQ(button->State(), ebsUp);
}

TEST_F(SpeedButtonTest, PressMoveAndReleaseDriveTheState) {
    TExSpeedButton* button = NewButton(8);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    Mouse(button, win::WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    EXPECT_EQ(button->State(), ebsDown);
    // The press captures the mouse to the button. That is how the later moves, and the release at
    // x 40 outside its 25 pixels, still reach it.
    EXPECT_EQ(GetCaptureControl(), button);
    Mouse(button, win::WM_MOUSEMOVE, 40, 5, MK_LBUTTON);  // dragged off
    EXPECT_EQ(button->State(), ebsUp);
    // Coming back inside while the button is held shows it pressed again.
    Mouse(button, win::WM_MOUSEMOVE, 6, 6, MK_LBUTTON);
    EXPECT_EQ(button->State(), ebsDown);
    Mouse(button, win::WM_LBUTTONUP, 6, 6);
    EXPECT_EQ(button->State(), ebsUp);
    EXPECT_EQ(clicks, 1);
    // Released outside: no click.
    Mouse(button, win::WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    // A press inside and a release at x 40 outside: the state returns to up, but no click is
    // counted.
    Mouse(button, win::WM_LBUTTONUP, 40, 5);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->State(), ebsUp);
    // The right button and a disabled button do not press it.
    Mouse(button, win::WM_RBUTTONDOWN, 5, 5, MK_RBUTTON);
    EXPECT_EQ(button->State(), ebsUp);
    Mouse(button, win::WM_RBUTTONUP, 5, 5);
    // A disabled button ignores the whole click, so the count stays at 1.
    button->SetEnabled(false);
    ClickAt(button);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SpeedButtonTest, ClickSetsTheFormsModalResult) {
    TExSpeedButton* button = NewButton(8);
    // On a click the button hands its ModalResult to the form it sits on.
    button->SetModalResult(mrOk);
    ClickAt(button);
    EXPECT_EQ(m_form->ModalResult(), mrOk);
}

// Each case posts one message to the form's window, then clicks the button. A queued left press or
// double click at form point (10,12) lies inside the button's square from 8 to 33, so the click
// must take it out of the queue. A press at x 100, or a right press, must stay queued. PeekMessage
// with PM_REMOVE returns nonzero only when the message is still queued, so the expected result is
// the negation of taken. The peek also clears what is left before the next case.
TEST_F(SpeedButtonTest, APressTakesTheNextQueuedLeftPressOnItOut) {
    struct Case {
        const char* what;
        win::UINT msg;
        int x;
        bool taken;
    } cases[] = {
        {"a left press on it", win::WM_LBUTTONDOWN, 10, true},
        {"a double click on it", win::WM_LBUTTONDBLCLK, 10, true},
        {"a left press beside it", win::WM_LBUTTONDOWN, 100, false},
        {"a right press on it", win::WM_RBUTTONDOWN, 10, false},
    };
    TExSpeedButton* button = NewButton(8);
    const win::HWND window = m_form->Handle();
    for (const Case& c : cases) {
        win::PostMessage(window, c.msg, MK_LBUTTON, PointToLParam(Point(c.x, 12)));
        ClickAt(button);
        win::MSG left;
        EXPECT_EQ(win::PeekMessage(&left, window, c.msg, c.msg, win::PM_REMOVE), !c.taken) << c.what;
    }
}

TEST_F(SpeedButtonTest, HeldWithAllowTimerItRepeatsItsClick) {
    TExSpeedButton* button = NewButton(8);
    // AllowTimer makes a held press repeat OnClick from a timer.
    button->SetAllowTimer(true);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    Mouse(button, win::WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    EXPECT_EQ(clicks, 0);  // the press itself does not click
    // PumpUntil runs the event loop until the predicate holds, so the timer must fire at least
    // twice while the button is held.
    ASSERT_TRUE(PumpUntil([&] { return clicks >= 2; }));
    Mouse(button, win::WM_LBUTTONUP, 5, 5);
    const int released = clicks;
    EXPECT_GE(released, 3);  // and once more on the release inside
    // Pumping another 250 ms with no stop condition shows that the repeating ended on release: no
    // click comes after it.
    PumpUntil([] { return false; }, 250);
    EXPECT_EQ(clicks, released);
}

TEST_F(SpeedButtonTest, ADropDownMenuShowsOnPressAndDoesNotClick) {
    TExSpeedButton* button = NewButton(8);
    auto* menu = new TPopupMenu(m_form.get());
    int popups = 0, clicks = 0;
    menu->OnPopup = [&](TObject*) { ++popups; };
    button->OnClick = [&](TObject*) { ++clicks; };
    button->SetDropDownMenu(menu);
    // The menu pops up on the press itself, with the button as PopupComponent, and no OnClick
    // follows.
    ClickAt(button);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(menu->PopupComponent(), button);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->State(), ebsUp);
    // Deleting the menu clears the button's DropDownMenu.
    delete menu;
    EXPECT_EQ(button->DropDownMenu(), nullptr);
}

// For a strip of whole squares the count is width over height: 32/16 gives 2. A 96x16 strip of six
// squares is not taken and the count falls back to 1, and asking for 9 is held to 5.
TEST_F(SpeedButtonTest, AStripOfSquaresSetsTheGlyphCount) {
    TExSpeedButton* button = NewButton(8);
    button->SetGlyph(GlyphStrip({clRed, clBlue}).get());
    EXPECT_EQ(button->NumGlyphs(), 2);
    auto six = std::make_unique<TBitmap>();
    six->SetSize(96, 16);
    button->SetGlyph(six.get());
    EXPECT_EQ(button->NumGlyphs(), 1);
    button->SetNumGlyphs(9);
    EXPECT_EQ(button->NumGlyphs(), 5);
}

// The centre pixel of the glyph as painted: the glyph sits centred in a captionless button.
QRgb GlyphCentre(TExSpeedButton* button) {
    // RenderControl paints the button into an image. For a 25x25 button the centre (12,12) falls
    // inside the glyph's inner 8x8 square, not in its fuchsia border.
    return RenderControl(button).pixel(button->Width() / 2, button->Height() / 2);
}

TEST_F(SpeedButtonTest, DisabledAndInactiveImages) {
    TExSpeedButton* single = NewButton(8);
    single->SetGlyph(GlyphStrip({clRed}).get());
    TExSpeedButton* pair = NewButton(40);
    pair->SetGlyph(GlyphStrip({clRed, clBlue}).get());
    EXPECT_EQ(GlyphCentre(single), ToQColor(clRed).rgb());
    single->SetEnabled(false);
    pair->SetEnabled(false);
    // One image: embossed in the shadow colour; two: the second image.
    EXPECT_EQ(GlyphCentre(single), ToQColor(clBtnShadow).rgb());
    EXPECT_EQ(GlyphCentre(pair), ToQColor(clBlue).rgb());
    // A flat button away from the mouse shows its first image in grey.
    single->SetEnabled(true);
    single->SetFlat(true);
    // 255 times 77 over 256 truncates to 76. This is red's share of the grey, since clRed has no
    // green or blue.
    const int grey = (255 * 77) / 256;
    EXPECT_EQ(GlyphCentre(single), qRgb(grey, grey, grey));
    // With GrayedInactive off, the flat button shows its glyph in its own colour.
    single->SetGrayedInactive(false);
    EXPECT_EQ(GlyphCentre(single), ToQColor(clRed).rgb());
}

// A single glyph's disabled image takes pure blue as its mask, not the glyph's own
// transparent colour: a blue background stays button face, any other is embossed too.
TEST_F(SpeedButtonTest, ADisabledSingleGlyphIsMaskedByPureBlue) {
    const struct {
        TColor background;
        TColor border;  // painted where the glyph's background lies
    } cases[] = {{clBlue, clBtnFace}, {clFuchsia, clBtnShadow}, {clOlive, clBtnShadow}};
    for (const auto& c : cases) {
        TExSpeedButton* button = NewButton(8);
        auto glyph = GlyphStrip({clRed});
        // The four fills repaint the 4-pixel border in the case's colour: top rows 0 to 4, bottom
        // rows 12 to 16, then the left and right columns. Only the red inner square keeps its
        // colour.
        glyph->Canvas()->Brush()->SetColor(c.background);
        glyph->Canvas()->FillRect(Rect(0, 0, 16, 4));
        glyph->Canvas()->FillRect(Rect(0, 12, 16, 16));
        glyph->Canvas()->FillRect(Rect(0, 0, 4, 16));
        glyph->Canvas()->FillRect(Rect(12, 0, 16, 16));
        button->SetGlyph(glyph.get());
        button->SetEnabled(false);
        QImage image = RenderControl(button);
        const int x = button->Width() / 2, y = button->Height() / 2;
        // The red square comes out in the shadow colour whatever the background.
        EXPECT_EQ(image.pixel(x, y), ToQColor(clBtnShadow).rgb()) << c.background;
        // Six pixels left of the centre lands in the glyph's border strip, where the background
        // colour decides between face and shadow.
        EXPECT_EQ(image.pixel(x - 6, y), ToQColor(c.border).rgb()) << c.background;
        // The button is deleted each round, so the next case's button is the only one at that
        // place.
        delete button;
    }
}

TEST_F(SpeedButtonTest, PaintedFramesOfUpDownAndExclusive) {
    TExSpeedButton* button = NewButton(8, 1);
    const QRgb highlight = ToQColor(clBtnHighlight).rgb(), frame = ToQColor(clWindowFrame).rgb();
    const QRgb face = ToQColor(clBtnFace).rgb(), shadow = ToQColor(clBtnShadow).rgb();
    QImage up = RenderControl(button);
    // Up: highlight at the top-left corner, window frame on the outermost bottom-right pixel
    // (24,24) of the 25x25 button, and shadow one pixel inside it.
    EXPECT_EQ(up.pixel(0, 0), highlight);
    EXPECT_EQ(up.pixel(24, 24), frame);
    EXPECT_EQ(up.pixel(23, 23), shadow);
    Mouse(button, win::WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    QImage down = RenderControl(button);
    // Held down, the colours swap: frame at the top-left, shadow just inside it, highlight at the
    // bottom-right.
    EXPECT_EQ(down.pixel(0, 0), frame);
    EXPECT_EQ(down.pixel(1, 1), shadow);
    EXPECT_EQ(down.pixel(24, 24), highlight);
    Mouse(button, win::WM_LBUTTONUP, 5, 5);
    // Being in group 1 keeps the button down after the release, and that exclusive state is what
    // gets drawn next.
    ASSERT_TRUE(button->Down());
    // Held down in the group: the checkered pattern inside the frame.
    QImage exclusive = RenderControl(button);
    // Neighbouring pixels alternate between white and face.
    EXPECT_EQ(exclusive.pixel(2, 2), ToQColor(clWhite).rgb());
    EXPECT_EQ(exclusive.pixel(3, 2), face);
    // Flat and away from the mouse: no frame at all.
    TExSpeedButton* flat = NewButton(40);
    flat->SetFlat(true);
    // Flat and not under the mouse, even the corner pixel is plain face colour.
    EXPECT_EQ(RenderControl(flat).pixel(0, 0), face);
}

TEST_F(SpeedButtonTest, AcceleratorClicksAnEnabledButton) {
    TExSpeedButton* button = NewButton(8);
    button->SetCaption("&Start");
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    // The & marks S as the accelerator, and lower-case 's' matches it. Perform returns 1 when the
    // button takes the character and 0 for any other.
    EXPECT_EQ(button->Perform(CM_DIALOGCHAR, 's'), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->Perform(CM_DIALOGCHAR, 'x'), 0);
}

// Derives from the button fixture only for its form. Each label is 65x17 at (8,40) with a font
// height of -16.
class ExLabelTest : public SpeedButtonTest {
protected:
    TExLabel* NewLabel(const std::string& caption) {
        auto* label = new TExLabel(m_form.get());
        label->SetParent(m_form.get());
        label->SetBounds(8, 40, 65, 17);
        label->Font()->SetHeight(-16);
        label->SetCaption(caption);
        return label;
    }
};

TEST_F(ExLabelTest, ItsOwnColourIsTheWindowColour) {
    // Made on the stack with no owner, so it has no parent whose colour it could take.
    TExLabel alone(nullptr);
    EXPECT_EQ(alone.Color(), clWindow);
    EXPECT_TRUE(alone.ParentColor());
    // On a parent it takes the parent's colour while ParentColor is on.
    EXPECT_EQ(NewLabel("Text")->Color(), clBtnFace);
}

TEST_F(ExLabelTest, AnEmptyCaptionKeepsOneLine) {
    TExLabel* label = NewLabel("Text");
    const int height = label->Height();
    // An empty caption keeps one line's height and a width above 2 rather than shrinking to
    // nothing.
    label->SetCaption("");
    EXPECT_EQ(label->Height(), height);
    EXPECT_GT(label->Width(), 2);
}

TEST_F(ExLabelTest, DisabledShowsGreyTextWithAHighlightShadowBelowRight) {
    TExLabel* label = NewLabel("IIII");
    // A shadow size of 0 means only the disabled drawing is checked.
    label->SetShadowSize(0);
    label->SetEnabled(false);
    QImage image = RenderControl(label);
    const QRgb grey = ToQColor(clGrayText).rgb(), highlight = ToQColor(clBtnHighlight).rgb();
    int greys = 0;
    // Both loops stop one short of the edge, so the lower-right neighbour (x+1,y+1) stays inside
    // the image.
    for (int y = 0; y + 1 < image.height(); ++y)
        for (int x = 0; x + 1 < image.width(); ++x)
            if (image.pixel(x, y) == grey) {
                ++greys;
                // The highlight shows to the lower right of the text's lower-right edges.
                if (image.pixel(x + 1, y + 1) != grey) {
                    EXPECT_EQ(image.pixel(x + 1, y + 1), highlight);
                }
            }
    // At least one grey pixel must exist, or the loop would pass without checking anything.
    EXPECT_GT(greys, 0);
}

TEST_F(ExLabelTest, ShadowGrowsTheMeasuredSize) {
    TExLabel* label = NewLabel("Vantor");
    const int width = label->Width(), height = label->Height();
    label->SetShadowSize(3);
    EXPECT_EQ(label->Width(), width + 2);
    EXPECT_EQ(label->Height(), height + 2 + 2);  // the union, and as much again below
}

TEST_F(ExLabelTest, AcceleratorFocusesTheFocusControlAndMouseTracking) {
    TExLabel* label = NewLabel("&Port:");
    auto* edit = new TEdit(m_form.get());
    edit->SetParent(m_form.get());
    edit->SetBounds(100, 40, 80, 21);
    label->SetFocusControl(edit);
    label->SetShowFocus(true);
    // Sent to the form, 'p' matches the label's &P and makes the label's FocusControl the active
    // control.
    EXPECT_EQ(m_form->Perform(CM_DIALOGCHAR, 'p'), 1);
    EXPECT_EQ(m_form->ActiveControl(), edit);
    int enters = 0, leaves = 0;
    label->OnMouseEnter = [&](TObject*) { ++enters; };
    label->OnMouseLeave = [&](TObject*) { ++leaves; };
    // A leave with no earlier enter fires no OnMouseLeave. The enters counter is wired up but
    // never checked.
    label->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(leaves, 0);  // it was not inside
}

}  // namespace
