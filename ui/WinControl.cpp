// TWinControl: the window in the platform table and its QWidget. The widget's Qt events
// become window messages in the bridge (WidgetBridge.cpp); such a message enters through
// the platform window procedure (so subclassing and hooks see it); when it reaches
// DefaultHandler the Qt event goes on to the widget, otherwise it is swallowed.
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <unordered_map>

#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/QtText.h"
#include "ui/TypInfo.h"
#include "ui/WidgetBridge.h"

namespace {

// The windows that belong to controls, so that a handle can be taken back to its control
// (other windows of the table carry other things in their user data).
std::unordered_map<win::HWND, TWinControl*>& LiveControls() {
    static std::unordered_map<win::HWND, TWinControl*> live;
    return live;
}

void RegisterWindowClass(const std::string& name, win::WNDPROC procedure) {
    if (win::GetClassInfo(win::GetModuleInstance(), name, nullptr)) return;
    win::WNDCLASS windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = win::GetModuleInstance();
    windowClass.lpszClassName = name;
    win::RegisterClass(windowClass);
}

// The title bar that the window manager draws for a window of these styles: its title,
// and the close, minimise and maximise buttons that the styles ask for, no others.
Qt::WindowFlags TitleBarHints(win::DWORD style) {
    Qt::WindowFlags hints = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU) hints |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) hints |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX) hints |= Qt::WindowMaximizeButtonHint;
    return hints;
}

// Gives a window its place and its least and greatest sizes. The limits widen before the
// window moves and narrow after it: the toolkit would otherwise size the window to the
// old limits first, on its own, and that size would come back as one the user gave it.
void PlaceWindow(QWidget* window, const QRect& place, QSize least, QSize greatest) {
    window->setMinimumSize(least.boundedTo(window->minimumSize()));
    window->setMaximumSize(greatest.expandedTo(window->maximumSize()));
    window->setGeometry(place);
    window->setMinimumSize(least);
    window->setMaximumSize(greatest);
}

}  // namespace

// --- TWinControl ------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner)
    : TControl(owner), m_maxTrackSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) {}

TWinControl::~TWinControl() {
    Destroying();
    // Children go first: their widgets live inside this one.
    while (!m_controls.empty()) {
        TControl* child = m_controls.back();
        RemoveControl(child);
        delete child;
    }
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    if (m_handle) {
        win::HWND handle = m_handle;
        m_handle = 0;
        LiveControls().erase(handle);
        win::SetWindowLongPtr(handle, win::GWLP_USERDATA, 0);
        win::DestroyWindow(handle);
    }
    if (m_widget) {
        m_widget->removeEventFilter(m_bridge.get());
        delete m_widget;
    }
}

win::LRESULT TWinControl::StdWndProc(win::HWND window, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    auto* control = reinterpret_cast<TWinControl*>(win::GetWindowLongPtr(window, win::GWLP_USERDATA));
    if (!control) return win::DefWindowProc(window, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam, 0};
    try {
        control->MainWndProc(message);
    } catch (...) {
        Application->HandleException(control);
    }
    return message.Result;
}

void TWinControl::CreateParams(TCreateParams& params) {
    params.Caption = m_widget ? Text() : m_text;  // a wrapped widget holds the text once it exists
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (m_visible) params.Style |= WS_VISIBLE;
    if (!m_enabled) params.Style |= WS_DISABLED;
    params.ClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    params.X = m_left;
    params.Y = m_top;
    params.Width = m_width;
    params.Height = m_height;
    params.WndParent = m_parent;
    params.WinClassName = ClassNameOf(this);
}

QWidget* TWinControl::CreateWidget(const TCreateParams&) {
    auto* widget = new QWidget();
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    widget->setAttribute(Qt::WA_NoSystemBackground);
    widget->setMouseTracking(true);
    return widget;
}

QWidget* TWinControl::Widget() {
    // The widget outlives a recreated window: only the first call makes one.
    if (!m_widget) CreateHandle();
    return m_widget;
}

win::HWND TWinControl::Handle() {
    if (!m_handle) CreateHandle();
    return m_handle;
}

