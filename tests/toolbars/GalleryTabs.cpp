// Gallery pages of the docking toolbars and tab pages layer:
//   tabpages.png   page controls with images on each side, buttons, and a tab strip
//                  of several rows (one page's tab hidden);
//   captionbar.png a painted caption bar active and inactive, the office label in its
//                  three states, and the progress form.
#include <QImage>
#include <QPainter>

#include "tests/toolbars/ToolbarsTestSupport.h"
#include "tests/ui/GalleryPages.h"
#include "toolbars/FmProgr.h"
#include "toolbars/OContrls.h"
#include "toolbars/PageControlX.h"
#include "toolbars/Wordcap.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/StoredForms.h"

namespace {

// Builds two gallery pictures and registers each under a page name. The tab-pages picture comes
// from this stored form text: six page controls that differ in tab side, drawing mode, multi-line
// rows and button-style tabs, all sharing one image list that is empty in the text. The
// caption-bar picture is composed on one canvas from top to bottom: an active and an inactive
// caption window, a form of office labels, and the progress form. Each part is drawn at a running
// vertical offset.
const char kTabPages[] = R"(
TabPages : TForm {
  Caption = "Tab pages"
  ClientWidth = 660
  ClientHeight = 470
  Color = clBtnFace
  ImageList1 : TImageList { }
  Top1 : TPageControlX { Left = 8 Top = 8 Width = 320 Height = 140 Images = ImageList1 ActivePage = TopCurrent
    TopActivity : TTabSheetX { Caption = "Activity" Color = clBtnFace ImageIndex = 0 TabFont.Height = -11 }
    TopCurrent : TTabSheetX { Caption = "Current" Color = clBtnFace ImageIndex = 1 TabFont.Height = -11
      Label1 : TLabel { Left = 8 Top = 8 Caption = "Tabs on top, the image left of the caption" } }
    TopStatistics : TTabSheetX { Caption = "Statistics" Color = clBtnFace ImageIndex = 2 TabFont.Height = -11 }
  }
  Bottom1 : TPageControlX { Left = 336 Top = 8 Width = 316 Height = 140 Images = ImageList1 TabPosition = tpBottom
    DefaultDrawing = ddMode2 ActivePage = BottomActivity
    BottomActivity : TTabSheetX { Caption = "Activity" Color = clBtnFace ImageIndex = 0
      Label2 : TLabel { Left = 8 Top = 8 Caption = "At the bottom, everything centred" } }
    BottomCurrent : TTabSheetX { Caption = "Current" Color = clBtnFace ImageIndex = 1 }
    BottomStatistics : TTabSheetX { Caption = "Statistics" Color = clBtnFace ImageIndex = 2 }
  }
  Left1 : TPageControlX { Left = 8 Top = 156 Width = 320 Height = 170 Images = ImageList1 TabPosition = tpLeft
    ActivePage = LeftActivity
    LeftActivity : TTabSheetX { Caption = "Activity" Color = clBtnFace ImageIndex = 0
      Label3 : TLabel { Left = 8 Top = 8 Caption = "On the left, turned" } }
    LeftCurrent : TTabSheetX { Caption = "Current" Color = clBtnFace ImageIndex = 1 }
    LeftStatistics : TTabSheetX { Caption = "Statistics" Color = clBtnFace ImageIndex = 2 }
  }
  Right1 : TPageControlX { Left = 336 Top = 156 Width = 316 Height = 170 Images = ImageList1 TabPosition = tpRight
    TabIconJustification = ijRightIcon ActivePage = RightStatistics
    RightActivity : TTabSheetX { Caption = "Activity" Color = clBtnFace ImageIndex = 0 }
    RightCurrent : TTabSheetX { Caption = "Current" Color = clBtnFace ImageIndex = 1 }
    RightStatistics : TTabSheetX { Caption = "Statistics" Color = clBtnFace ImageIndex = 2
      Label4 : TLabel { Left = 8 Top = 8 Caption = "On the right, icon last" } }
  }
  Rows1 : TPageControlX { Left = 8 Top = 334 Width = 320 Height = 128 MultiLine = True DefaultDrawing = ddMode3
    ActivePage = RowsGroups
    RowsUsers : TTabSheetX { Caption = "Users" Color = clBtnFace }
    RowsGroups : TTabSheetX { Caption = "Groups" Color = clBtnFace
      Label5 : TLabel { Left = 8 Top = 8 Caption = "Several rows; Hidden has no tab" } }
    RowsFolders : TTabSheetX { Caption = "Folders" Color = clBtnFace }
    RowsHidden : TTabSheetX { Caption = "Hidden" Color = clBtnFace TabVisible = False }
    RowsOptions : TTabSheetX { Caption = "Options" Color = clBtnFace }
    RowsDisabled : TTabSheetX { Caption = "Disabled page" Color = clBtnFace Enabled = False }
    RowsLogs : TTabSheetX { Caption = "Transfer logs" Color = clBtnFace }
  }
  Buttons1 : TPageControlX { Left = 336 Top = 334 Width = 316 Height = 128 TabStyle = tsButtons DrawStyle = tdDefault
    Images = ImageList1 ActivePage = ButtonsTwo
    ButtonsOne : TTabSheetX { Caption = "Buttons" Color = clBtnFace ImageIndex = 0 }
    ButtonsTwo : TTabSheetX { Caption = "Drawn by the strip" Color = clBtnFace ImageIndex = 1
      Label6 : TLabel { Left = 8 Top = 8 Caption = "Button tabs, drawn by the tab control" } }
    ButtonsThree : TTabSheetX { Caption = "Three" Color = clBtnFace ImageIndex = 2 }
  }
}
)";

