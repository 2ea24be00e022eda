#include "controls/ExConst.h"

#include <vector>

#include "ui/Forms.h"

namespace {

constexpr int kCursorSize = 32;
constexpr TColor kTransparent = clFuchsia;

// A hand outline: the pointing finger up from (x, 2); Closed folds the finger into the
// palm, as a hand that grips.
std::vector<TPoint> HandOutline(bool Closed) {
    const int fingerTop = Closed ? 10 : 1;
    return {{10, fingerTop}, {13, fingerTop}, {13, 12}, {16, 11}, {19, 12}, {22, 13}, {25, 15},
            {25, 24}, {22, 29}, {12, 29}, {5, 20}, {5, 16}, {8, 17}, {10, 19}};
}

void RegisterHand(TCursor Index, bool Closed) {
    TBitmap picture;
    picture.SetSize(kCursorSize, kCursorSize);
    TCanvas* canvas = picture.Canvas();
    canvas->Brush()->SetColor(kTransparent);
    canvas->FillRect(Rect(0, 0, kCursorSize, kCursorSize));
    canvas->Brush()->SetColor(clWhite);
    canvas->Pen()->SetColor(clBlack);
    canvas->Polygon(HandOutline(Closed));
    // The knuckles between the fingers.
    for (int x : {16, 19, 22}) {
        canvas->MoveTo(x, 12);
        canvas->LineTo(x, 18);
    }
    picture.SetTransparentMode(tmFixed);
    picture.SetTransparentColor(kTransparent);
    TIcon icon;
    icon.AssignFromBitmap(&picture);
    Screen->SetCursors(Index, &icon, Closed ? Point(15, 15) : Point(11, 1));
}

}  // namespace

void RegisterExCursors() {
    EnsureApplication();
    if (Screen->Cursors(crHand)) return;
    RegisterHand(crHand, false);
    RegisterHand(crDragHand, true);
}