void TWinControl::CreateHandle() {
    // Making the parent's window makes its children's, this one among them: the outer
    // call finishes the job, a nested one would make a second window for the control.
    if (m_controlState & csCreating) return;
    m_controlState |= csCreating;
    try {
        CreateWnd();
    } catch (...) {
        m_controlState &= ~csCreating;
        throw;
    }
    m_controlState &= ~csCreating;
}

void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    std::string className = params.WinClassName.empty() ? "TWinControl" : params.WinClassName;
    RegisterWindowClass(className, &TWinControl::StdWndProc);
    win::HWND parentHandle = params.WndParent ? params.WndParent->Handle() : 0;
    m_handle = win::CreateWindowEx(params.ExStyle, className, params.Caption, params.Style, params.X, params.Y,
                                   params.Width, params.Height, parentHandle, win::GetModuleInstance());
    win::SetWindowLongPtr(m_handle, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    bool fresh = m_widget == nullptr;
    if (fresh) {
        m_widget = CreateWidget(params);
        m_bridge = std::make_unique<TWidgetBridge>(this);
        m_widget->installEventFilter(m_bridge.get());
        KeepContextMenuForControl(m_widget);
        for (QWidget* inner : m_widget->findChildren<QWidget*>()) KeepContextMenuForControl(inner);
    }
    // Where the window lives: inside its parent's widget, or as a window of its own
    // (top level, or a pop-up above its owner window).
    Qt::WindowFlags flags;
    bool popup = (params.Style & win::WS_POPUP) || !m_parent;
    // Only a sizing border lets the user size a window whose frame the window manager
    // draws; a frameless window's own frame decides for itself.
    m_fixedSize = popup && (params.Style & WS_CAPTION) && !(params.Style & WS_THICKFRAME);
    if (popup) {
        flags = Qt::Window;
        // A dialog frame makes a dialog for the window manager too: no minimise or
        // maximise, kept above its owner.
        if (params.ExStyle & WS_EX_DLGMODALFRAME) flags = Qt::Dialog;
        if (params.ExStyle & win::WS_EX_TOOLWINDOW) flags = Qt::Tool;
        if (params.Style & WS_CAPTION) flags |= TitleBarHints(params.Style);
        else flags |= Qt::FramelessWindowHint;
        if (params.ExStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
        bool noActivate = params.ExStyle & WS_EX_NOACTIVATE;
        if (noActivate) flags |= Qt::WindowDoesNotAcceptFocus;
        QWidget* owner = params.WndParent ? params.WndParent->Widget() : nullptr;
        m_widget->setParent(owner, flags);
        m_widget->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
    } else {
        m_widget->setParent(m_parent->Widget());
    }
    m_widget->setWindowTitle(ToQString(params.Caption));
    LiveControls()[m_handle] = this;
    win::SendMessage(m_handle, win::WM_CREATE, 0, 0);
    UpdateNonClient();
    PlaceWidget();
    SyncWidget();
    // A child follows its own Visible (Qt hides it with its parent); a window of its
    // own shows only with a showing parent, or when a form shows itself.
    if (!popup) m_widget->setVisible(m_visible);
    else if (m_parent) UpdatePopupShown();
    // The children's windows come with their parent's, as the class library makes them.
    for (TControl* child : m_controls)
        if (auto* win = dynamic_cast<TWinControl*>(child)) {
            if (win->m_widget) win->m_widget->setParent(m_widget);
            win->Widget();
        }
    if (fresh) Realign();
}

void TWinControl::DestroyWnd() {
    if (!m_handle) return;
    win::HWND handle = m_handle;
    m_controlState |= csDestroyingHandle;
    win::DestroyWindow(handle);  // WM_DESTROY and WM_NCDESTROY reach the procedure chain
    LiveControls().erase(handle);
    win::SetWindowLongPtr(handle, win::GWLP_USERDATA, 0);
    m_handle = 0;
    m_controlState &= ~csDestroyingHandle;
}

void TWinControl::RecreateWnd() {
    if (!m_handle) return;
    // The parent's window first: making it reparents this widget, and Qt answers that
    // with events that must still find this control's window in place.
    if (m_parent) m_parent->HandleNeeded();
    DestroyWnd();
    CreateHandle();
    for (TControl* child : m_controls)
        if (auto* win = dynamic_cast<TWinControl*>(child); win && win->m_handle) {
            // The children's windows keep their own handles; only the parent link moved.
            win->m_widget->setParent(m_widget);
            win->PlaceWidget();
            win->m_widget->setVisible(win->Visible());
        }
    Invalidate();
}

void TWinControl::FrameChanged() {
    UpdateNonClient();
    Invalidate();
}

void TWinControl::ShowControl(TControl*) {
    if (Parent()) Parent()->ShowControl(this);
}

void TWinControl::SyncWidget() {
    if (!m_widget) return;
    m_widget->setEnabled(Enabled());
    if (!CustomPainted()) {
        m_widget->setFont(Font()->ToQFont());
        QPalette palette = m_widget->palette();
        palette.setColor(QPalette::Base, ToQColor(Color()));
        // The font's colour is that of the enabled text only: a disabled control keeps the
        // grey text of the system's palette, as the platform draws it.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                palette.setColor(group, role, ToQColor(Font()->Color()));
        m_widget->setPalette(palette);
    }
}

void TWinControl::FollowWidget() {
    // A window moved or sized by the user (or the window system) takes the new bounds
    // the way one sized from code does (frame, WM_SIZE, children realigned); only the
    // widget is not placed again, it already is where it should be.
    QRect frame = m_widget->geometry();
    if (frame == QRect(m_left, m_top, m_width, m_height) || m_followingWidget) return;
    m_followingWidget = true;
    try {
        SetBounds(frame.x(), frame.y(), frame.width(), frame.height());
    } catch (...) {
        m_followingWidget = false;
        throw;
    }
    m_followingWidget = false;
}

void TWinControl::PlaceWidget() {
    if (!m_widget || m_followingWidget) return;
    if (m_widget->isWindow()) {
        const QRect place(m_left, m_top, std::max(1, m_width), std::max(1, m_height));
        // The window manager offers no sizing, and no maximising, for a window whose least
        // and greatest sizes are the same.
        PlaceWindow(m_widget, place, m_fixedSize ? place.size() : m_minTrackSize,
                    m_fixedSize ? place.size() : m_maxTrackSize);
        return;
    }
    QPoint offset(0, 0);
    if (m_parent) offset = QPoint(m_parent->m_inset.left(), m_parent->m_inset.top());
    m_widget->setGeometry(m_left + offset.x(), m_top + offset.y(), m_width, m_height);
}

void TWinControl::SetTrackingLimits(QSize minimum, QSize maximum) {
    m_minTrackSize = minimum;
    m_maxTrackSize = maximum;
    PlaceWidget();
}

void TWinControl::UpdateNonClient() {
    if (!m_handle) return;
    NCCALCSIZE_PARAMS params;
    params.rgrc[0] = BoundsRect();
    win::SendMessage(m_handle, win::WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&params));
    TRect client = params.rgrc[0];
    QMargins inset(std::max(0, client.Left - m_left), std::max(0, client.Top - m_top),
                   std::max(0, m_left + m_width - client.Right), std::max(0, m_top + m_height - client.Bottom));
    if (inset == m_inset) return;
    m_inset = inset;
    // A wrapped widget keeps its content inside the frame that is painted over it.
    if (!CustomPainted()) m_widget->setContentsMargins(inset);
    for (TControl* child : m_controls)
        if (auto* win = dynamic_cast<TWinControl*>(child)) win->PlaceWidget();
    Invalidate();
}

