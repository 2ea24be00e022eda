// Drawing on the desktop, as drag outlines do. Here that is an always-on-top window over
// the screens that lets all input through and exists only where something is drawn:
// the areas inverted on it, shown through the 8 by 8 half-tone pattern. Inverting an area
// twice leaves nothing, as it does on the desktop, so an outline is erased by drawing it
// again and moved by drawing the old and the new one.
//
// One overlay window serves the program. A TDesktopOverlay holds it while it draws (the
// desktop's device context taken) and erases whatever it left inverted when it is freed,
// also when an exception ends the drawing early. Feedback that stays inside one form (a
// splitter's line) uses TDragOverlay (DragOverlay.h), which truly inverts the form's
// pixels and shows in the form's own picture.
#pragma once

#include <memory>

#include "ui/Types.h"

class QRegion;

class TDesktopOverlay {
public:
    TDesktopOverlay();
    ~TDesktopOverlay();
    TDesktopOverlay(const TDesktopOverlay&) = delete;
    TDesktopOverlay& operator=(const TDesktopOverlay&) = delete;

    // Inverts the band `thickness` pixels wide along the inside of r (screen coordinates);
    // a band as thick as r is the whole of r.
    void InvertFrame(const TRect& r, int thickness);

    // What the desktop shows: whether a screen point lies in an inverted area, and
    // whether anything is inverted at all.
    static bool IsInverted(const TPoint& p);
    static bool AnythingInverted();

private:
    std::unique_ptr<QRegion> m_drawn;  // what this holder has left inverted
};
