// The docks page of the gallery: a form with a dock on each edge, two toolbars in one row
// of the top dock (buttons with glyphs, a separator, a flat edit, a drop-down button and
// a combo button), a vertical toolbar on the left, and a toolbar floating over the form
// in its own window with frame, caption and close box; rendered to OUTDIR/docks.png.
#include <QPainter>

#include "tests/ui/GalleryPages.h"
#include "toolbars/DockBars.h"
#include "ui/Forms.h"
#include "ui/Menus.h"

namespace {

const char kDocksForm[] = R"(
DocksForm : TForm {
  Caption = "Docks"
  ClientWidth = 520
  ClientHeight = 300
  Font.Name = "MS Sans Serif"
  PopupMenu1 : TPopupMenu { First1 : TMenuItem { Caption = "&First" } }
  DockTop : TDockX {
    ToolbarX1 : TToolbarX {
      Caption = "Standard"
      DockPos = 0
      NewButton : TToolbarButtonX { Left = 0 Hint = "New" }
      OpenButton : TToolbarButtonX { Left = 23 Hint = "Open" }
      Separator1 : TToolbarSepX { Left = 46 }
      CutButton : TToolbarButtonX { Left = 52 Enabled = False }
      Separator2 : TToolbarSepX { Left = 75 }
      EditX1 : TEditX { Left = 81 Width = 110 Text = "ftp.example" }
    }
    ToolbarX2 : TToolbarX {
      Caption = "Menus"
      DockPos = 260
      DropButton : TToolbarButtonX { Left = 0 Width = 58 Caption = "Open" DropdownMenu = PopupMenu1 }
      ComboButton : TToolbarButtonX { Left = 60 Width = 34 DropdownCombo = True DropdownMenu = PopupMenu1 }
      BoldButton : TToolbarButtonX { Left = 100 Width = 23 Caption = "B" Font.Style = [fsBold] GroupIndex = 1 AllowAllUp = True Down = True }
    }
  }
  DockBottom : TDockX { Position = dpBottom BoundLines = [blTop] }
  DockLeft : TDockX {
    Position = dpLeft
    ToolbarX3 : TToolbarX {
      Caption = "Tools"
      ToolButton1 : TToolbarButtonX { Top = 0 }
      Separator3 : TToolbarSepX { Top = 23 }
      ToolButton2 : TToolbarButtonX { Top = 29 }
    }
  }
  DockRight : TDockX { Position = dpRight }
  FloatingBar : TToolbarX {
    Caption = "Floating tools"
    Left = 200 Top = 120
    FloatButton1 : TToolbarButtonX { Left = 0 }
    FloatButton2 : TToolbarButtonX { Left = 23 }
    FloatSeparator : TToolbarSepX { Left = 46 }
    FloatButton3 : TToolbarButtonX { Left = 52 Caption = "Go" Width = 40 }
  }
}
)";

// A 16 by 16 glyph on olive (the transparent colour), one of a few shapes.
void DrawGlyph(TBitmap* glyph, int shape) {
    glyph->SetSize(16, 16);
    TCanvas* c = glyph->Canvas();
    c->Brush()->SetColor(clOlive);
    c->FillRect(Rect(0, 0, 16, 16));
    c->Pen()->SetColor(clBlack);
    switch (shape) {
    case 0:  // a page
        c->Brush()->SetColor(clWhite);
        c->Rectangle(3, 1, 13, 15);
        break;
    case 1:  // a folder
        c->Brush()->SetColor(clYellow);
        c->Rectangle(1, 4, 15, 14);
        c->Rectangle(1, 2, 7, 5);
        break;
    case 2:  // scissors
        c->Brush()->SetColor(clRed);
        c->Ellipse(1, 9, 7, 15);
        c->Ellipse(9, 9, 15, 15);
        c->MoveTo(5, 9);
        c->LineTo(12, 1);
        c->MoveTo(11, 9);
        c->LineTo(4, 1);
        break;
    default:  // a gear-ish dot
        c->Brush()->SetColor(clNavy);
        c->Ellipse(3, 3, 13, 13);
        break;
    }
    glyph->Modified();
}

void SetGlyph(TComponent* form, const char* name, int shape) {
    auto* button = dynamic_cast<TToolbarButtonX*>(form->FindComponent(name));
    TBitmap glyph;
    DrawGlyph(&glyph, shape);
    button->SetGlyph(&glyph);
}

void RenderDocks(const std::string& OutDir) {
    RegisterDockBarsClasses();
    TForm form(nullptr);
    form.SetBounds(40, 40, 520, 300);
    form.ReadStoredForm(kDocksForm);
    // The top dock's picture: a soft vertical gradient tiled across it and its toolbars.
    auto* dockTop = dynamic_cast<TDockX*>(form.FindComponent("DockTop"));
    TBitmap background;
    background.SetSize(32, 32);
    for (int y = 0; y < 32; ++y) {
        background.Canvas()->Pen()->SetColor(RGB(150 + 3 * y, 170 + 2 * y, 215 + y));
        background.Canvas()->MoveTo(0, y);
        background.Canvas()->LineTo(32, y);
    }
    dockTop->SetBackground(&background);
    const std::pair<const char*, int> glyphs[] = {{"NewButton", 0}, {"OpenButton", 1}, {"CutButton", 2},
                                                  {"ToolButton1", 3}, {"ToolButton2", 1}, {"FloatButton1", 0},
                                                  {"FloatButton2", 2}};
    for (auto& [name, shape] : glyphs) SetGlyph(&form, name, shape);
    form.Show();
    auto* floating = dynamic_cast<TToolbarX*>(form.FindComponent("FloatingBar"));
    ShowHideFloatingToolbars(&form, true);
    Application->ProcessMessages();

    // The form, and the floating window over it where it lies on the screen.
    QImage page = RenderControl(&form);
    QImage window = RenderControl(floating);
    TPoint formOrigin = form.ClientToScreen(TPoint{0, 0});
    QPainter painter(&page);
    painter.drawImage(floating->Left() - formOrigin.X, floating->Top() - formOrigin.Y, window);
    painter.end();
    SaveGalleryPicture(page, OutDir + "/docks.png");
}

const bool g_registered = RegisterGalleryPage("docks", &RenderDocks);

}  // namespace