TRect TWinControl::ClientRect() const {
    return Rect(0, 0, std::max(0, Width() - m_inset.left() - m_inset.right()),
                std::max(0, Height() - m_inset.top() - m_inset.bottom()));
}

TPoint TWinControl::ClientOrigin() const {
    return TPoint{m_inset.left(), m_inset.top()};
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    int oldWidth = Width(), oldHeight = Height();
    TControl::SetBounds(left, top, width, height);
    if (!m_handle) {
        if (oldWidth != Width() || oldHeight != Height()) Realign();
        return;
    }
    UpdateNonClient();
    PlaceWidget();
    if (oldWidth != Width() || oldHeight != Height()) {
        win::SendMessage(m_handle, win::WM_SIZE, SIZE_RESTORED,
                         win::MAKELONG(static_cast<win::WORD>(ClientWidth()), static_cast<win::WORD>(ClientHeight())));
        Invalidate();
    }
}

void TWinControl::SetParent(TWinControl* parent) {
    TControl::SetParent(parent);
    if (!m_handle) return;
    if (parent) {
        // A new parent is a new window for the class library: the window is made again.
        RecreateWnd();
    } else if (!m_widget->isWindow()) {
        m_widget->hide();
        m_widget->setParent(nullptr);
    }
}

void TWinControl::SetVisible(bool visible) {
    TControl::SetVisible(visible);
    if (!m_widget) return;
    if (!m_widget->isWindow()) m_widget->setVisible(visible);
    else if (m_parent) UpdatePopupShown();
}

