// ui-gallery OUTDIR: one stored form with every standard control and a custom-painted
// control that exercises the canvas, rendered offscreen to OUTDIR/gallery.png; then
// every page that the other layers register. Prints the path of each file written, and
// only that, on standard output.
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/ui/GalleryPages.h"

#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace {

// The stored form that TGalleryForm reads: each name before a colon becomes a component, and Menu,
// PopupMenu and FocusControl refer to others by name. OnPaint -> PaintBox1Paint names the handler
// that the constructor registers.
const char kGallery[] = R"(
Gallery : TGalleryForm {
  Caption = "Gallery"
  ClientWidth = 640
  ClientHeight = 460
  Font.Name = "MS Sans Serif"
  Menu = MainMenu1
  MainMenu1 : TMainMenu {
    File1 : TMenuItem { Caption = "&File"
      Open1 : TMenuItem { Caption = "&Open..." Default = True }
      N1 : TMenuItem { Caption = "-" }
      Exit1 : TMenuItem { Caption = "E&xit" }
    }
    Help1 : TMenuItem { Caption = "&Help" }
  }
  PopupMenu1 : TPopupMenu { Copy1 : TMenuItem { Caption = "&Copy" } }
  Timer1 : TTimer { Interval = 1000 Enabled = False }
  Panel1 : TPanel {
    Align = alTop Height = 36 BevelOuter = bvRaised Caption = ""
    Label1 : TLabel { Left = 8 Top = 11 Caption = "&Server name:" FocusControl = Edit1 }
    Edit1 : TEdit { Left = 86 Top = 7 Width = 150 Text = "ftp.example" PopupMenu = PopupMenu1 }
    Button1 : TButton { Left = 244 Top = 5 Caption = "&Start" Default = True }
    ComboBox1 : TComboBox { Left = 328 Top = 7 Width = 120 Style = csDropDownList
      Items = ("Anonymous" "Users" "Groups") ItemIndex = 1 }
  }
  GroupBox1 : TGroupBox {
    Left = 8 Top = 44 Width = 200 Height = 120 Caption = "Options"
    CheckBox1 : TCheckBox { Left = 10 Top = 20 Width = 180 Caption = "Start in &tray" Checked = True }
    RadioButton1 : TRadioButton { Left = 10 Top = 44 Width = 180 Caption = "&Active mode" Checked = True }
    RadioButton2 : TRadioButton { Left = 10 Top = 66 Width = 180 Caption = "&Passive mode" }
    ListBox1 : TListBox { Left = 10 Top = 88 Width = 180 Height = 24 Items = ("pub" "incoming") }
  }
  ListView1 : TListView {
    Left = 216 Top = 44 Width = 416 Height = 120
    ViewStyle = vsReport GridLines = True RowSelect = True
    Columns = < { Caption = "User" Width = 110 } { Caption = "Address" Width = 130 }
                { Caption = "Bytes" Width = 80 Alignment = taRightJustify } >
  }
  RichEdit1 : TRichEdit { Left = 8 Top = 172 Width = 300 Height = 110 ScrollBars = ssBoth WordWrap = False
    Font.Name = "Courier New" Font.Height = -12 }
  Memo1 : TMemo { Left = 316 Top = 172 Width = 150 Height = 110 Lines = ("A memo" "with three" "lines") }
  Image1 : TImage { Left = 474 Top = 172 Width = 158 Height = 110 Stretch = True }
  PaintBox1 : TPaintBox { Left = 8 Top = 290 Width = 624 Height = 146 OnPaint -> PaintBox1Paint }
  StatusBar1 : TStatusBar {
    Panels = < { Text = "Listening on port 21" Width = 200 } { Text = "3 users" Width = 100 } { Text = "Ready" } >
  }
}
)";

// A form whose four fields point at components of kGallery once the stored form is read; Fill then
// gives the list, the rich edit and the image their content.
class TGalleryForm : public TForm {
public:
    TListView* ListView1 = nullptr;
    TRichEdit* RichEdit1 = nullptr;
    TImage* Image1 = nullptr;
    TPaintBox* PaintBox1 = nullptr;

