/*
 * Shared helpers for the effect tests. A static initializer selects Qt's offscreen platform when
 * the test binary loads, before any test can create the application. MakeTestForm and SolidBitmap
 * make sure the application exists before they build widgets or bitmaps. Render and PixelAt turn
 * what a control paints into colours that tests can compare.
 */
#include "tests/effects/EffectsTestSupport.h"

#include <cstdlib>

#include "effects/EffectsClasses.h"

namespace {

// Every effect test runs without a display.
const bool g_offscreen = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}();

}  // namespace

std::unique_ptr<TForm> MakeTestForm(int Width, int Height) {
    (void)g_offscreen;
    EnsureApplication();
    RegisterEffectsClasses();
    auto form = std::make_unique<TForm>(nullptr);
    form->SetColor(clBtnFace);
    form->SetClientSize(Width, Height);
    return form;
}

QImage Render(TControl* Control) {
    return RenderControl(Control);
}

TColor PixelAt(const QImage& Image, int X, int Y) {
    return FromQColor(Image.pixelColor(X, Y));
}

std::unique_ptr<TBitmap> SolidBitmap(int Width, int Height, TColor Color) {
    (void)g_offscreen;
    EnsureApplication();
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(Width, Height);
    bitmap->Canvas()->Brush()->SetColor(Color);
    bitmap->Canvas()->FillRect(Rect(0, 0, Width, Height));
    return bitmap;
}
