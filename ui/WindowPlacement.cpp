/*
 * Converts a form's window state and geometry to and from a WINDOWPLACEMENT record. The flags and
 * the minimised and maximised positions have no widget field, so they are kept as dynamic
 * properties on the widget. CurrentState reads the state from the visible widget, or from the
 * form's stored WindowState when there is none. SetWindowPlacement reads the placement back
 * through GetWindowPlacement to decide whether the normal rectangle must move.
 * UpdateTrackingLimits lets WM_GETMINMAXINFO handlers adjust the size limits before they reach the
 * form, and RectOnAnyScreen tests a rectangle against the connected screens.
 */
#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {

// Where the window keeps what the toolkit has no place for.
constexpr const char* kFlags = "vantorPlacementFlags";
constexpr const char* kMinPosition = "vantorMinPosition";
constexpr const char* kMaxPosition = "vantorMaxPosition";

TPoint StoredPoint(const QWidget* widget, const char* name) {
    QVariant value = widget->property(name);
    // A point that was never stored reads as (-1, -1).
    if (!value.isValid()) return TPoint{-1, -1};
    QPoint p = value.toPoint();
    return TPoint{p.x(), p.y()};
}

TWindowState CurrentState(TCustomForm* form) {
    if (form->HandleAllocated() && form->Widget()->isVisible()) {
        if (form->Widget()->isMinimized()) return wsMinimized;
        if (form->Widget()->isMaximized()) return wsMaximized;
        return wsNormal;
    }
    return form->WindowState();
}

}  // namespace

bool GetWindowPlacement(TCustomForm* form, WINDOWPLACEMENT* placement) {
    if (!form || !placement) return false;
    *placement = WINDOWPLACEMENT{};
    const TWindowState state = CurrentState(form);
    placement->showCmd = state == wsMinimized ? SW_SHOWMINIMIZED : state == wsMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement->rcNormalPosition = form->BoundsRect();
    if (!form->HandleAllocated()) return true;
    QWidget* widget = form->Widget();
    // While minimised or maximised, the restored geometry kept by the widget replaces the form's
    // bounds, when Qt holds a valid one.
    if (state != wsNormal && widget->normalGeometry().isValid()) {
        QRect normal = widget->normalGeometry();
        placement->rcNormalPosition = Bounds(normal.x(), normal.y(), normal.width(), normal.height());
    }
    placement->flags = widget->property(kFlags).toUInt();
    placement->ptMinPosition = StoredPoint(widget, kMinPosition);
    placement->ptMaxPosition = StoredPoint(widget, kMaxPosition);
    return true;
}

bool SetWindowPlacement(TCustomForm* form, const WINDOWPLACEMENT* placement) {
    // A record whose length field does not match is rejected and nothing is changed.
    if (!form || !placement || placement->length != kWindowPlacementLength) return false;
    QWidget* widget = form->Widget();
    widget->setProperty(kFlags, placement->flags);
    widget->setProperty(kMinPosition, QPoint(placement->ptMinPosition.X, placement->ptMinPosition.Y));
    widget->setProperty(kMaxPosition, QPoint(placement->ptMaxPosition.X, placement->ptMaxPosition.Y));
    // A minimised or maximised window keeps its state unless its normal rectangle moves.
    WINDOWPLACEMENT current;
    GetWindowPlacement(form, &current);
    if (CurrentState(form) == wsNormal || current.rcNormalPosition != placement->rcNormalPosition) {
        const TWindowState state = CurrentState(form);
        form->SetBoundsRect(placement->rcNormalPosition);
        // SW_HIDE leaves the state alone in the switch below, so the earlier minimised or
        // maximised state is set again after the move.
        if (placement->showCmd == SW_HIDE && state != wsNormal) form->SetWindowState(state);
    }
    switch (placement->showCmd) {
    case SW_HIDE: break;
    case SW_SHOWMINIMIZED: case SW_MINIMIZE: case SW_SHOWMINNOACTIVE: form->SetWindowState(wsMinimized); break;
    case SW_SHOWMAXIMIZED: form->SetWindowState(wsMaximized); break;
    // Every other command, e.g. SW_SHOWNORMAL, sets wsNormal.
    default: form->SetWindowState(wsNormal); break;
    }
    return true;
}

void UpdateTrackingLimits(TCustomForm* form) {
    MINMAXINFO info;
    info.ptMaxSize = TPoint{Screen->Width(), Screen->Height()};
    info.ptMinTrackSize = TPoint{0, 0};
    info.ptMaxTrackSize = TPoint{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    // Handlers may change these defaults; the results are clamped so negatives become 0 and
    // nothing exceeds QWIDGETSIZE_MAX.
    win::SendMessage(form->Handle(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    form->SetTrackingLimits(QSize(std::max(0, info.ptMinTrackSize.X), std::max(0, info.ptMinTrackSize.Y)),
                            QSize(std::clamp(info.ptMaxTrackSize.X, 0, QWIDGETSIZE_MAX),
                                  std::clamp(info.ptMaxTrackSize.Y, 0, QWIDGETSIZE_MAX)));
}

bool RectOnAnyScreen(const TRect& r) {
    // Empty rectangles count as off screen; any overlap with a screen's geometry counts as on it.
    if (IsRectEmpty(r)) return false;
    const QRect rect(r.Left, r.Top, r.Width(), r.Height());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().intersects(rect)) return true;
    return false;
}