void TWinControl::UpdatePopupShown() {
    if (!m_widget || !m_widget->isWindow() || !m_parent) return;
    bool shown = Visible() && m_parent->Showing() && PopupShown();
    if (shown != m_widget->isVisible()) m_widget->setVisible(shown);
}

bool TWinControl::Showing() const {
    if (!Visible()) return false;
    if (!m_parent) return m_widget && m_widget->isVisible();
    return m_parent->Showing();
}

void TWinControl::SetEnabled(bool enabled) {
    TControl::SetEnabled(enabled);
    if (m_widget) m_widget->setEnabled(enabled);
}

void TWinControl::FontChanged() {
    SyncWidget();
    for (TControl* child : m_controls) child->Perform(CM_PARENTFONTCHANGED);
}

void TWinControl::Invalidate() {
    if (!m_widget) return;
    m_invalid = QRegion(0, 0, m_widget->width(), m_widget->height());
    m_widget->update();
}

void TWinControl::InvalidateRect(const TRect& r) {
    if (!m_widget) return;
    QRect area(r.Left + m_inset.left(), r.Top + m_inset.top(), r.Width(), r.Height());
    m_invalid += area;
    m_widget->update(area);
}

void TWinControl::Update() {
    if (m_widget && m_widget->isVisible()) m_widget->repaint();
}

void TWinControl::InsertControl(TControl* control) {
    control->m_parent = this;
    m_controls.push_back(control);
    if (auto* win = dynamic_cast<TWinControl*>(control); win && m_widget) {
        if (!win->m_widget) {
            win->Widget();
        } else {
            win->m_widget->setParent(m_widget);
            win->PlaceWidget();
            win->m_widget->setVisible(win->Visible());
        }
    }
    control->ApplyParentFont();
    control->ApplyParentColor();
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
    if (control->Align() != alNone) Realign();
    control->Invalidate();
}

void TWinControl::RemoveControl(TControl* control) {
    auto it = std::find(m_controls.begin(), m_controls.end(), control);
    if (it == m_controls.end()) return;
    control->Invalidate();
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
    m_controls.erase(std::find(m_controls.begin(), m_controls.end(), control));
    control->m_parent = nullptr;
    if (m_mouseControl == control) m_mouseControl = nullptr;
    if (control->Align() != alNone && !IsDestroying()) Realign();
}

bool TWinControl::ContainsControl(const TControl* control) const {
    for (const TControl* c = control; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& p, bool allowDisabled, bool allowWinControls) const {
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        TControl* c = *it;
        if (!allowWinControls && c->IsWindowed()) continue;
        if (!c->Visible() || (!allowDisabled && !c->Enabled())) continue;
        if (!PtInRect(c->BoundsRect(), p)) continue;
        TPoint local{p.X - c->Left(), p.Y - c->Top()};
        if (c->Perform(CM_HITTEST, 0, PointToLParam(local)) == 0) continue;
        return c;
    }
    return nullptr;
}

void TWinControl::Broadcast(TMessage& message) {
    for (TControl* c : std::vector<TControl*>(m_controls)) {
        c->WindowProc(message);
        if (message.Result) return;
    }
}