    explicit TGalleryForm(TComponent* owner) : TForm(owner) {
        // The handler and fields are registered before ReadStoredForm reads the names that refer
        // to them; Fill comes last because it uses the bound pointers, which start out null.
        RegisterHandler("PaintBox1Paint", &TGalleryForm::PaintBox1Paint);
        BindField("ListView1", ListView1);
        BindField("RichEdit1", RichEdit1);
        BindField("Image1", Image1);
        BindField("PaintBox1", PaintBox1);
        ReadStoredForm(kGallery);
        Fill();
    }

private:
    void Fill() {
        const char* rows[][3] = {{"anonymous", "127.0.0.1", "1 024"}, {"admin", "192.0.2.7", "52 311"},
                                 {"guest", "198.51.100.4", "0"}};
        for (auto& row : rows) {
            TListItem* item = ListView1->Items()->Add();
            item->SetCaption(row[0]);
            item->SubItems()->Add(row[1]);
            item->SubItems()->Add(row[2]);
        }
        // Selects the second row, admin.
        ListView1->SetSelected(ListView1->Items()->Item(1));
        // The activity log's way: add a line, select it, colour it.
        const std::pair<const char*, TColor> lines[] = {{"220 Vantor ready", clBlue},
                                                        {"USER anonymous", clBlack},
                                                        {"331 Password required", clBlue},
                                                        {"RETR readme.txt", clBlack},
                                                        {"550 No such file", clRed}};
        for (auto& line : lines) {
            int index = RichEdit1->Lines()->Add(line.first);
            // EM_LINEINDEX turns the new line's index into the character offset of its start; the
            // selection then spans that line's text, so SelAttributes colours only it.
            RichEdit1->SetSelStart(static_cast<int>(RichEdit1->Perform(EM_LINEINDEX, index)));
            RichEdit1->SetSelLength(static_cast<int>(std::string(line.first).size()));
            RichEdit1->SelAttributes()->SetColor(line.second);
            // Collapsing the selection leaves no highlighted text in the picture.
            RichEdit1->SetSelLength(0);
        }
        // The image: a small bitmap drawn on its own canvas, stretched by the control.
        TBitmap* bitmap = Image1->Picture()->Bitmap();
        // The bitmap is 32 by 22 and the image 158 by 110, so Stretch scales it about five times
        // each way.
        bitmap->SetSize(32, 22);
        TCanvas* c = bitmap->Canvas();
        c->Brush()->SetColor(clNavy);
        c->FillRect(Rect(0, 0, 32, 22));
        c->Brush()->SetColor(clYellow);
        c->Pen()->SetColor(clWhite);
        c->Ellipse(4, 3, 18, 17);
        c->Brush()->SetColor(clLime);
        c->Rectangle(16, 9, 29, 20);
        bitmap->Modified();
    }

