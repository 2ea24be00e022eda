// The bridge from a control's widget to its window: mouse, keys, painting, focus, sizing
// and activation become window messages; what the control leaves to DefaultHandler goes
// on to the widget.
#include "ui/WidgetBridge.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "ui/Controls.h"
#include "ui/DropFiles.h"
#include "ui/Forms.h"
#include "ui/QtText.h"

namespace {

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

int VirtualKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return key & 0xFF;
    }
}

}  // namespace

void KeepContextMenuForControl(QObject* object) {
    // A widget that declines the request passes it to its parent, up to the control's
    // widget, whose bridge sees it (the inner parts of a wrapped widget, a viewport).
    if (auto* widget = qobject_cast<QWidget*>(object)) widget->setContextMenuPolicy(Qt::NoContextMenu);
}


bool TWidgetBridge::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_control->m_widget) return false;
    try {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (Mouse(static_cast<QMouseEvent*>(event))) return true;
            // A window's mouse message is its own: what the control leaves to its widget
            // ends there. The toolkit would hand an event that the widget ignores on to
            // the parent widget, another control's window, which would then hold a press
            // whose release it never sees (and the mouse capture with it).
            static_cast<QObject*>(m_control->m_widget)->event(event);
            event->accept();
            return true;
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            QPoint global = wheel->globalPosition().toPoint();
            WPARAM w = MouseKeys(wheel->buttons(), wheel->modifiers()) |
                       (static_cast<WPARAM>(static_cast<win::WORD>(wheel->angleDelta().y())) << 16);
            return !m_control->SendFromQt(event, win::WM_MOUSEWHEEL, w, PointToLParam(TPoint{global.x(), global.y()}));
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return Key(static_cast<QKeyEvent*>(event));
        // The window system's request for a context menu (the right button, the menu
        // key): the control's PopupMenu answers it, never the toolkit's own menu.
        case QEvent::ContextMenu: ContextMenu(static_cast<QContextMenuEvent*>(event)); return true;
        case QEvent::ChildAdded:
            KeepContextMenuForControl(static_cast<QChildEvent*>(event)->child());
            return false;
        case QEvent::Paint:
            if (!m_control->CustomPainted()) {
                if (!m_control->SendFromQt(event, win::WM_PAINT, 0, 0)) return true;
                if (m_control->m_inset.isNull()) return false;
                static_cast<QObject*>(m_control->m_widget)->event(event);
                m_control->PaintNonClientOverWidget();
                return true;
            }
            m_control->PaintWindowNow();
            {
                QPainter painter(m_control->m_widget);
                if (m_control->m_backing) painter.drawImage(0, 0, *m_control->m_backing);
            }
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: return HandleFileDropEvent(m_control->m_widget, m_control->m_handle, event);
        case QEvent::Enter: m_control->Perform(CM_MOUSEENTER); return false;
        case QEvent::Leave:
            if (m_control->m_mouseControl) {
                m_control->m_mouseControl->Perform(CM_MOUSELEAVE);
                m_control->m_mouseControl = nullptr;
            }
            m_control->Perform(CM_MOUSELEAVE);
            return false;
        case QEvent::FocusIn: return !m_control->SendFromQt(event, win::WM_SETFOCUS, 0, 0);
        case QEvent::FocusOut: return !m_control->SendFromQt(event, win::WM_KILLFOCUS, 0, 0);
        case QEvent::Resize:
        case QEvent::Move:
            if (m_control->m_widget->isWindow()) {
                m_control->FollowWidget();
                WindowPosChanged(event, 0);
            }
            return false;
        case QEvent::WindowStateChange:
            // A dialog has no minimise. A window manager that minimises it anyway (and the
            // windows it belongs to) gets it back at once: on a desktop without a task bar
            // nothing else would, and the window it belongs to would wait for it unseen.
            if (m_control->m_widget->windowType() == Qt::Dialog && m_control->m_widget->isMinimized())
                QMetaObject::invokeMethod(m_control->m_widget, &QWidget::showNormal, Qt::QueuedConnection);
            [[fallthrough]];
        case QEvent::Show:
        case QEvent::Hide:
            // Windows hear of being shown, hidden, minimised or restored as of a move.
            if (m_control->m_widget->isWindow())
                WindowPosChanged(event, event->type() == QEvent::Show   ? SWP_SHOWWINDOW
                                        : event->type() == QEvent::Hide ? SWP_HIDEWINDOW
                                                                        : SWP_NOMOVE | SWP_NOSIZE);
            return false;
        case QEvent::Close: {
            m_control->SendFromQt(event, win::WM_CLOSE, 0, 0);
            event->ignore();
            return true;  // closing is the form's business, not the toolkit's
        }
        // The frame hears of it first, as the window system tells a window.
        case QEvent::WindowActivate:
            m_control->SendFromQt(event, win::WM_NCACTIVATE, 1, 0);
            m_control->SendFromQt(event, win::WM_ACTIVATE, WA_ACTIVE, 0);
            return false;
        case QEvent::WindowDeactivate:
            m_control->SendFromQt(event, win::WM_NCACTIVATE, 0, 0);
            m_control->SendFromQt(event, win::WM_ACTIVATE, WA_INACTIVE, 0);
            return false;
        default: return false;
        }
    } catch (...) {
        Application->HandleException(m_control);
        return true;
    }
}

