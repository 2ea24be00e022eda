/*
 * Draws an open and a closed hand cursor and registers them with Screen, doing nothing once crHand
 * already has one.
 */
#include "controls/ExConst.h"

#include "ui/Forms.h"

namespace {

void RegisterHand(TCursor Index, bool Closed) {
    TIcon icon;
    const TPoint hotSpot = DrawHandCursor(&icon, Closed);
    Screen->SetCursors(Index, &icon, hotSpot);
}

}  // namespace

void RegisterExCursors() {
    EnsureApplication();
    if (Screen->Cursors(crHand)) return;
    RegisterHand(crHand, false);
    RegisterHand(crDragHand, true);
}