    // Paints a test card of canvas features on white; each block sets the pen, brush, mode or font
    // it needs and puts back what the next block relies on.
    void PaintBox1Paint(TObject*) {
        TCanvas* c = PaintBox1->Canvas();
        int w = PaintBox1->Width(), h = PaintBox1->Height();
        c->Brush()->SetColor(clWhite);
        c->Pen()->SetColor(clBlack);
        c->Rectangle(0, 0, w, h);
        // Pen styles and widths.
        const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
        for (int i = 0; i < 5; ++i) {
            c->Pen()->SetStyle(styles[i]);
            c->MoveTo(8, 10 + i * 8);
            c->LineTo(108, 10 + i * 8);
        }
        c->Pen()->SetStyle(psSolid);
        c->Pen()->SetWidth(4);
        c->Pen()->SetColor(clMaroon);
        c->MoveTo(8, 60);
        c->LineTo(108, 80);
        // Back to a thin black pen, which outlines the hatched squares.
        c->Pen()->SetWidth(1);
        c->Pen()->SetColor(clBlack);
        // Brushes: solid, hatches.
        const TBrushStyle hatches[] = {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross};
        for (int i = 0; i < 6; ++i) {
            c->Brush()->SetColor(clGreen);
            c->Brush()->SetStyle(hatches[i]);
            // Two rows of three 30-pixel squares on a 34-pixel pitch; i = 4 lands in column 1, row
            // 1, from (154, 42) to (184, 72).
            c->Rectangle(120 + (i % 3) * 34, 8 + (i / 3) * 34, 150 + (i % 3) * 34, 38 + (i / 3) * 34);
        }
        // Shapes.
        c->Brush()->SetStyle(bsSolid);
        // The brush is solid again, or the last hatch would fill the shapes.
        c->Brush()->SetColor(clYellow);
        c->Ellipse(230, 8, 290, 68);
        c->Brush()->SetColor(clBlue);
        // Pie and Chord take the bounding box, then two points that set where the arc starts and
        // ends; this pie's run from (360, 38), the box's right middle, to (330, 8), its top
        // middle.
        c->Pie(300, 8, 360, 68, 360, 38, 330, 8);
        c->Brush()->SetColor(clAqua);
        c->Chord(370, 8, 430, 68, 430, 38, 370, 38);
        // Arc draws only the curve, so no brush fills it.
        c->Arc(440, 8, 500, 68, 500, 38, 470, 68);
        c->Brush()->SetColor(clFuchsia);
        c->RoundRect(510, 8, 610, 68, 20, 20);
        c->Brush()->SetColor(clSilver);
        c->Polygon({Point(120, 110), Point(160, 80), Point(200, 110), Point(180, 135), Point(140, 135)});
        // An XOR line drawn twice leaves nothing; once, it inverts.
        c->Pen()->SetMode(pmXor);
        c->Pen()->SetColor(clWhite);
        c->MoveTo(8, 90);
        c->LineTo(108, 130);
        c->MoveTo(8, 90);
        c->LineTo(108, 130);
        c->MoveTo(8, 130);
        c->LineTo(108, 90);
        // Copy mode must come back before the edges and text, or they too would be XORed.
        c->Pen()->SetMode(pmCopy);
        c->Pen()->SetColor(clBlack);
        // Edges, text and a focus rectangle.
        TRect edge = Rect(220, 80, 300, 130);
        // BF_ADJUST shrinks edge to the area inside the border just drawn.
        c->DrawEdge(edge, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
        TRect sunken = Rect(310, 80, 390, 130);
        c->DrawEdge(sunken, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        // A clear brush keeps the text from filling a background box behind its letters.
        c->Brush()->SetStyle(bsClear);
        c->Font()->SetName("Arial");
        c->Font()->SetHeight(-13);
        c->Font()->SetColor(clNavy);
        TRect text = Rect(400, 76, 610, 134);
        c->DrawText("DrawText with &accelerator, centred and broken into words", text,
                    DT_CENTER | DT_WORDBREAK);
        // The focus rectangle lies 2 pixels outside the text box on each side.
        c->DrawFocusRect(Rect(398, 74, 612, 136));
        c->Font()->SetStyle(1u << fsBold);
        c->Font()->SetColor(clRed);
        // Escapement is in tenths of a degree, so 300 is 30 degrees.
        c->Font()->SetEscapement(300);
        // The reference point is the text's top left: rising at 30 degrees, the text
        // spans 26 pixels above it and 14 below, so it stands in the raised box's middle.
        c->TextOut(234, 111, "Rotated");
        c->Font()->SetEscapement(0);
        c->Font()->SetStyle(0);
        c->Font()->SetName("Courier New");
        c->Font()->SetColor(clBlack);
        c->TextOut(520, 120, "Mono 123");
    }
};

// Pages registered by other files through RegisterGalleryPage; a function-local static exists at
// its first use, even when that use comes from another file's static initialisation.
std::vector<std::pair<const char*, TGalleryPageRender>>& Pages() {
    static std::vector<std::pair<const char*, TGalleryPageRender>> pages;
    return pages;
}

// The list of files written: standard output as the program started. Whatever else the
// pages print (the main window writes its activity log there when it has no display)
// goes to standard error.
FILE*& Listing() {
    static FILE* listing = stdout;
    return listing;
}

// Keeps the program's first standard output as a separate stream for the listing and points
// descriptor 1 at standard error, so anything later written to stdout lands on stderr. stdout is
// flushed first so nothing buffered goes to the wrong place. If dup, fdopen or dup2 fails, the
// listing stays on stdout.
void KeepStandardOutputForTheListing() {
    std::fflush(stdout);
    const int listing = dup(STDOUT_FILENO);
    FILE* stream = listing >= 0 ? fdopen(listing, "w") : nullptr;
    if (!stream || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return;
    Listing() = stream;
}

// Printed as soon as written, so that the list holds what a failing page left too.
void Wrote(const std::string& Path) {
    std::fprintf(Listing(), "%s\n", Path.c_str());
    std::fflush(Listing());
}

}  // namespace

bool RegisterGalleryPage(const char* Name, TGalleryPageRender Render) {
    // main renders pages in the order they were registered; the bool result lets a file register
    // from a static initialiser.
    Pages().emplace_back(Name, Render);
    return true;
}

void SaveGalleryPicture(TControl* Control, const std::string& Path) {
    SaveControlToPng(Control, Path);
    Wrote(Path);
}

void SaveGalleryPicture(const QImage& Picture, const std::string& Path) {
    // A failed save raises EInvalidGraphic before Wrote, so its path is never listed.
    if (!Picture.save(QString::fromStdString(Path), "PNG")) throw EInvalidGraphic("Cannot write \"" + Path + "\"");
    Wrote(Path);
}

int main(int argc, char** argv) {
    // Exit code 2 is a usage error, 1 a raised exception, 0 success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui-gallery OUTDIR\n");
        return 2;
    }
    // Overwrite flag 0 keeps a platform the caller already chose; offscreen needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Done before the application starts, so whatever it or the pages print on stdout goes to
    // stderr.
    KeepStandardOutputForTheListing();
    try {
        EnsureApplication();
        // mkpath makes OUTDIR along with any missing parents.
        QDir().mkpath(argv[1]);
        TGalleryForm form(nullptr);
        SaveGalleryPicture(&form, std::string(argv[1]) + "/gallery.png");
        // Each page gets the output directory and saves its own pictures; the first exception
        // stops the pages after it, while the paths already printed stay listed.
        for (auto& page : Pages()) page.second(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ui-gallery: %s\n", e.what());
        return 1;
    }
    return 0;
}
