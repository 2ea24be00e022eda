// Gallery page "controls-a": a splitter between two panels caught in the middle of a
// drag (its inverted line over the right panel), and the glyph routines of the
// extended controls: a glyph drawn without its transparent colour, its disabled look,
// the checker pattern of a pressed button and a caption shortened to fit.
#include "controls/ExSplitter.h"
#include "controls/ExUtils.h"
#include "tests/ui/GalleryPages.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/StoredForms.h"

namespace {

const char kPage[] = R"(
ControlsA : TForm {
  Caption = "Extended controls" ClientWidth = 420 ClientHeight = 200 Color = clBtnFace
  LeftPanel : TPanel { Align = alLeft Width = 140 Caption = "ControlFirst" }
  Splitter1 : TExSplitter { Left = 140 Width = 4 Align = alLeft ControlFirst = LeftPanel ControlSecond = RightPanel }
  RightPanel : TPanel {
    Align = alClient BevelOuter = bvLowered
    Glyphs : TPaintBox { Left = 8 Top = 8 Width = 250 Height = 180 }
  }
}
)";

// A 16 × 16 glyph: a green arrow on a fuchsia (transparent) ground.
std::unique_ptr<TBitmap> ArrowGlyph() {
    auto glyph = std::make_unique<TBitmap>();
    glyph->SetSize(16, 16);
    TCanvas* c = glyph->Canvas();
    c->Brush()->SetColor(clFuchsia);
    c->FillRect(Rect(0, 0, 16, 16));
    c->Brush()->SetColor(clGreen);
    c->Pen()->SetColor(clBlack);
    c->Polygon({{2, 6}, {8, 6}, {8, 2}, {14, 8}, {8, 14}, {8, 10}, {2, 10}});
    return glyph;
}

void PaintGlyphs(TPaintBox* box) {
    TCanvas* c = box->Canvas();
    auto glyph = ArrowGlyph();
    DrawBitmapAt(c, 4, 4, glyph.get(), clFuchsia);
    DrawBitmapTransparent(c, glyph.get(), clDefault, 0, 0, 0, 0, 28, 4, 32, 32);
    auto disabled = MakeDisabledBitmap(glyph.get(), clFuchsia);
    DrawBitmapAt(c, 68, 4, disabled.get(), clBtnFace);
    auto checker = MakeCheckerBitmap(clBtnFace, clWhite);
    c->Brush()->SetBitmap(checker.get());
    c->FillRect(Rect(100, 4, 140, 36));
    c->Brush()->SetBitmap(nullptr);
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clBlack);
    const std::string caption = "A caption too long for its button";
    c->TextOut(4, 48, ShortenText(caption, c, 120));
    c->TextOut(4, 66, ShortenText("Fits", c, 120));
}

void Render(const std::string& OutDir) {
    RegisterExSplitterClasses();
    TForm form(nullptr);
    ReadComponentText(&form, kPage);
    auto* box = dynamic_cast<TPaintBox*>(form.FindComponent("Glyphs"));
    box->OnPaint = [box](TObject*) { PaintGlyphs(box); };
    form.Show();
    // Half-way through a drag to the right: the line shows where the edge will go.
    auto* splitter = dynamic_cast<TExSplitter*>(form.FindComponent("Splitter1"));
    const win::HWND window = splitter->Handle();
    win::SendMessage(window, win::WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Point(1, 80)));
    win::SendMessage(window, win::WM_MOUSEMOVE, MK_LBUTTON, PointToLParam(Point(121, 80)));
    SaveGalleryPicture(&form, OutDir + "/controls-a.png");
    win::SendMessage(window, win::WM_LBUTTONUP, 0, PointToLParam(Point(121, 80)));
}

const bool kRegistered = RegisterGalleryPage("controls-a", &Render);

}  // namespace