void TWinControl::Loaded() {
    TControl::Loaded();
    Realign();
}

void TWinControl::Notification(TComponent* component, TOperation operation) {
    TControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_mouseControl) m_mouseControl = nullptr;
}

// --- Messages ---------------------------------------------------------------------

bool TWinControl::SendFromQt(QEvent* event, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Qt sends events from inside setParent and friends, also while the window is being
    // made or destroyed; those go to the widget alone rather than make a window from
    // inside the toolkit.
    if (!m_handle || (m_controlState & (csCreating | csDestroyingHandle))) {
        if (result) *result = 0;
        return true;
    }
    QEvent* outerEvent = m_qtEvent;
    UINT outerMsg = m_qtMsg;
    bool outerPass = m_passToQt;
    m_qtEvent = event;
    m_qtMsg = msg;
    m_passToQt = false;
    LRESULT r = win::SendMessage(m_handle, msg, wParam, lParam);
    bool pass = m_passToQt;
    m_qtEvent = outerEvent;
    m_qtMsg = outerMsg;
    m_passToQt = outerPass;
    if (result) *result = r;
    return pass;
}

void TWinControl::WndProc(TMessage& message) {
    // Mouse messages over a windowless child (or for the one holding the capture) are
    // the child's, in its own coordinates.
    if (message.Msg >= win::WM_MOUSEFIRST && message.Msg <= win::WM_MOUSELAST && message.Msg != win::WM_MOUSEWHEEL) {
        TControl* capture = GetCaptureControl();
        TPoint p = PointFromLParam(message.LParam);
        TControl* target = nullptr;
        if (capture && capture->Parent() == this && !capture->IsWindowed()) target = capture;
        else if (!capture || capture == this) target = ControlAtPos(p, false);
        if (message.Msg == win::WM_MOUSEMOVE && target != m_mouseControl) {
            if (m_mouseControl) m_mouseControl->Perform(CM_MOUSELEAVE);
            m_mouseControl = target;
            if (target) target->Perform(CM_MOUSEENTER);
        }
        if (target) {
            message.Result = target->Perform(message.Msg, message.WParam,
                                             PointToLParam(TPoint{p.X - target->Left(), p.Y - target->Top()}));
            return;
        }
    }
    TControl::WndProc(message);
}

void TWinControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case win::WM_PAINT: WMPaint(message); break;
    case win::WM_ERASEBKGND: WMEraseBkgnd(message); break;
    case win::WM_NCCALCSIZE: WMNCCalcSize(message); break;
    case win::WM_NCHITTEST: WMNCHitTest(message); break;
    case win::WM_NCPAINT: WMNCPaint(message); break;
    case win::WM_SIZE: WMSize(message); break;
    case win::WM_SETFOCUS: WMSetFocus(message); break;
    case win::WM_KILLFOCUS: WMKillFocus(message); break;
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN:
    case win::WM_KEYUP:
    case win::WM_SYSKEYUP:
    case win::WM_CHAR:
    case win::WM_SYSCHAR: WMKey(message); break;
    case CM_ENTER: CMEnter(message); break;
    case CM_EXIT: CMExit(message); break;
    case CM_DIALOGKEY: CMDialogKey(message); break;
    case CM_DIALOGCHAR: CMDialogChar(message); break;
    case CM_FOCUSCHANGED:
        // Every control of the form hears of it (labels that show their control's focus).
        Broadcast(message);
        break;
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
        TControl::Dispatch(message);
        SyncWidget();
        break;
    case CM_COLORCHANGED:
        TControl::Dispatch(message);
        SyncWidget();
        for (TControl* child : m_controls) child->Perform(CM_PARENTCOLORCHANGED);
        break;
    default: TControl::Dispatch(message); break;
    }
}

void TWinControl::DefaultHandler(TMessage& message) {
    // A message made from a Qt event ends here: the widget gets the event after all.
    // Other messages sent while it is handled (a change notice) say nothing about it.
    if (m_qtEvent && message.Msg == m_qtMsg) m_passToQt = true;
    if (message.Msg == win::WM_NCHITTEST) message.Result = HTCLIENT;
}

