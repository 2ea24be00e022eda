// Inverted rectangles drawn over a whole form, its child windows included, as drag
// feedback that stays within the form (a splitter's line). The window system draws them
// with an exclusive-or pen on a device context that ignores the children; here a
// transparent layer above every child inverts what lies under each rectangle, so the
// form's own picture (RenderControl) shows them too. Inverting a rectangle that is
// already inverted takes it away, as drawing it again with the exclusive-or pen does.
// The layer takes no input and goes with the object.
//
// Feedback that may leave the form (a toolbar's outline dragged across the screen) is
// drawn on the desktop instead: TDesktopOverlay (DesktopOverlay.h). The two stay apart
// because a layer inside the form can invert the pixels under it, while a window over
// the desktop cannot read what lies below it and shows a half-tone pattern.
#pragma once

#include <QPointer>

#include "ui/Controls.h"

class TDragOverlay {
public:
    // Over Window (a form) and everything on it.
    explicit TDragOverlay(TWinControl* Window);
    ~TDragOverlay();
    TDragOverlay(const TDragOverlay&) = delete;
    TDragOverlay& operator=(const TDragOverlay&) = delete;

    // R in the window's client coordinates.
    void InvertRect(const TRect& R);

private:
    class TLayer;
    QPointer<TLayer> m_layer;  // a child of the window's widget, gone with it
};
