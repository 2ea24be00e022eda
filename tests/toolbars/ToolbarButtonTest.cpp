// The controls that go on a toolbar: the button's glyph strip and its state images, its
// groups, clicks, hover and drop-down menu (with the mouse presses queued while the menu
// was up posted again, but not those on the button); the separator; the flat edit. And
// the pixels of a few rendered states.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <set>

#include "tests/toolbars/ToolbarsTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Menus.h"

namespace {

using S = TButtonStateX;

struct ButtonFixture : TDockFixture {
    TToolbarX* Bar = nullptr;
    ButtonFixture() {
        Bar = new TToolbarX(Form);
        Bar->SetDockedTo(Top);
    }
    TToolbarButtonX* AddButton(int width = 23) {
        auto* button = new TToolbarButtonX(Form);
        button->SetBounds(1000, 0, width, 22);
        button->SetParent(Bar);
        return button;
    }
    // A mouse message at a point of the button, as its toolbar's window gets it.
    void Post(TToolbarButtonX* button, win::UINT msg, int x = 5, int y = 5) {
        // Adding the button's own Left and Top keeps x and y relative to the button, so the
        // default (5, 5) lands inside a 23 by 22 button wherever the toolbar has placed it.
        PostMouse(Bar, msg, TPoint{button->Left() + x, button->Top() + y});
    }
    // Dispatches until the queue is empty without waiting, so messages that handlers post while
    // being dispatched are handled in the same call.
    static void Run() {
        win::MSG msg;
        while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
    }
    ~ButtonFixture() {
        // A menu dropped without a display stays up; it goes with the test.
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
};

// The olive fill is the colour that the disabled-glyph test shows coming out transparent and that
// the glyph list test passes as its mask colour; tests paint their shapes over it.
std::unique_ptr<TBitmap> Glyph(int width, int height) {
    auto glyph = std::make_unique<TBitmap>();
    glyph->SetSize(width, height);
    glyph->Canvas()->Brush()->SetColor(clOlive);
    glyph->Canvas()->FillRect(Rect(0, 0, width, height));
    return glyph;
}

// The bitmap's size and the NumGlyphs expected once it is set, after the test has asked for 3.
struct GlyphCase {
    int width, height;
    int numGlyphs;
};

class GlyphStrip : public testing::TestWithParam<GlyphCase> {};

// The count is set before the glyph, so each case shows whether the bitmap's shape overrides the
// 3: 80 by 16 gives 5 and 32 by 16 gives 2, 96 by 16 gives 1, while 20 by 16 and the empty sizes
// leave the 3 as it was.
TEST_P(GlyphStrip, TellsHowManyImagesItHolds) {
    ButtonFixture f;
    TToolbarButtonX* button = f.AddButton();
    button->SetNumGlyphs(3);
    auto glyph = Glyph(GetParam().width, GetParam().height);
    button->SetGlyph(glyph.get());
    EXPECT_EQ(button->NumGlyphs(), GetParam().numGlyphs);
}

// The names are built from the sizes, such as "80x16", so every case needs a distinct width and
// height pair, or gtest rejects the duplicate names.
INSTANTIATE_TEST_SUITE_P(Sizes, GlyphStrip,
                         testing::Values(GlyphCase{80, 16, 5}, GlyphCase{96, 16, 1}, GlyphCase{32, 16, 2},
                                         GlyphCase{16, 16, 1}, GlyphCase{20, 16, 3},  // not square images
                                         GlyphCase{16, 0, 3}, GlyphCase{0, 0, 3}),  // empty: nothing to tell
                         [](const testing::TestParamInfo<GlyphCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// With no glyph set, a count of 9 is cut back to 5.
TEST(ToolbarButton, NumGlyphsAboveFiveIsFive) {
    ButtonFixture f;
    TToolbarButtonX* button = f.AddButton();
    button->SetNumGlyphs(9);
    EXPECT_EQ(button->NumGlyphs(), 5);
}

// The a and b buttons share group 1, and loose keeps the default group.
TEST(ToolbarButton, AGroupKeepsOneButtonDown) {
    ButtonFixture f;
    TToolbarButtonX* a = f.AddButton();
    TToolbarButtonX* b = f.AddButton();
    TToolbarButtonX* loose = f.AddButton();
    // A button that is down in a group reports bsExclusive, and taking it down releases the others
    // of its group.
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    a->SetDown(true);
    EXPECT_EQ(a->State(), S::bsExclusive);
    b->SetDown(true);
    EXPECT_FALSE(a->Down());
    EXPECT_EQ(a->State(), S::bsUp);
    b->SetDown(false);  // a down button stays down unless all may be up
    EXPECT_TRUE(b->Down());
    // AllowAllUp is set on a but read from b, so the flag is held for the whole group; only then
    // may the last down button go up.
    a->SetAllowAllUp(true);
    EXPECT_TRUE(b->AllowAllUp());
    b->SetDown(false);
    EXPECT_FALSE(b->Down());
    loose->SetDown(true);  // no group: never down
    EXPECT_FALSE(loose->Down());
}

// Unlike the previous test, the press arrives as mouse messages on the toolbar's window, so the
// click path itself moves the group's down button from a to b.
TEST(ToolbarButton, PressingTheSecondOfAGroupReleasesTheFirst) {
    ButtonFixture f;
    TToolbarButtonX* a = f.AddButton();
    TToolbarButtonX* b = f.AddButton();
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    a->SetDown(true);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    f.Post(b, win::WM_LBUTTONDOWN);
    f.Post(b, win::WM_LBUTTONUP);
    f.Run();
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    EXPECT_EQ(clicks, 1);
    // Pressed again, a down button stays down (and still clicks).
    f.Post(b, win::WM_LBUTTONDOWN);
    f.Post(b, win::WM_LBUTTONUP);
    f.Run();
    EXPECT_TRUE(b->Down());
    EXPECT_EQ(b->State(), S::bsExclusive);
    EXPECT_EQ(clicks, 2);
}

// The press and the drag are run apart so the state can be read after each: down while held
// inside, up once the cursor is at x = 50, beyond the 23-pixel width.
TEST(ToolbarButton, ClicksOnAReleaseInsideOnly) {
    ButtonFixture f;
    TToolbarButtonX* button = f.AddButton();
    int clicks = 0;
    S pressed = S::bsUp, dragged = S::bsUp;
    button->OnClick = [&](TObject*) { ++clicks; };
    f.Post(button, win::WM_LBUTTONDOWN);
    f.Run();
    pressed = button->State();
    f.Post(button, win::WM_MOUSEMOVE, 50, 5);
    f.Run();
    dragged = button->State();
    f.Post(button, win::WM_LBUTTONUP, 50, 5);
    f.Run();
    // The release at x = 50 is outside, so no click; a press and release at (5, 5) then clicks
    // once and leaves the button no longer down.
    EXPECT_EQ(pressed, S::bsDown);
    EXPECT_EQ(dragged, S::bsUp);
    EXPECT_EQ(clicks, 0);
    f.Post(button, win::WM_LBUTTONDOWN);
    f.Post(button, win::WM_LBUTTONUP);
    f.Run();
    EXPECT_EQ(clicks, 1);
    EXPECT_NE(button->State(), S::bsDown);
}

// The combo part makes the button 11 pixels wider, 23 to 34, and x = 28 lies in those added
// pixels, while x = 5 lies in the main part.
TEST(ToolbarButton, AComboOpensItsMenuOnThePressOfTheArrowAndClicksOnTheMainPart) {
    ButtonFixture f;
    auto* menu = new TPopupMenu(f.Form);
    TToolbarButtonX* button = f.AddButton(23);
    button->SetDropdownMenu(menu);
    button->SetDropdownCombo(true);
    ASSERT_EQ(button->Width(), 34);
    int popups = 0, clicks = 0;
    menu->OnPopup = [&](TObject*) { ++popups; };
    button->OnClick = [&](TObject*) { ++clicks; };
    f.Post(button, win::WM_LBUTTONDOWN, 28, 5);
    f.Run();
    // The popup count is read after only the press has been run, so the menu must drop on the
    // press itself.
    EXPECT_EQ(popups, 1);  // at the press, before any release
    EXPECT_EQ(menu->PopupComponent(), button);
    // The arrow's release and the main part's press are run together, and no click may come of
    // them; the click comes only from the main part's release, and the menu does not drop again.
    f.Post(button, win::WM_LBUTTONUP, 28, 5);
    f.Post(button, win::WM_LBUTTONDOWN, 5, 5);
    f.Run();
    EXPECT_EQ(clicks, 0);
    f.Post(button, win::WM_LBUTTONUP, 5, 5);
    f.Run();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(popups, 1);
    // Turning the combo off gives back the 11 pixels.
    button->SetDropdownCombo(false);
    EXPECT_EQ(button->Width(), 23);
}

// The button has no combo part, so Click alone drops the menu, and OnPopup records the alignment
// the button has set for that moment.
TEST(ToolbarButton, TheMenuIsBelowTheButtonOrBesideItInASideDock) {
    ButtonFixture f;
    auto* menu = new TPopupMenu(f.Form);
    TToolbarButtonX* button = f.AddButton();
    button->SetDropdownMenu(menu);
    TPopupAlignment during = paCenter;
    menu->OnPopup = [&](TObject*) { during = menu->Alignment(); };
    menu->SetAlignment(paCenter);
    button->Click();
    EXPECT_EQ(during, paLeft);
    EXPECT_EQ(menu->Alignment(), paCenter);  // put back
    // Docked on the right-hand side the toolbar gets a right-aligned menu.
    f.Bar->SetDockedTo(f.Right);
    button->Click();
    EXPECT_EQ(during, paRight);
}

// Inside OnPopup the menu is up, so FilterMessage is tried there on two made-up presses: true
// means the message is swallowed.
TEST(ToolbarButton, PressesQueuedWhileTheMenuWasUpArePostedAgainButNotThoseOnTheButton) {
    ButtonFixture f;
    auto* menu = new TPopupMenu(f.Form);
    TToolbarButtonX* other = f.AddButton();
    TToolbarButtonX* button = f.AddButton();
    button->SetDropdownMenu(menu);
    bool swallowedOnButton = false, passedElsewhere = false;
    menu->OnPopup = [&](TObject*) {
        // While the menu is up a press on the button only closes the menu.
        win::MSG onButton{f.Bar->Handle(), win::WM_LBUTTONDOWN, 0, PointToLParam({button->Left() + 3, 3}), 0};
        win::MSG elsewhere{f.Bar->Handle(), win::WM_LBUTTONDOWN, 0, PointToLParam({other->Left() + 3, 3}), 0};
        swallowedOnButton = Application->FilterMessage(onButton);
        passedElsewhere = !Application->FilterMessage(elsewhere);
        // What the user did meanwhile, queued.
        f.Post(button, win::WM_LBUTTONDOWN);
        f.Post(other, win::WM_LBUTTONDOWN);
        win::PostMessage(f.Bar->Handle(), win::WM_USER + 7, 0, 0);
        f.Post(button, win::WM_RBUTTONUP);
        f.Post(button, win::WM_LBUTTONDBLCLK);
        f.Post(other, win::WM_MBUTTONDOWN);
    };
    // After Click returns, what is left in the queue shows which of the messages posted in OnPopup
    // survived and in what order.
    button->Click();
    EXPECT_TRUE(swallowedOnButton);
    EXPECT_TRUE(passedElsewhere);
    std::vector<std::pair<win::UINT, int>> queued;
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) queued.emplace_back(msg.message, GetXParam(msg.lParam));
    // WM_USER + 7, posted third, comes first: the surviving mouse messages are posted again behind
    // it, and the left press and double click on the button are gone; GetXParam gives 0 for its
    // zero lParam.
    std::vector<std::pair<win::UINT, int>> expected{{win::WM_USER + 7, 0},
                                                    {win::WM_LBUTTONDOWN, other->Left() + 5},
                                                    {win::WM_RBUTTONUP, button->Left() + 5},
                                                    {win::WM_MBUTTONDOWN, other->Left() + 5}};
    EXPECT_EQ(queued, expected);
    EXPECT_EQ(button->State(), S::bsUp);
}

// MouseMessagesToRepost is tried on a plain list, with no menu up, to pin down which messages it
// drops.
TEST(ToolbarButton, OnlyPressesOnTheButtonAreKeptFromBeingPostedAgain) {
    ButtonFixture f;
    TToolbarButtonX* button = f.AddButton();  // at 11 .. 34 of its toolbar
    win::HWND window = f.Bar->Handle();
    auto at = [window](win::UINT msg, int x, win::HWND to = 0) {
        return win::MSG{to ? to : window, msg, 0, PointToLParam({x, 5}), 0};
    };
    // Kept: the press at 40, past the button; the left release on it; the middle press at 34, one
    // past the button's last column at 11 + 23; and the press sent to the form's window. Dropped:
    // the left press at 12 and the right double click at 33.
    std::vector<win::MSG> pending{at(win::WM_LBUTTONDOWN, 12), at(win::WM_LBUTTONDOWN, 40),
                                  at(win::WM_LBUTTONUP, 12),   at(win::WM_RBUTTONDBLCLK, 33),
                                  at(win::WM_MBUTTONDOWN, 34), at(win::WM_LBUTTONDOWN, 12, f.Form->Handle())};
    std::vector<win::MSG> kept = MouseMessagesToRepost(pending, button);
    // The kept messages stay in the order in which they were pending.
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(GetXParam(kept[0].lParam), 40);
    EXPECT_EQ(kept[1].message, win::WM_LBUTTONUP);
    EXPECT_EQ(kept[2].message, win::WM_MBUTTONDOWN);
    EXPECT_EQ(kept[3].hwnd, f.Form->Handle());
}

// Moving onto b must end a's hover before b's begins, and the application's CM_DEACTIVATE ends
// b's, as the order of the four events shows.
TEST(ToolbarButton, HoverPassesFromButtonToButtonAndEndsWithTheApplication) {
    ButtonFixture f;
    TToolbarButtonX* a = f.AddButton();
    TToolbarButtonX* b = f.AddButton();
    std::vector<std::string> events;
    a->OnMouseEnter = [&](TObject*) { events.push_back("enter a"); };
    a->OnMouseExit = [&](TObject*) { events.push_back("exit a"); };
    b->OnMouseEnter = [&](TObject*) { events.push_back("enter b"); };
    b->OnMouseExit = [&](TObject*) { events.push_back("exit b"); };
    f.Post(a, win::WM_MOUSEMOVE);
    f.Run();
    EXPECT_TRUE(a->MouseInControl());
    EXPECT_EQ(a->State(), S::bsHot);
    f.Post(b, win::WM_MOUSEMOVE);
    f.Run();
    EXPECT_FALSE(a->MouseInControl());
    EXPECT_EQ(a->State(), S::bsUp);
    EXPECT_EQ(b->State(), S::bsHot);
    // Sent, not posted, so the hover has ended by the time the next line reads it.
    win::SendMessage(Application->Handle(), CM_DEACTIVATE, 0, 0);
    EXPECT_FALSE(b->MouseInControl());
    EXPECT_EQ(events, (std::vector<std::string>{"enter a", "exit a", "enter b", "exit b"}));
}

// The real cursor is moved off the button with no mouse message to say so, so only the hover timer
// can notice; PumpUntil gives it up to 3000 ms.
TEST(ToolbarButton, TheHoverTimerSeesTheCursorGone) {
    ButtonFixture f;
    TToolbarButtonX* button = f.AddButton();
    QCursor::setPos(QPoint(ScreenOf(button, {5, 5}).X, ScreenOf(button, {5, 5}).Y));
    f.Post(button, win::WM_MOUSEMOVE);
    f.Run();
    ASSERT_TRUE(button->MouseInControl());
    QCursor::setPos(QPoint(5, 5));
    EXPECT_TRUE(PumpUntil([&] { return !button->MouseInControl(); }, 3000));
}

TEST(ToolbarButton, ADisabledGlyphIsEmbossedFromTheGlyphsDarkPixels) {
    // Both the old and the new disabled style must give the same pixels here.
    for (bool oldStyle : {false, true}) {
        ButtonFixture f;
        TToolbarButtonX* button = f.AddButton();
        auto glyph = Glyph(16, 16);
        glyph->Canvas()->Brush()->SetColor(clBlack);
        glyph->Canvas()->FillRect(Rect(4, 4, 8, 8));
        button->SetGlyph(glyph.get());
        button->SetOldDisabledStyle(oldStyle);
        button->SetEnabled(false);
        QImage image = RenderControl(button);
        // The glyph is centred in the 21 by 20 content: its corner at (4, 3).
        auto pixel = [&](int x, int y) { return FromQColor(image.pixelColor(4 + x, 3 + y)); };
        // The black square covers 4 to 7; the highlight, offset one pixel down and to the right,
        // shows alone at (8, 8), while the shadow covers the square itself.
        EXPECT_EQ(pixel(4, 4), ColorToRGB(clBtnShadow)) << oldStyle;
        EXPECT_EQ(pixel(7, 7), ColorToRGB(clBtnShadow)) << oldStyle;
        EXPECT_EQ(pixel(8, 8), ColorToRGB(clBtnHighlight)) << oldStyle;
        EXPECT_EQ(pixel(2, 2), ColorToRGB(clBtnFace)) << oldStyle;  // the olive background is transparent
    }
}

// A 32 by 16 strip holds two images; the second, white on its left half and gray on its right, is
// taken as the disabled image instead of an embossed one.
TEST(ToolbarButton, AStripsOwnDisabledImageTakesTheFaceColours) {
    ButtonFixture f;
    TToolbarButtonX* button = f.AddButton();
    auto glyph = Glyph(32, 16);
    glyph->Canvas()->Brush()->SetColor(clWhite);
    glyph->Canvas()->FillRect(Rect(16, 0, 24, 16));
    glyph->Canvas()->Brush()->SetColor(clGray);
    glyph->Canvas()->FillRect(Rect(24, 0, 32, 16));
    button->SetGlyph(glyph.get());
    ASSERT_EQ(button->NumGlyphs(), 2);
    button->SetEnabled(false);
    QImage image = RenderControl(button);
    // The white at column 2 of the second image turns into the highlight, and the gray at column
    // 10 into the shadow.
    EXPECT_EQ(FromQColor(image.pixelColor(4 + 2, 4 + 8)), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(FromQColor(image.pixelColor(4 + 10, 4 + 8)), ColorToRGB(clBtnShadow));
}

// Rendering the toolbar makes both buttons build their glyphs, so the shared list's count can then
// be checked.
TEST(ToolbarButton, ButtonsWithGlyphsOfOneSizeShareAList) {
    ButtonFixture f;
    TToolbarButtonX* a = f.AddButton();
    TToolbarButtonX* b = f.AddButton();
    auto glyph = Glyph(16, 16);
    a->SetGlyph(glyph.get());
    b->SetGlyph(glyph.get());
    RenderControl(f.Bar);
    TGlyphList* list = nullptr;
    {
        // The probe is scoped so that its destructor runs before the count is read again.
        TButtonGlyph probe;
        probe.SetGlyph(glyph.get());
        ASSERT_GE(probe.CreateButtonGlyph(S::bsUp), 0);
        list = probe.GlyphList();
        // The list for a 16 by 16 glyph has 17-pixel slots, and a and b hold a slot each although
        // they share one bitmap, so the probe's is the third.
        EXPECT_EQ(list->Width(), 17);
        EXPECT_EQ(list->UsedCount(), 3);
    }
    EXPECT_EQ(list->UsedCount(), 2);  // the probe gave its slot back
}

// No fixture here, so the application is set up directly.
TEST(GlyphList, HandsOutFreedSlotsAgainAndRefusesSmallImages) {
    EnsureApplication();
    TGlyphList list(17, 17);
    auto image = Glyph(17, 17);
    int first = list.AddMasked(image.get(), clOlive);
    int second = list.AddMasked(image.get(), clOlive);
    EXPECT_EQ(list.UsedCount(), 2);
    // Deleting frees a slot without shrinking the list: UsedCount drops but Count stays 2, and the
    // next add gets the freed index back.
    list.Delete(first);
    EXPECT_EQ(list.UsedCount(), 1);
    EXPECT_EQ(list.AddMasked(image.get(), clOlive), first);
    EXPECT_EQ(list.Count(), 2);
    (void)second;
    // An image smaller than the 17 by 17 slots is refused with an EInvalidOperation, with a
    // different message from AddMasked than from Add.
    auto small = Glyph(16, 16);
    try {
        list.AddMasked(small.get(), clOlive);
        ADD_FAILURE() << "a small image was taken";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Invalid image size");
    }
    try {
        list.Add(small.get(), nullptr);
        ADD_FAILURE() << "a small image was taken";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Unable to Replace Image");
    }
    // Neither refused image took a slot.
    EXPECT_EQ(list.UsedCount(), 2);
}

// Not hovered, the top-left pixel is plain face; hot, the top-left is highlight and the
// bottom-right corner of the 23 by 22 button, (22, 21), is shadow.
TEST(ToolbarButton, PaintsFlatUntilTheMouseIsOverIt) {
    ButtonFixture f;
    TToolbarButtonX* button = f.AddButton();
    EXPECT_EQ(FromQColor(RenderControl(button).pixelColor(0, 0)), ColorToRGB(clBtnFace));
    f.Post(button, win::WM_MOUSEMOVE);
    f.Run();
    QImage hot = RenderControl(button);
    EXPECT_EQ(FromQColor(hot.pixelColor(0, 0)), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(FromQColor(hot.pixelColor(22, 21)), ColorToRGB(clBtnShadow));
}

// Held down, the face and the highlight alternate in a checkerboard; which colour falls on (10,
// 10) is not fixed, only that the neighbours differ and the diagonal matches.
TEST(ToolbarPixels, AButtonHeldDownIsCheckeredInFaceAndHighlight) {
    ButtonFixture f;
    TToolbarButtonX* button = f.AddButton();
    button->SetGroupIndex(1);
    button->SetDown(true);
    QImage image = RenderControl(button);
    const TColor here = FromQColor(image.pixelColor(10, 10));
    const TColor right = FromQColor(image.pixelColor(11, 10));
    EXPECT_EQ(std::set<TColor>({here, right}), std::set<TColor>({ColorToRGB(clBtnFace), ColorToRGB(clBtnHighlight)}));
    EXPECT_EQ(FromQColor(image.pixelColor(11, 11)), here);
    EXPECT_EQ(FromQColor(image.pixelColor(10, 11)), right);
}

TEST(ToolbarPixels, TheDragHandleAndASeparatorAreEtched) {
    ButtonFixture f;
    f.AddButton();
    AddSeparator(f.Bar);
    f.AddButton();
    QImage image = RenderControl(f.Bar);
    auto pixel = [&](int x, int y) { return FromQColor(image.pixelColor(x, y)); };
    // The handle's lines end 3 pixels above the toolbar's bottom, where the shadow moves to x = 5.
    int bottom = f.Bar->Height() - 3;
    EXPECT_EQ(pixel(4, 10), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(pixel(5, 10), ColorToRGB(clBtnFace));
    EXPECT_EQ(pixel(6, 10), ColorToRGB(clBtnShadow));
    EXPECT_EQ(pixel(7, 10), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(pixel(4, bottom), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(pixel(5, bottom), ColorToRGB(clBtnShadow));
    // The separator after the first button: 6 wide at 34, its pair of lines in the middle.
    EXPECT_EQ(pixel(34 + 2, 10), ColorToRGB(clBtnShadow));
    EXPECT_EQ(pixel(34 + 3, 10), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(pixel(34 + 4, 10), ColorToRGB(clBtnFace));
}

// Before it has a parent the edit is 19 high; once parented and whenever its font changes, it is
// the font's text height plus 6.
TEST(EditX, IsAsHighAsItsTextAndAFrame) {
    ButtonFixture f;
    auto* edit = new TEditX(f.Form);
    EXPECT_EQ(edit->Height(), 19);
    edit->SetParent(f.Form);
    TCanvas canvas;
    canvas.Font()->Assign(f.Form->Font());  // 8 points
    EXPECT_EQ(edit->Height(), canvas.TextMetrics().tmHeight + 6);
    edit->Font()->SetHeight(-16);
    canvas.Font()->SetHeight(-16);
    EXPECT_EQ(edit->Height(), canvas.TextMetrics().tmHeight + 6);
    // The client area is 6 pixels smaller both ways, a frame of 3 on each side.
    EXPECT_EQ(edit->ClientRect(), Rect(0, 0, edit->Width() - 6, edit->Height() - 6));
    // The colour follows Enabled: button face when disabled, window colour when enabled.
    edit->SetEnabled(false);
    EXPECT_EQ(edit->Color(), clBtnFace);
    edit->SetEnabled(true);
    EXPECT_EQ(edit->Color(), clWindow);
}

// Flat, the frame's outer pixel is face with the window colour inside it; with the mouse over it
// the outer columns become shadow on the left and highlight on the right, at 119 of the 120-pixel
// width.
TEST(EditX, ItsFrameTurnsSunkenUnderTheMouse) {
    ButtonFixture f;
    auto* edit = new TEditX(f.Form);
    edit->SetBounds(20, 100, 120, 19);
    edit->SetParent(f.Form);
    QImage flat = RenderControl(edit);
    EXPECT_EQ(FromQColor(flat.pixelColor(0, 0)), ColorToRGB(clBtnFace));
    EXPECT_EQ(FromQColor(flat.pixelColor(2, 5)), ColorToRGB(clWindow));
    edit->Perform(CM_MOUSEENTER);
    QImage hot = RenderControl(edit);
    EXPECT_EQ(FromQColor(hot.pixelColor(0, 5)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(FromQColor(hot.pixelColor(119, 5)), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(FromQColor(hot.pixelColor(1, 5)), ColorToRGB(clBtnFace));
}

TEST(EditX, DrawingItsFrameAsksForNoFurtherPaint) {
    ButtonFixture f;
    auto* edit = new TEditX(f.Form);
    edit->SetBounds(20, 100, 120, 19);
    edit->SetParent(f.Form);
    // Earlier paints are handled before the hook goes in, so only the paint caused by Invalidate
    // is counted.
    Application->ProcessMessages();
    int framePaints = 0;
    edit->AddMessageHook([&](TMessage& m, const TWndMethod& next) {
        if (m.Msg == win::WM_NCPAINT) ++framePaints;
        next(m);
    });
    edit->Invalidate();
    for (int turn = 0; turn < 20; ++turn) Application->ProcessMessages();
    EXPECT_GE(framePaints, 1);
    EXPECT_LE(framePaints, 2);  // not a paint on every turn of the loop
}

}  // namespace
