#include "tests/toolbars/ToolbarsTestSupport.h"

#include <cstdlib>

namespace {
const bool g_offscreen = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}();
}  // namespace

TDockFixture::TDockFixture() {
    (void)g_offscreen;
    EnsureApplication();
    RegisterDockBarsClasses();
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 400, 300);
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
    Form->Show();
    Application->ProcessMessages();
}

TDockFixture::~TDockFixture() {
    delete Form;
    DrainQueue();
}

TToolbarX* TDockFixture::AddToolbar(TDockX* Dock, std::initializer_list<int> BoxWidths, int DockPos, int DockRow) {
    auto* bar = new TToolbarX(Form);
    for (int width : BoxWidths) AddBox(bar, width, 22);
    bar->SetDockRow(DockRow);
    bar->SetDockPos(DockPos);
    if (Dock) bar->SetDockedTo(Dock);
    else bar->SetHiddenOffScreen(false);
    return bar;
}

TPaintBox* AddBox(TToolbarX* Bar, int Width, int Height) {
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
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
    }
}
