// Inverted lines and frames drawn over a whole form, its child windows included, as
// drag feedback (a splitter's line, a toolbar's outline). The window system draws them
// with an exclusive-or pen on a device context that ignores the children; here a
// transparent layer above every child inverts what lies under each rectangle. Inverting
// a rectangle that is already inverted takes it away, as drawing it again with the
// exclusive-or pen does. The layer takes no input and goes with the object.
#pragma once

#include <QPointer>
#include <vector>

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
    const std::vector<TRect>& Inverted() const { return m_inverted; }

private:
    class TLayer;
    QPointer<TLayer> m_layer;  // a child of the window's widget, gone with it
    std::vector<TRect> m_inverted;
};
