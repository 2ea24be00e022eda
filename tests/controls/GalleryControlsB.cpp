// Gallery page "controls-b": speed buttons up, pressed, flat (away from the mouse and
// under it), disabled, with a drop-down mark and three in a group with one held down;
// a spin edit with its top half pressed; a combo edit with its ellipsis button, a
// directory edit with its folder button; shadowed labels, one of them disabled.
#include "controls/DirectoryEdit.h"
#include "controls/ExLabel.h"
#include "controls/ExSpeedButton.h"
#include "controls/ExSpinEdit.h"
#include "tests/ui/GalleryPages.h"
#include "ui/Forms.h"
#include "ui/StoredForms.h"

namespace {

const char kPage[] = R"(
ControlsB : TForm {
  Caption = "Extended controls" ClientWidth = 440 ClientHeight = 230 Color = clBtnFace
  Menu1 : TPopupMenu { Item1 : TMenuItem { Caption = "&Open" } }
  Title : TExLabel { Left = 8 Top = 6 Caption = "Speed buttons" Font.Height = -16 Font.Style = [fsBold]
    ShadowSize = 2 ShadowPos = spRightBottom ShadowColor = clGray Transparent = True }
  Up : TExSpeedButton { Left = 8 Top = 32 Width = 56 Height = 40 Caption = "Up" }
  Pressed : TExSpeedButton { Left = 68 Top = 32 Width = 56 Height = 40 Caption = "Pressed" }
  Flat : TExSpeedButton { Left = 128 Top = 32 Width = 56 Height = 40 Caption = "Flat" Flat = True }
  FlatHot : TExSpeedButton { Left = 188 Top = 32 Width = 56 Height = 40 Caption = "Hot" Flat = True }
  Disabled : TExSpeedButton { Left = 248 Top = 32 Width = 56 Height = 40 Caption = "&Off" Enabled = False }
  Menu : TExSpeedButton { Left = 308 Top = 32 Width = 56 Height = 40 Caption = "Menu" DropDownMenu = Menu1
    Layout = blGlyphLeft }
  Left1 : TExSpeedButton { Left = 8 Top = 80 Width = 40 Height = 28 Caption = "L" GroupIndex = 1 }
  Centre1 : TExSpeedButton { Left = 48 Top = 80 Width = 40 Height = 28 Caption = "C" GroupIndex = 1 }
  Right1 : TExSpeedButton { Left = 88 Top = 80 Width = 40 Height = 28 Caption = "R" GroupIndex = 1 }
  PortLabel : TExLabel { Left = 8 Top = 124 Caption = "&Port:" FocusControl = Port }
  Port : TExSpinEdit { Left = 96 Top = 120 Width = 80 Height = 21 MinValue = 1 MaxValue = 65535 Value = 2121 }
  ComboLabel : TExLabel { Left = 8 Top = 152 Caption = "Combo edit:" }
  Combo : TComboEdit { Left = 96 Top = 148 Width = 200 Height = 21 Text = "anonymous" GlyphKind = gkEllipsis }
  FolderLabel : TExLabel { Left = 8 Top = 180 Caption = "Top level folder:" }
  Folder : TDirectoryEdit { Left = 96 Top = 176 Width = 200 Height = 21 Text = "C:\\FTProot" }
  Grey : TExLabel { Left = 8 Top = 206 Caption = "A disabled label" Enabled = False ShadowSize = 0 }
}
)";

// A 16 × 16 glyph: a blue disk on a fuchsia (transparent) ground.
std::unique_ptr<TBitmap> DiskGlyph() {
    auto glyph = std::make_unique<TBitmap>();
    glyph->SetSize(16, 16);
    TCanvas* c = glyph->Canvas();
    c->Brush()->SetColor(clFuchsia);
    c->FillRect(Rect(0, 0, 16, 16));
    c->Brush()->SetColor(clBlue);
    c->Pen()->SetColor(clNavy);
    c->Ellipse(2, 2, 14, 14);
    return glyph;
}

template <class T>
T* Find(TForm& form, const char* name) {
    return dynamic_cast<T*>(form.FindComponent(name));
}

void Render(const std::string& OutDir) {
    RegisterExSpeedButtonClasses();
    RegisterExLabelClasses();
    RegisterExSpinEditClasses();
    RegisterDirectoryEditClasses();
    TForm form(nullptr);
    ReadComponentText(&form, kPage);
    auto glyph = DiskGlyph();
    for (const char* name : {"Up", "Pressed", "Flat", "FlatHot", "Disabled", "Menu"})
        Find<TExSpeedButton>(form, name)->SetGlyph(glyph.get());
    form.Show();
    // The states that need the mouse: a press held, the mouse over a flat button, one
    // of the group held down, the spin edit's top half held.
    auto* pressed = Find<TExSpeedButton>(form, "Pressed");
    pressed->Perform(win::WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Point(10, 10)));
    auto* hot = Find<TExSpeedButton>(form, "FlatHot");
    hot->Perform(CM_MOUSEENTER);
    if (!hot->MouseInControl()) hot->Perform(win::WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Point(10, 10)));
    Find<TExSpeedButton>(form, "Centre1")->SetDown(true);
    TExSpinButton* spin = Find<TExSpinEdit>(form, "Port")->Button();
    spin->Perform(win::WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Point(2, 2)));
    SaveGalleryPicture(&form, OutDir + "/controls-b.png");
    spin->Perform(win::WM_LBUTTONUP, 0, PointToLParam(Point(2, 2)));
    pressed->Perform(win::WM_LBUTTONUP, 0, PointToLParam(Point(100, 100)));
}

const bool kRegistered = RegisterGalleryPage("controls-b", &Render);

}  // namespace
