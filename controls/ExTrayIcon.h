// TExTrayIcon: puts one icon with a tip into the notification area (the desktop's system
// tray, ui/NotifyIcon.h), turns the user's clicks on it into mouse events and a popup
// menu, and can animate it by cycling through Icons.
//
// Threads: the animation's worker (TTimerThread) only times the frames: it posts a step
// message to the icon's hidden window, and the step itself (frame, image, tray call) runs
// on the GUI thread like everything else here. Switching animation off, or freeing the
// component, stops and joins the worker first; a step message still queued then finds
// animation off and does nothing.
//
// When the desktop has no tray, showing fails and Shown() stays false: nothing may then
// hide the program's only window in the hope that the icon brings it back.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "controls/IconList.h"
#include "ui/Controls.h"
#include "ui/NotifyIcon.h"

class TPopupMenu;

// The callback message that carries the tray's mouse messages to the hidden window.
constexpr win::UINT CM_TRAYICON = 0xB040;

// Posts the animation step message to a window every interval milliseconds while it
// runs; made suspended or running, resumed, suspended and stopped from the GUI thread.
class TTimerThread {
public:
    TTimerThread(win::HWND Window, win::UINT StepMessage, unsigned Interval, bool Suspended);
    // Stops the thread and waits for it.
    ~TTimerThread();
    void Resume();
    void Suspend();
    // Taken at the next wait.
    void SetInterval(unsigned Interval);
    bool Suspended();

private:
    void Execute();

    const win::HWND m_window;
    const win::UINT m_stepMessage;
    std::mutex m_mutex;  // guards the three fields below
    std::condition_variable m_wake;
    unsigned m_interval;
    bool m_suspended;
    bool m_terminated = false;
    std::thread m_thread;
};

class TExTrayIcon : public TComponent {
public:
    explicit TExTrayIcon(TComponent* Owner);
    ~TExTrayIcon() override;

    bool Active() const { return m_active; }
    void SetActive(bool Value);
    const std::string& Hint() const { return m_hint; }
    void SetHint(const std::string& Value);
    TIcon* Icon() const { return m_icon.get(); }
    void SetIcon(const TIcon* Value) { m_icon->Assign(Value); }
    TIconList* Icons() const { return m_icons.get(); }
    void SetIcons(const TIconList* Value) { m_icons->Assign(Value); }
    bool Animated() const { return m_animated; }
    void SetAnimated(bool Value);
    // Milliseconds between frames, a 16-bit value as stored forms hold it.
    win::WORD Interval() const { return m_interval; }
    void SetInterval(win::WORD Value);
    TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    bool ShowDesign() const { return m_showDesign; }
    // Acts only while designing; at run time the write is ignored.
    void SetShowDesign(bool Value);

    // Whether the icon is in the notification area now (the tray took it).
    bool Shown() const { return m_added; }
    // The image shown: the current frame while animated, else Icon; may be nullptr.
    TIcon* CurrentImage() const;
    int FrameIndex() const { return m_frameIndex; }
    // The hidden window that receives the tray's messages.
    win::HWND Handle() const { return m_window; }

    TMouseEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

    // The message that the worker posts for each frame.
    static constexpr win::UINT kStepMessage = win::WM_USER + 1;

protected:
    virtual void Click(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void UpdateNotifyData();
    void Loaded() override;
    void Notification(TComponent* Component, TOperation Operation) override;

private:
    static win::LRESULT TrayWndProc(win::HWND Window, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam);
    void HandleTrayMessage(win::UINT Mouse);
    void ShowIcon();
    void HideIcon();
    void IconChanged();
    void Animate();
    // Shows PopupMenu at the cursor for a right click; false when there is none to show.
    bool ShowPopupMenu();

    bool m_active = true;
    std::string m_hint;
    std::unique_ptr<TIcon> m_icon;
    std::unique_ptr<TIconList> m_icons;
    bool m_animated = false;
    win::WORD m_interval = 150;
    TPopupMenu* m_popupMenu = nullptr;
    bool m_showDesign = false;

    win::HWND m_window = 0;
    win::NOTIFYICONDATA m_data;
    bool m_added = false;
    bool m_leftClicked = false;
    bool m_rightClicked = false;
    int m_frameIndex = -1;
    std::unique_ptr<TTimerThread> m_worker;
    bool m_destroying = false;
};

void RegisterExTrayIconClasses();