// The classes are registered before the text is read, since the text names its components by
// class.
void RenderTabPages(const std::string& OutDir) {
    RegisterToolbarsTestClasses();
    TForm form(nullptr);
    ReadComponentText(&form, kTabPages);
    // The list is filled only after reading; the page controls already point at it through Images
    // = ImageList1, so they draw these images.
    FillSampleImages(static_cast<TCustomImageList*>(form.FindComponent("ImageList1")));
    // The whole form is saved directly, unlike the caption page, which saves a composed image.
    SaveGalleryPicture(&form, OutDir + "/tabpages.png");
}

// Two small windows with a painted caption bar, one active and one not.
std::unique_ptr<TForm> CaptionWindow(bool Active) {
    // The caller owns the window; in the render loop each one is destroyed at the end of its pass,
    // after its image has been taken.
    auto form = std::make_unique<TForm>(nullptr);
    // Border icons form a bit set, one bit per icon, shifted by the icon's enum value.
    form->SetBorderIcons((1u << biSystemMenu) | (1u << biMinimize) | (1u << biMaximize));
    form->SetBounds(0, 0, 420, 40);
    form->SetCaption("Report.txt");
    // The caption is created with the form as its owner.
    auto* caption = new TPaintedCaption(form.get());
    caption->CompanyText()->SetCaption("Kestrilon");
    caption->CompanyText()->ApplyFontKind(fkSystemBI);
    caption->CompanyText()->SetColorActive(clYellow);
    caption->AppNameText()->SetCaption("Vantor -");
    caption->AppNameText()->ApplyFontKind(fkSystemB);
    caption->CaptionText()->SetCaption("Report.txt");
    caption->SetColor(clNavy);
    form->Show();
    // A wParam of 1 asks for the active caption and 0 for the inactive one; it is sent after Show,
    // so it reaches the shown window.
    win::SendMessage(form->Handle(), win::WM_NCACTIVATE, Active ? 1 : 0, 0);
    return form;
}

void RenderCaptionBar(const std::string& OutDir) {
    RegisterToolbarsTestClasses();
    // A grey 440 by 400 canvas; everything drawn later lands on it at x = 10.
    QImage page(440, 400, QImage::Format_RGB32);
    page.fill(QColor(192, 192, 192));
    QPainter painter(&page);
    int y = 8;
    // Each window is drawn at y, and y then moves past it with an 8 pixel gap. If a window renders
    // 40 high, the second one starts at 8 + 40 + 8 = 56.
    for (bool active : {true, false}) {
        auto form = CaptionWindow(active);
        QImage window = RenderControl(form.get());
        painter.drawImage(10, y, window);
        y += window.height() + 8;
    }
    // The office label: off, hot, hot and pressed.
    TForm labels(nullptr);
    labels.SetBorderStyle(bsNone);
    labels.SetColor(clBtnFace);
    labels.SetBounds(0, 0, 420, 60);
    // The index i picks one state per column. At 0 nothing is sent. At 1 a mouse-enter makes the
    // label hot. At 2 a left-button press at (4, 4) follows the mouse-enter.
    const TLEDType types[] = {RoundLED, TriLEDDown, TriLEDUp};
    const char* names[] = {"Off", "Hot", "Pressed"};
    for (int i = 0; i < 3; ++i) {
        // Column i sits at x = 8 + i * 136, which gives 8, 144 and 280, with 6 pixels between the
        // 130-wide labels. The top row keeps the default transparency.
        auto* label = new TOfficeLabel(&labels);
        label->SetParent(&labels);
        label->SetBounds(8 + i * 136, 8, 130, 17);
        label->SetLEDType(types[i]);
        label->SetCaption(names[i]);
        if (i >= 1) label->Perform(CM_MOUSEENTER);
        if (i == 2) label->Perform(win::WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(TPoint{4, 4}));
        // The second row repeats each state with an opaque label at y = 32, so both paint modes
        // can be compared.
        auto* plain = new TOfficeLabel(&labels);
        plain->SetParent(&labels);
        plain->SetBounds(8 + i * 136, 32, 130, 17);
        plain->SetTransparent(false);
        plain->SetLEDType(types[i]);
        plain->SetCaption(std::string(names[i]) + " (opaque)");
        if (i >= 1) plain->Perform(CM_MOUSEENTER);
        if (i == 2) plain->Perform(win::WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(TPoint{4, 4}));
    }
    painter.drawImage(10, y, RenderControl(&labels));
    // The labels form is 60 high, so 68 leaves an 8 pixel gap below it.
    y += 68;
    // The progress form, half way.
    InitializeFmProgr();
    // The progress form is rendered at half way. It is then taken to 1.0 before being finalized.
    ShowProgress(ProgressForm, 0.5f);
    painter.drawImage(10, y, RenderControl(ProgressForm));
    ShowProgress(ProgressForm, 1.0f);
    FinalizeFmProgr();
    painter.end();
    SaveGalleryPicture(page, OutDir + "/captionbar.png");
}

// Registration runs during static initialization through these constants, so the pages exist
// before any gallery code runs.
const bool g_tabPages = RegisterGalleryPage("tabpages", &RenderTabPages);
const bool g_captionBar = RegisterGalleryPage("captionbar", &RenderCaptionBar);

}  // namespace
