#include "controls/ButtonEdit.h"

#include "ui/Forms.h"

int FontCharHeight(const TFont* Font) {
    TCanvas canvas;
    canvas.SetFont(Font);
    return canvas.TextMetrics().tmHeight;
}

void PlaceEditButton(TCustomEdit* Edit, TWinControl* Container, int Width) {
    // The platform's edit places children within its client area, inside a frame of
    // one edge on each side; the toolkit's widget counts from its outer corner.
    const int edge = GetSystemMetrics(SM_CXEDGE);
    Container->SetBounds(Edit->Width() - edge - Width, edge, Width, Edit->Height() - 2 * edge);
    TRect format = Rect(0, 0, Edit->ClientWidth() - Container->Width() - 2 * edge - 2, Edit->ClientHeight() + 1);
    Edit->Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&format));
}

void SendDialogKey(TWinControl* Edit, char Key) {
    if (Key != '\r' && Key != '\x1b') return;
    if (TCustomForm* form = Edit->ParentForm()) form->Perform(CM_DIALOGKEY, static_cast<WPARAM>(Key), 0);
}

void ForwardDialogKey(TWinControl* Edit, char& Key) {
    SendDialogKey(Edit, Key);
    if (Key == '\r') Key = 0;
}