void TWinControl::WMNCCalcSize(TMessage& message) {
    DefaultHandler(message);  // no frame of our own: the client is the whole window
}

void TWinControl::WMNCHitTest(TMessage& message) {
    TPoint p = ScreenToClient(PointFromLParam(message.LParam));
    message.Result = PtInRect(ClientRect(), p) ? HTCLIENT : HTBORDER;
}

void TWinControl::WMNCPaint(TMessage& message) {
    DefaultHandler(message);
}

void TWinControl::WMSize(TMessage& message) {
    Realign();
    DefaultHandler(message);
}

void TWinControl::PaintWindowNow() {
    QSize size = m_widget->size();
    if (!m_backing || m_backing->size() != size) {
        m_backing = std::make_unique<QImage>(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        m_backing->fill(ToQColor(Color()));
        m_invalid = QRegion(0, 0, size.width(), size.height());
    }
    if (m_invalid.isEmpty() || m_painting) return;
    m_painting = true;
    QRegion invalid = m_invalid;
    m_invalid = QRegion();
    try {
        if (!m_inset.isNull()) win::SendMessage(m_handle, win::WM_NCPAINT, 1, 0);
        win::SendMessage(m_handle, win::WM_ERASEBKGND, 0, 0);
        win::SendMessage(m_handle, win::WM_PAINT, 0, 0);
    } catch (...) {
        m_painting = false;
        throw;
    }
    (void)invalid;
    m_painting = false;
}

void TWinControl::PaintNonClientOverWidget() {
    // The frame is painted on a clear image the size of the window, whose painted pixels
    // then cover the widget's edges.
    QSize size = m_widget->size().expandedTo(QSize(1, 1));
    if (!m_backing || m_backing->size() != size) m_backing = std::make_unique<QImage>(size, QImage::Format_ARGB32);
    m_backing->fill(Qt::transparent);
    m_painting = true;
    try {
        win::SendMessage(m_handle, win::WM_NCPAINT, 1, 0);
    } catch (...) {
        m_painting = false;
        throw;
    }
    m_painting = false;
    QPainter painter(m_widget);
    painter.drawImage(0, 0, *m_backing);
}

void TWinControl::WMEraseBkgnd(TMessage& message) {
    if (!CustomPainted()) {
        DefaultHandler(message);
        return;
    }
    if (!(m_controlStyle & csOpaque) && m_backing) {
        TCanvas canvas;
        TRect client = ClientRect();
        canvas.Attach(m_backing.get(), ClientOrigin(), QRegion(m_inset.left(), m_inset.top(), client.Width(), client.Height()));
        canvas.Brush()->SetColor(Color());
        canvas.FillRect(client);
    }
    message.Result = 1;
}

void TWinControl::WMPaint(TMessage& message) {
    if (!CustomPainted() || !m_backing) {
        DefaultHandler(message);
        return;
    }
    TCanvas canvas;
    TRect client = ClientRect();
    QRegion area(m_inset.left(), m_inset.top(), client.Width(), client.Height());
    canvas.Attach(m_backing.get(), ClientOrigin(), area);
    canvas.Font()->Assign(Font());
    canvas.Brush()->SetColor(Color());
    PaintWindow(&canvas);
    PaintControls(area);
}

void TWinControl::PaintWindow(TCanvas*) {}

void TWinControl::PaintControls(const QRegion& area, TControl* first) {
    auto it = m_controls.begin();
    if (first) it = std::find(m_controls.begin(), m_controls.end(), first);
    for (; it != m_controls.end(); ++it) {
        auto* graphic = dynamic_cast<TGraphicControl*>(*it);
        if (!graphic || !graphic->Visible()) continue;
        TPoint origin = graphic->ClientOrigin();
        QRegion clip = area.intersected(QRect(origin.X, origin.Y, graphic->Width(), graphic->Height()));
        if (clip.isEmpty()) continue;
        if (!graphic->m_canvas) graphic->m_canvas = std::make_unique<TControlCanvas>(graphic);
        TControlCanvas* canvas = graphic->m_canvas.get();
        canvas->Attach(m_backing.get(), origin, clip);
        canvas->Font()->Assign(graphic->Font());
        canvas->Brush()->SetColor(graphic->Color());
        graphic->m_controlState |= csCustomPaint;
        try {
            graphic->Perform(win::WM_PAINT);
        } catch (...) {
            graphic->m_controlState &= ~csCustomPaint;
            canvas->Attach(nullptr);
            throw;
        }
        graphic->m_controlState &= ~csCustomPaint;
        canvas->Attach(nullptr);
    }
}

void TWinControl::WMSetFocus(TMessage& message) {
    if (TCustomForm* form = ParentForm()) form->SetFocusedControl(this);
    DefaultHandler(message);
}

void TWinControl::WMKillFocus(TMessage& message) {
    DefaultHandler(message);
}

void TWinControl::WMKey(TMessage& message) {
    switch (message.Msg) {
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN: {
        win::WORD key = static_cast<win::WORD>(message.WParam);
        if (DoKeyDown(key, KeyboardStateToShiftState())) {
            message.Result = 1;
            return;
        }
        // Tab, Enter and Escape are the dialog's keys unless the control wants them.
        if (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE) {
            if (!Perform(CM_WANTSPECIALKEY, key) && ParentForm() &&
                ParentForm()->Perform(CM_DIALOGKEY, key, 0)) {
                message.Result = 1;
                return;
            }
        }
        break;
    }
    case win::WM_KEYUP:
    case win::WM_SYSKEYUP: {
        win::WORD key = static_cast<win::WORD>(message.WParam);
        KeyUp(key, KeyboardStateToShiftState());
        if (key == 0) {
            message.Result = 1;
            return;
        }
        break;
    }
    case win::WM_SYSCHAR:
        if (ParentForm() && ParentForm()->Perform(CM_DIALOGCHAR, message.WParam, 0)) {
            message.Result = 1;
            return;
        }
        break;
    case win::WM_CHAR: {
        char key = static_cast<char>(message.WParam);
        if (DoKeyPress(key)) {
            message.Result = 1;
            return;
        }
        message.WParam = static_cast<unsigned char>(key);
        break;
    }
    default: break;
    }
    DefaultHandler(message);
}

bool TWinControl::DoKeyDown(win::WORD& key, TShiftState shift) {
    TCustomForm* form = ParentForm();
    if (form && form != this && form->KeyPreview()) {
        form->KeyDown(key, shift);
        if (key == 0) return true;
    }
    KeyDown(key, shift);
    return key == 0;
}

bool TWinControl::DoKeyPress(char& key) {
    TCustomForm* form = ParentForm();
    if (form && form != this && form->KeyPreview()) {
        form->KeyPress(key);
        if (key == 0) return true;
    }
    KeyPress(key);
    return key == 0;
}

void TWinControl::KeyDown(win::WORD& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(win::WORD& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::CMEnter(TMessage& message) {
    DoEnter();
    DefaultHandler(message);
}

void TWinControl::CMExit(TMessage& message) {
    DoExit();
    DefaultHandler(message);
}

void TWinControl::CMDialogKey(TMessage& message) {
    Broadcast(message);
    if (!message.Result) DefaultHandler(message);
}

void TWinControl::CMDialogChar(TMessage& message) {
    Broadcast(message);
    if (!message.Result) DefaultHandler(message);
}

TControl* FindDragTarget(const TPoint& screenPos, bool allowDisabled) {
    QWidget* widget = QApplication::widgetAt(QPoint(screenPos.X, screenPos.Y));
    // The widget there may be a part of a wrapped Qt widget: its control owns an outer one.
    for (; widget; widget = widget->parentWidget())
        for (auto& [handle, control] : LiveControls())
            if (control->Widget() == widget) {
                TControl* child = control->ControlAtPos(control->ScreenToClient(screenPos), allowDisabled);
                return child ? child : control;
            }
    return nullptr;
}

TWinControl* FindControl(win::HWND handle) {
    auto& live = LiveControls();
    auto it = live.find(handle);
    return it == live.end() ? nullptr : it->second;
}
