/*
 * Builds what the toolbar tests share. A static initializer puts Qt on its offscreen platform
 * before any test makes the application. The registration helper makes the layer's classes known
 * to stored forms. TDockFixture builds a shown 400 x 300 form with a dock on each edge, and tears
 * it down by deleting the form and then draining the message queue. The Post helpers only queue
 * mouse and key messages on a window's handle, so they take effect when a later modal loop or
 * ProcessMessages pumps.
 */
#include "tests/toolbars/ToolbarsTestSupport.h"

#include <cstdlib>

#include "toolbars/PageControlX.h"
#include "toolbars/OContrls.h"
#include "toolbars/FmProgr.h"
#include "toolbars/Wordcap.h"
#include "ui/Forms.h"

namespace {
// Runs during static initialization, before any test builds the application, so Qt picks the
// offscreen platform; the third argument 1 overwrites a value already in the environment.
const bool g_offscreen = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}();
}  // namespace

void RegisterToolbarsTestClasses() {
    EnsureApplication();
    RegisterPageControlXClasses();
    RegisterWordcapClasses();
    RegisterOContrlsClasses();
    RegisterFmProgrClasses();
}

void FillSampleImages(TCustomImageList* Images) {
    // One 48 x 16 strip holds three 16-pixel cells at x 0, 16 and 32; with the list set to 16 x
    // 16, AddMasked cuts it into three images.
    TBitmap strip;
    strip.SetSize(48, 16);
    TCanvas* c = strip.Canvas();
    // Fuchsia fills the whole strip first, so everything outside the shapes is the mask colour and
    // comes out transparent.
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

TDockFixture::TDockFixture() {
    (void)g_offscreen;
    EnsureApplication();
    RegisterDockBarsClasses();
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 400, 300);
    // Each dock is owned by the form, so the destructor's single delete frees all four.
    auto dock = [this](TDockPosition position) {
        auto* d = new TDockX(Form);
        d->SetPosition(position);
        d->SetParent(Form);
        return d;
    };
    Top = dock(dpTop);
    Bottom = dock(dpBottom);
    Left = dock(dpLeft);
    Right = dock(dpRight);
    // Showing and pumping once gives the form and docks their windows and first layout before a
    // test begins.
    Form->Show();
    Application->ProcessMessages();
}

TDockFixture::~TDockFixture() {
    // The form also owns every toolbar, box and separator the helpers make, so all go with it;
    // draining afterwards drops messages left queued by the test or the teardown.
    delete Form;
    DrainQueue();
}

TToolbarX* TDockFixture::AddToolbar(TDockX* Dock, std::initializer_list<int> BoxWidths, int DockPos, int DockRow) {
    auto* bar = new TToolbarX(Form);
    for (int width : BoxWidths) AddBox(bar, width, 22);
    bar->SetDockRow(DockRow);
    bar->SetDockPos(DockPos);
    // A null Dock leaves the bar undocked; instead of docking, its off-screen hiding is turned
    // off.
    if (Dock) bar->SetDockedTo(Dock);
    else bar->SetHiddenOffScreen(false);
    return bar;
}

TPaintBox* AddBox(TToolbarX* Bar, int Width, int Height) {
    // The box belongs to the toolbar's owner, not to the bar, so it is freed with that owner.
    auto* box = new TPaintBox(Bar->Owner());
    box->SetBounds(1000, 0, Width, Height);  // after the others: laid out last
    box->SetParent(Bar);
    return box;
}

TToolbarSepX* AddSeparator(TToolbarX* Bar) {
    auto* separator = new TToolbarSepX(Bar->Owner());
    separator->SetParent(Bar);
    return separator;
}

void PostMouse(TWinControl* Window, win::UINT Msg, TPoint Client, win::WPARAM Keys) {
    win::PostMessage(Window->Handle(), Msg, Keys, PointToLParam(Client));
}

void PostMouseAt(TWinControl* Window, win::UINT Msg, TPoint Screen, win::WPARAM Keys) {
    PostMouse(Window, Msg, Window->ScreenToClient(Screen), Keys);
}

void PostKey(TWinControl* Window, win::UINT Msg, int Key) {
    win::PostMessage(Window->Handle(), Msg, static_cast<win::WPARAM>(Key), 0);
}

TPoint ScreenOf(const TControl* Control, TPoint Client) {
    return Control->ClientToScreen(Client);
}

void DrainQueue() {
    win::MSG msg;
    // Removes every queued message without dispatching it, until PeekMessage finds the queue
    // empty.
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
    }
}
