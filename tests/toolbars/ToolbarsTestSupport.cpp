#include "tests/toolbars/ToolbarsTestSupport.h"

#include "toolbars/PageControlX.h"
#include "toolbars/OContrls.h"
#include "toolbars/FmProgr.h"
#include "toolbars/Wordcap.h"
#include "ui/Forms.h"

void RegisterToolbarsTestClasses() {
    EnsureApplication();
    RegisterPageControlXClasses();
    RegisterWordcapClasses();
    RegisterOContrlsClasses();
    RegisterFmProgrClasses();
}

void FillSampleImages(TCustomImageList* Images) {
    TBitmap strip;
    strip.SetSize(48, 16);
    TCanvas* c = strip.Canvas();
    c->Brush()->SetColor(clFuchsia);
    c->FillRect(Rect(0, 0, 48, 16));
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(clRed);
    c->Ellipse(1, 1, 15, 15);
    c->Brush()->SetColor(clGreen);
    c->Rectangle(18, 2, 30, 14);
    c->Brush()->SetColor(clBlue);
    c->Polygon({Point(33, 14), Point(40, 2), Point(47, 14)});
    Images->SetWidth(16);
    Images->SetHeight(16);
    Images->AddMasked(&strip, clFuchsia);
}
