/*
 * Puts an icon in the shell's notification area and turns its callback messages into mouse, click
 * and double-click events on the component. A hidden window receives both the shell's CM_TRAYICON
 * callbacks and the kStepMessage posts of an optional TTimerThread. The thread only posts, so each
 * frame advance and shell update runs on the window's thread. Every add, modify or delete rebuilds
 * m_data from the current image and hint. m_added records whether the shell accepted the icon, and
 * the worker is suspended while the icon is hidden and resumed when it is shown.
 */
#include "controls/ExTrayIcon.h"

#include <chrono>
#include <cstring>

#include "controls/ExUtils.h"
#include "controls/MaxMin.h"
#include "platform/Messages.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/TypInfo.h"

namespace {

// The part of a hint before its "|" (the rest is the long form for a status bar).
std::string ShortHint(const std::string& hint) {
    // With no "|", find returns npos and the whole hint is kept; "Ready|Waiting for jobs" gives
    // "Ready".
    return hint.substr(0, hint.find('|'));
}

}  // namespace

// --- TTimerThread ------------------------------------------------------------------

TTimerThread::TTimerThread(win::HWND Window, win::UINT StepMessage, unsigned Interval, bool Suspended)
    : m_window(Window), m_stepMessage(StepMessage), m_interval(Interval), m_suspended(Suspended) {
    // The fields are initialised before the body runs, so the thread starts with the window,
    // message, interval and suspension state already set.
    m_thread = std::thread([this] { Execute(); });
}

TTimerThread::~TTimerThread() {
    {
        // The flag is set under the lock so that Execute cannot miss the notify between its check
        // and its wait. join then blocks until Execute returns.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_terminated = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TTimerThread::Resume() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_suspended = false;
    }
    m_wake.notify_all();
}

void TTimerThread::Suspend() {
    // No notify is needed here. The running wait checks its predicate when the interval ends, sees
    // the suspension and posts nothing.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_suspended = true;
}

bool TTimerThread::Suspended() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_suspended;
}

void TTimerThread::SetInterval(unsigned Interval) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new interval takes effect from the next wait; the current one runs out as it began.
    m_interval = Interval;
}

void TTimerThread::Execute() {
    // The lock is held except while waiting, so the flags and the interval are read consistently.
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_terminated) {
        if (m_suspended) {
            // Suspended it waits without spinning until resumed or stopped.
            m_wake.wait(lock, [this] { return m_terminated || !m_suspended; });
            continue;
        }
        // A stop or a suspension ends the wait at once; only a full interval posts.
        if (m_wake.wait_for(lock, std::chrono::milliseconds(m_interval),
                            [this] { return m_terminated || m_suspended; }))
            continue;
        // The message is posted rather than sent, so the worker never waits on the UI thread and
        // the frame advances in TrayWndProc.
        win::PostMessage(m_window, m_stepMessage, 0, 0);
    }
}

// --- TExTrayIcon -------------------------------------------------------------------

TExTrayIcon::TExTrayIcon(TComponent* Owner)
    : TComponent(Owner), m_icon(std::make_unique<TIcon>()), m_icons(std::make_unique<TIconList>()) {
    EnsureApplication();
    // The window carries this pointer, which TrayWndProc reads back to route messages.
    m_window = win::CreateObjectWindow("TExTrayIconWindow", &TExTrayIcon::TrayWndProc, this);
    // Both a new static icon and a change to the frame list refresh the tray entry through
    // IconChanged.
    m_icon->OnChange = [this](TObject*) { IconChanged(); };
    m_icons->OnChange = [this](TObject*) { IconChanged(); };
}

TExTrayIcon::~TExTrayIcon() {
    // m_destroying stops any step message still queued from advancing a frame.
    m_destroying = true;
    m_icons->OnChange = nullptr;
    m_icon->OnChange = nullptr;
    // The worker is joined before the window it posts to is destroyed.
    SetAnimated(false);  // the worker is stopped and joined here
    HideIcon();
    win::DestroyWindow(m_window);
}

win::LRESULT TExTrayIcon::TrayWndProc(win::HWND Window, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam) {
    auto* self = static_cast<TExTrayIcon*>(win::WindowObject(Window));
    // Other messages, or ones arriving before the window has its object, get the default handling.
    if (!self || (Msg != CM_TRAYICON && Msg != kStepMessage)) return win::DefWindowProc(Window, Msg, WParam, LParam);
    try {
        if (Msg == kStepMessage) self->Animate();
        else self->HandleTrayMessage(static_cast<win::UINT>(LParam));
    } catch (...) {
        // Exceptions are passed to the application handler so that none leave the window
        // procedure.
        Application->HandleException(self);
    }
    return 0;
}

