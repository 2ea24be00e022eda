// TWidgetBridge: the event filter on a control's widget that turns Qt events into window
// messages for the control (see WinControl.cpp for where they go).
#pragma once

#include <QObject>

#include "ui/Messages.h"

class QContextMenuEvent;
class QKeyEvent;
class QMouseEvent;
class TWinControl;

class TWidgetBridge : public QObject {
public:
    explicit TWidgetBridge(TWinControl* control) : m_control(control) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Mouse(QMouseEvent* event);
    bool Key(QKeyEvent* event);
    void ContextMenu(QContextMenuEvent* event);
    void WindowPosChanged(QEvent* event, UINT flags);
    TWinControl* m_control;
};

// Makes a widget inside a control's widget leave context menus to the control.
void KeepContextMenuForControl(QObject* object);
