// The floating window of a toolbar: its frame and caption around the content, what each
// point of its frame answers to the hit test, how it is painted, and how it goes with the
// form and the application (hidden while they are away, its place kept).
#include <gtest/gtest.h>

#include <QWidget>

#include "tests/toolbars/ToolbarsTestSupport.h"
#include "ui/TypInfo.h"

namespace {

// A floating toolbar of two 23 by 22 boxes at (300, 200): content 54 by 25, window
// 62 by 48 (frame 4, caption 15).
struct FloatingFixture : TDockFixture {
    TToolbarX* Bar = nullptr;
    FloatingFixture() {
        Bar = AddToolbar(nullptr, {23, 23});
        Bar->PlaceAt(300, 200, Bar->Width(), Bar->Height());
        Application->ProcessMessages();
    }
    int HitAt(int x, int y) {
        return static_cast<int>(Bar->Perform(win::WM_NCHITTEST, 0, PointToLParam(TPoint{300 + x, 200 + y})));
    }
};

TEST(FloatingFrame, IsTheContentWithAFrameAndACaptionAbove) {
    FloatingFixture f;
    EXPECT_EQ(TToolbarX::FloatingFrameWidth(), 4);
    EXPECT_EQ(TToolbarX::FloatingCaptionHeight(), 15);
    EXPECT_EQ(f.Bar->Width(), 62);
    EXPECT_EQ(f.Bar->Height(), 48);
    EXPECT_EQ(f.Bar->ClientRect(), Rect(0, 0, 54, 25));
    EXPECT_EQ(f.Bar->ClientOrigin(), (TPoint{4, 19}));
    EXPECT_EQ(TToolbarX::AddFloatingFrame(Rect(10, 10, 64, 35)), Rect(6, 10, 68, 58));
    EXPECT_EQ(f.Bar->CaptionRect(), Rect(4, 4, 44, 18));
    EXPECT_EQ(f.Bar->CloseBoxRect(), Rect(44, 4, 58, 18));
}

struct HitCase {
    int x, y;
    int hit;
};

class FloatingHitTest : public testing::TestWithParam<HitCase> {};

TEST_P(FloatingHitTest, AnswersForEachPartOfTheFrame) {
    FloatingFixture f;
    EXPECT_EQ(f.HitAt(GetParam().x, GetParam().y), GetParam().hit) << GetParam().x << "," << GetParam().y;
}

INSTANTIATE_TEST_SUITE_P(
    Points, FloatingHitTest,
    testing::Values(HitCase{10, 10, HTCLIENT},  // the caption drags
                    HitCase{4, 4, HTCLIENT}, HitCase{43, 17, HTCLIENT}, HitCase{44, 4, HTCLOSE},
                    HitCase{57, 17, HTCLOSE}, HitCase{30, 30, HTCLIENT}, HitCase{0, 0, HTTOP},
                    HitCase{30, 3, HTTOP}, HitCase{30, 44, HTBOTTOM}, HitCase{30, 47, HTBOTTOM},
                    HitCase{0, 30, HTLEFT}, HitCase{3, 30, HTLEFT}, HitCase{58, 30, HTRIGHT},
                    HitCase{61, 30, HTRIGHT}, HitCase{0, 47, HTBOTTOM},
                    HitCase{30, 18, HTNOWHERE}),  // the line under the caption
    [](const testing::TestParamInfo<HitCase>& info) {
        return "At" + std::to_string(info.param.x) + "_" + std::to_string(info.param.y);
    });

TEST(FloatingFrame, WithoutCloseButtonTheWholeCaptionDrags) {
    FloatingFixture f;
    f.Bar->SetCloseButton(false);
    EXPECT_EQ(f.HitAt(50, 10), HTCLIENT);
    EXPECT_EQ(f.Bar->CaptionRect(), Rect(4, 4, 58, 18));
}

// The window system would keep a tool window at least its minimum tracking size; the
// toolbar lets its window be as small as its content.
TEST(FloatingFrame, TheWindowMayBeSizedDownToOnePixel) {
    FloatingFixture f;
    MINMAXINFO info{};
    info.ptMinTrackSize = TPoint{112, 27};
    info.ptMaxTrackSize = TPoint{2000, 1500};
    EXPECT_EQ(f.Bar->Perform(win::WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_EQ(info.ptMinTrackSize, (TPoint{1, 1}));
    EXPECT_EQ(info.ptMaxTrackSize, (TPoint{2000, 1500}));
}

TEST(FloatingFrame, PaintsARaisedFrameTheCaptionAndTheCloseBox) {
    FloatingFixture f;
    QImage image = RenderControl(f.Bar);
    auto pixel = [&](int x, int y) { return FromQColor(image.pixelColor(x, y)); };
    EXPECT_EQ(pixel(0, 30), ColorToRGB(cl3DLight));
    EXPECT_EQ(pixel(1, 30), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(pixel(61, 30), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(pixel(60, 30), ColorToRGB(clBtnShadow));
    EXPECT_EQ(pixel(2, 30), ColorToRGB(clBtnFace));
    EXPECT_EQ(pixel(5, 5), ColorToRGB(clActiveCaption));
    EXPECT_EQ(pixel(10, 18), ColorToRGB(clBtnFace));  // the line under the caption
    EXPECT_EQ(pixel(44, 4), ColorToRGB(clActiveCaption));  // the close box's frame
    EXPECT_NE(pixel(45, 5), ColorToRGB(clActiveCaption));
    // The close glyph, in the box's face (47, 7)-(55, 15): a whole cross of six rows.
    const char* const cross[] = {"XX...XX", ".XX.XX.", "..XXX..", "..XXX..", ".XX.XX.", "XX...XX"};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inked = y >= 1 && y <= 6 && x < 7 && cross[y - 1][x] == 'X';
            EXPECT_EQ(pixel(47 + x, 7 + y) == ColorToRGB(clBtnText), inked) << x << "," << y;
        }
}

TEST(FloatingFrame, HiddenWhileTheApplicationIsAwayWithItsPlaceKept) {
    FloatingFixture f;
    TToolbarX* docked = f.AddToolbar(f.Top, {23});
    ASSERT_TRUE(f.Bar->Widget()->isVisible());
    win::SendMessage(Application->Handle(), CM_DEACTIVATE, 0, 0);
    EXPECT_TRUE(f.Bar->HiddenOffScreen());
    EXPECT_FALSE(f.Bar->Widget()->isVisible());
    EXPECT_FALSE(docked->HiddenOffScreen());
    EXPECT_TRUE(docked->Widget()->isVisible());
    // Stored, the toolbar is where it belongs, not somewhere off the screen.
    EXPECT_EQ(f.Bar->Left(), 300);
    EXPECT_EQ(f.Bar->TrueBoundsRect().Left, 300);
    EXPECT_EQ(GetPropText(f.Bar, *GetPropInfo(f.Bar, "Left")), "300");
    win::SendMessage(Application->Handle(), CM_ACTIVATE, 0, 0);
    EXPECT_FALSE(f.Bar->HiddenOffScreen());
    EXPECT_TRUE(f.Bar->Widget()->isVisible());
}

TEST(FloatingFrame, GoesWithItsFormHiddenAndShown) {
    FloatingFixture f;
    f.Form->Hide();
    Application->ProcessMessages();
    EXPECT_TRUE(f.Bar->HiddenOffScreen());
    EXPECT_FALSE(f.Bar->Widget()->isVisible());
    f.Form->Show();
    Application->ProcessMessages();
    EXPECT_FALSE(f.Bar->HiddenOffScreen());
    EXPECT_TRUE(f.Bar->Widget()->isVisible());
}

TEST(FloatingFrame, AToolbarWhollyOffTheWorkAreaIsBroughtBack) {
    FloatingFixture f;
    TRect area = Screen->WorkAreaRect();
    f.Bar->PlaceAt(area.Right - 20, area.Top + 50, 62, 48);
    f.Bar->KeepOnWorkArea(true);
    EXPECT_EQ(f.Bar->Left(), area.Right - 20);  // partly on it: left alone
    f.Bar->KeepOnWorkArea(false);
    EXPECT_EQ(f.Bar->Left(), area.Right - 62);
    f.Bar->PlaceAt(area.Left - 500, area.Top - 500, 62, 48);
    f.Bar->KeepOnWorkArea(true);
    EXPECT_EQ(f.Bar->TrueBoundsRect(), Bounds(area.Left, area.Top, 62, 48));
}

}  // namespace