// Mouse is the mouse message the shell puts in LParam. The position is the screen cursor, since
// the callback carries no coordinates.
void TExTrayIcon::HandleTrayMessage(win::UINT Mouse) {
    const TPoint p = GetCursorPos();
    const TShiftState shift = KeyboardStateToShiftState();
    switch (Mouse) {
    case win::WM_MOUSEMOVE: MouseMove(shift, p.X, p.Y); break;
    case win::WM_LBUTTONDOWN:
        MouseDown(mbLeft, shift | ssLeft, p.X, p.Y);
        m_leftClicked = true;
        break;
    case win::WM_LBUTTONUP:
        // A click needs a press seen since the last reset. After a double-click, the first release
        // has already cleared the flag, so the following up gives MouseUp but no second Click.
        if (m_leftClicked) {
            m_leftClicked = false;
            Click(mbLeft, shift | ssLeft, p.X, p.Y);
        }
        MouseUp(mbLeft, shift | ssLeft, p.X, p.Y);
        break;
    case win::WM_LBUTTONDBLCLK:
        DblClick();
        MouseDown(mbLeft, shift | ssDouble, p.X, p.Y);
        break;
    case win::WM_RBUTTONDOWN:
        MouseDown(mbRight, shift | ssRight, p.X, p.Y);
        m_rightClicked = true;
        break;
    case win::WM_RBUTTONUP:
        if (m_rightClicked) {
            m_rightClicked = false;
            Click(mbRight, shift | ssRight, p.X, p.Y);
        }
        MouseUp(mbRight, shift | ssRight, p.X, p.Y);
        break;
    case win::WM_RBUTTONDBLCLK: MouseDown(mbRight, shift | ssDouble, p.X, p.Y); break;
    case win::WM_MBUTTONDOWN: MouseDown(mbMiddle, shift | ssMiddle, p.X, p.Y); break;
    case win::WM_MBUTTONUP: MouseUp(mbMiddle, shift | ssMiddle, p.X, p.Y); break;
    case win::WM_MBUTTONDBLCLK: MouseDown(mbMiddle, shift | ssDouble, p.X, p.Y); break;
    default: break;
    }
}

void TExTrayIcon::Click(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A right click that shows the popup menu does not also fire OnClick.
    if (Button == mbRight && ShowPopupMenu()) return;
    if (OnClick) OnClick(this, Button, Shift, X, Y);
}

bool TExTrayIcon::ShowPopupMenu() {
    // Returns false, so the click goes on to OnClick, at design time, when inactive, or without an
    // AutoPopup menu.
    if (IsDesigning() || !m_active || !m_popupMenu || !m_popupMenu->AutoPopup()) return false;
    m_popupMenu->SetPopupComponent(this);
    if (!m_destroying) {
        // A control of the program that holds the mouse lets go: the menu takes it now.
        TCustomForm* form = Screen->ActiveForm() ? Screen->ActiveForm() : Application->MainForm();
        if (form && GetCaptureControl() && form->ContainsControl(GetCaptureControl())) SetCaptureControl(nullptr);
    }
    // The menu closes when the user clicks elsewhere only if the program is in front.
    BringWindowForward(m_window, false);
    Application->ProcessMessages();
    const TPoint p = GetCursorPos();
    m_popupMenu->Popup(p.X, p.Y);
    BringWindowForward(m_window, false);
    return true;
}

void TExTrayIcon::DblClick() {
    if (!IsDesigning() && m_active && m_popupMenu) {
        TMenuItem* items = m_popupMenu->Items();
        for (int i = 0; i < items->Count(); ++i) {
            TMenuItem* item = items->Items(i);
            // The first enabled default item of the popup menu takes the double-click in place of
            // OnDblClick.
            if (item->Default() && item->Enabled()) {
                item->Click();
                return;
            }
        }
    }
    if (OnDblClick) OnDblClick(this);
}

void TExTrayIcon::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TExTrayIcon::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TExTrayIcon::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

TIcon* TExTrayIcon::CurrentImage() const {
    if (m_animated && m_icons->Count() > 0)
        return m_icons->Icons(SmallerInt(LargerInt(m_frameIndex, 0), m_icons->Count() - 1));
    return m_icon.get();
}

void TExTrayIcon::UpdateNotifyData() {
    // The whole struct is zeroed each time, so no field from an earlier add or modify carries
    // over.
    m_data = win::NOTIFYICONDATA{};
    m_data.hWnd = m_window;
    m_data.uID = 0;
    m_data.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
    m_data.uCallbackMessage = CM_TRAYICON;
    m_data.hIcon = CurrentImage();
    // The tip is cut to the buffer less one character, and the copy includes the terminator.
    const std::string tip = ShortHint(m_hint).substr(0, sizeof(m_data.szTip) - 1);
    std::memcpy(m_data.szTip, tip.c_str(), tip.size() + 1);
}

void TExTrayIcon::ShowIcon() {
    // Removing first lets a repeated show re-add the icon rather than add it twice.
    HideIcon();
    const TIcon* image = CurrentImage();
    if (image && !image->Empty()) {
        m_leftClicked = m_rightClicked = false;
        UpdateNotifyData();
        // An empty image adds nothing, leaving m_added false.
        m_added = win::Shell_NotifyIcon(win::NIM_ADD, &m_data);
    }
    if (m_animated && m_worker) m_worker->Resume();
}