void TWidgetBridge::WindowPosChanged(QEvent* event, UINT flags) {
    QRect frame = m_control->m_widget->geometry();
    WINDOWPOS position{m_control->m_handle, frame.x(), frame.y(), frame.width(), frame.height(),
                       flags | SWP_NOZORDER | SWP_NOACTIVATE};
    m_control->SendFromQt(event, win::WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
}

bool TWidgetBridge::Mouse(QMouseEvent* event) {
    QPoint local = event->position().toPoint();
    QPoint global = event->globalPosition().toPoint();
    UINT base = 0;
    switch (event->button()) {
    case Qt::RightButton: base = win::WM_RBUTTONDOWN; break;
    case Qt::MiddleButton: base = win::WM_MBUTTONDOWN; break;
    default: base = win::WM_LBUTTONDOWN; break;
    }
    UINT msg = win::WM_MOUSEMOVE;
    if (event->type() == QEvent::MouseButtonPress) msg = base;
    else if (event->type() == QEvent::MouseButtonRelease) msg = base + 1;
    else if (event->type() == QEvent::MouseButtonDblClick) msg = base + 2;
    WPARAM keys = MouseKeys(event->buttons(), event->modifiers());
    // The non-client part answers its own messages (frames, captions, sizing borders).
    LRESULT hit = HTCLIENT;
    if (!m_control->m_inset.isNull())
        hit = m_control->Perform(win::WM_NCHITTEST, 0, PointToLParam(TPoint{global.x(), global.y()}));
    // A press in a window of its own asks it first whether it wants to be activated.
    if (event->type() == QEvent::MouseButtonPress && m_control->m_widget->isWindow())
        m_control->SendFromQt(event, win::WM_MOUSEACTIVATE, 0, win::MAKELONG(static_cast<win::WORD>(hit), static_cast<win::WORD>(msg)));
    win::MSG probe{m_control->m_handle, msg, keys, 0, win::GetTickCount()};
    if (hit != HTCLIENT && !GetCaptureControl()) {
        UINT ncMsg = msg == win::WM_MOUSEMOVE ? WM_NCMOUSEMOVE : msg - win::WM_LBUTTONDOWN + win::WM_NCLBUTTONDOWN;
        probe.message = ncMsg;
        if (Application->FilterMessage(probe)) return true;
        m_control->SendFromQt(event, ncMsg, static_cast<WPARAM>(hit), PointToLParam(TPoint{global.x(), global.y()}));
        return true;
    }
    TPoint client{local.x() - m_control->m_inset.left(), local.y() - m_control->m_inset.top()};
    probe.lParam = PointToLParam(client);
    if (Application->FilterMessage(probe)) return true;
    return !m_control->SendFromQt(event, msg, keys, PointToLParam(client));
}

void TWidgetBridge::ContextMenu(QContextMenuEvent* event) {
    WPARAM window = static_cast<WPARAM>(m_control->m_handle);
    if (event->reason() != QContextMenuEvent::Mouse) {
        // From the keyboard: the point is left to the control (-1).
        m_control->SendFromQt(event, WM_CONTEXTMENU, window, static_cast<LPARAM>(-1));
        return;
    }
    // A press on a windowless child is that child's request, as its mouse messages are.
    TPoint screen{event->globalPos().x(), event->globalPos().y()};
    if (TControl* child = m_control->ControlAtPos(m_control->ScreenToClient(screen), false)) {
        child->Perform(WM_CONTEXTMENU, window, PointToLParam(screen));
        return;
    }
    m_control->SendFromQt(event, WM_CONTEXTMENU, window, PointToLParam(screen));
}

bool TWidgetBridge::Key(QKeyEvent* event) {
    bool alt = event->modifiers() & Qt::AltModifier;
    bool down = event->type() == QEvent::KeyPress;
    UINT msg = down ? (alt ? win::WM_SYSKEYDOWN : win::WM_KEYDOWN) : (alt ? win::WM_SYSKEYUP : win::WM_KEYUP);
    WPARAM key = static_cast<WPARAM>(VirtualKey(event->key()));
    win::MSG probe{m_control->m_handle, msg, key, 0, win::GetTickCount()};
    if (Application->FilterMessage(probe)) return true;
    if (!m_control->SendFromQt(event, msg, key, 0)) return true;
    if (!down || event->text().isEmpty()) return false;
    std::string chars = FromQString(event->text());
    UINT charMsg = alt ? win::WM_SYSCHAR : win::WM_CHAR;
    probe.message = charMsg;
    probe.wParam = static_cast<unsigned char>(chars[0]);
    if (Application->FilterMessage(probe)) return true;
    return !m_control->SendFromQt(event, charMsg, static_cast<unsigned char>(chars[0]), 0);
}