void TExTrayIcon::HideIcon() {
    // The delete is sent even when nothing was added.
    UpdateNotifyData();
    win::Shell_NotifyIcon(win::NIM_DELETE, &m_data);
    m_added = false;
    m_leftClicked = m_rightClicked = false;
    if (m_animated && m_worker) m_worker->Suspend();
}

void TExTrayIcon::IconChanged() {
    // An empty frame list ends the animation. When m_animated is already false, SetAnimated
    // returns early, so this does not recurse.
    if (m_icons->Count() == 0) SetAnimated(false);
    if (m_added) {
        const TIcon* image = CurrentImage();
        if (!image || image->Empty()) {
            HideIcon();
        } else {
            UpdateNotifyData();
            win::Shell_NotifyIcon(win::NIM_MODIFY, &m_data);
        }
        return;
    }
    // Not in the tray: show it where it belongs (Loaded shows a stored one).
    if (IsLoading()) return;
    // At design time ShowDesign decides, and at run time Active decides.
    if (IsDesigning() ? m_showDesign : m_active) ShowIcon();
}

void TExTrayIcon::Animate() {
    if (m_destroying || !m_animated) return;
    ++m_frameIndex;
    // For example, 3 frames cycle 0, 1, 2, 0.
    if (m_frameIndex >= m_icons->Count()) m_frameIndex = 0;
    IconChanged();
}

void TExTrayIcon::SetActive(bool Value) {
    if (Value == m_active) return;
    m_active = Value;
    // At design time or while loading only the flag changes; Loaded shows a stored active icon.
    if (IsDesigning() || IsLoading()) return;
    if (Value) ShowIcon();
    else HideIcon();
}

void TExTrayIcon::SetHint(const std::string& Value) {
    if (Value == m_hint) return;
    m_hint = Value;
    IconChanged();
}

void TExTrayIcon::SetAnimated(bool Value) {
    // Animation needs at least one frame. The worker starts suspended when the icon is not in the
    // tray, and resetting it stops and joins its thread.
    const bool wanted = Value && m_icons->Count() > 0;
    if (wanted == m_animated) return;
    if (wanted) {
        m_worker = std::make_unique<TTimerThread>(m_window, kStepMessage, m_interval, !m_added);
        m_animated = true;
    } else {
        m_animated = false;
        m_worker.reset();
    }
    m_frameIndex = 0;
    IconChanged();
}

void TExTrayIcon::SetInterval(win::WORD Value) {
    m_interval = Value;
    if (m_worker) m_worker->SetInterval(Value);
}

void TExTrayIcon::SetPopupMenu(TPopupMenu* Value) {
    if (Value == m_popupMenu) return;
    if (m_popupMenu) RemoveFreeNotification(m_popupMenu);
    m_popupMenu = Value;
    if (Value) FreeNotification(Value);
}

void TExTrayIcon::SetShowDesign(bool Value) {
    if (!IsDesigning()) return;
    if (Value) ShowIcon();
    else HideIcon();
    // ShowDesign ends as whatever the shell accepted, so it stays false when there was no image to
    // show.
    m_showDesign = m_added;
}

void TExTrayIcon::Loaded() {
    TComponent::Loaded();
    // Properties are all read now, so a stored active icon is shown with its image and hint.
    if (m_active && !IsDesigning()) ShowIcon();
}

void TExTrayIcon::Notification(TComponent* Component, TOperation Operation) {
    TComponent::Notification(Component, Operation);
    if (Operation == TOperation::opRemove && Component == m_popupMenu) m_popupMenu = nullptr;
}

void RegisterExTrayIconClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // The Icons property is a TIconList, so its class is registered first.
    RegisterIconListClasses();
    TClassRegistrar<TExTrayIcon>("TExTrayIcon", "TComponent")
        .Creatable()
        .Bool("Active", &TExTrayIcon::Active, &TExTrayIcon::SetActive)
        .Default(true)
        .String("Hint", &TExTrayIcon::Hint, &TExTrayIcon::SetHint)
        .Object("Icon", "TIcon", &TExTrayIcon::Icon)
        .Object("Icons", "TIconList", &TExTrayIcon::Icons)
        .Bool("Animated", &TExTrayIcon::Animated, &TExTrayIcon::SetAnimated)
        .Default(false)
        .Integer("Interval", &TExTrayIcon::Interval, &TExTrayIcon::SetInterval, "Word")
        .Default(150)
        .Component<TPopupMenu>("PopupMenu", "TPopupMenu", &TExTrayIcon::PopupMenu, &TExTrayIcon::SetPopupMenu)
        .Bool("ShowDesign", &TExTrayIcon::ShowDesign, &TExTrayIcon::SetShowDesign)
        .Default(false)
        .Event("OnClick", &TExTrayIcon::OnClick)
        .Event("OnDblClick", &TExTrayIcon::OnDblClick)
        .Event("OnMouseDown", &TExTrayIcon::OnMouseDown)
        .Event("OnMouseMove", &TExTrayIcon::OnMouseMove)
        .Event("OnMouseUp", &TExTrayIcon::OnMouseUp);
}
