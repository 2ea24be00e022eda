// Window hooks: any number of components watch, and may intercept, the messages of one
// windowed control without the control knowing. A TExWindowHook names a control and
// offers BeforeMessage and AfterMessage; all hooks of one control share a TControlHook,
// which replaces the window procedure of the control's window once and calls them, the
// one attached last first. The global hook list owns the control hooks and a hidden
// window through which a recreated window is hooked again and an emptied control hook
// is freed, both once the message being handled has returned.
//
// Everything runs on the GUI thread. A window hook belongs to its owner; the hook list
// lives from its first use to the end of the program.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ui/Controls.h"

using THookMessageEvent = std::function<void(TObject* Sender, TMessage& Msg, bool& Handled)>;

// Private messages of the hook list's window; lParam is the control hook.
constexpr UINT CM_REHOOK = 0xB03E;
constexpr UINT CM_FREEHOOK = 0xB03F;

class TControlHook;

class TExWindowHook : public TComponent {
public:
    explicit TExWindowHook(TComponent* Owner);
    ~TExWindowHook() override;

    bool Active() const { return m_active; }
    void SetActive(bool Value);
    // The control hooked, or named while the hook is not active.
    TWinControl* WinControl() const;
    void SetWinControl(TWinControl* Value);
    // Stored forms: true when the hook watches the form that owns it.
    bool IsForm() const;
    void SetIsForm(bool Value);

    THookMessageEvent BeforeMessage;
    THookMessageEvent AfterMessage;

protected:
    void Notification(TComponent* Component, TOperation Operation) override;
    virtual void DoBeforeMessage(TMessage& Msg, bool& Handled);
    virtual void DoAfterMessage(TMessage& Msg, bool& Handled);

private:
    friend class TControlHook;
    bool m_active = true;
    TWinControl* m_control = nullptr;
    TControlHook* m_controlHook = nullptr;
};

// The shared part of the hooks of one control: the control's former window procedure
// and the hooks attached, in attachment order (not owned). Owned by the hook list.
class TControlHook {
public:
    TControlHook();
    ~TControlHook();
    TControlHook(const TControlHook&) = delete;
    TControlHook& operator=(const TControlHook&) = delete;

    TWinControl* Control() const { return m_control; }
    void SetControl(TWinControl* Value);
    void AddWindowHook(TExWindowHook* Hook);
    void RemoveWindowHook(TExWindowHook* Hook);
    int HookCount() const { return static_cast<int>(m_hooks.size()); }
    // Puts the shared window procedure in front of the control's window (making the
    // window when it has none); Unsubclass puts the former one back when it is still ours.
    void Subclass();
    void Unsubclass();
    bool Subclassed() const { return m_formerProc != nullptr; }

private:
    friend class THookList;
    class TControlWatch;
    enum class TStage { Before, After };
    static win::LRESULT SharedWndProc(win::HWND Window, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam);
    void HookWndProc(win::HWND Window, TMessage& Msg);
    void NotifyHooks(TStage Stage, TMessage& Msg, bool& Handled);
    bool IsAttached(const TExWindowHook* Hook) const;
    // The control went away: forget it without touching its window.
    void ControlFreed();

    TWinControl* m_control = nullptr;
    std::vector<TExWindowHook*> m_hooks;
    win::WNDPROC m_formerProc = nullptr;
    bool m_destroying = false;
    std::unique_ptr<TControlWatch> m_watch;
};

// The control hooks (owned) and the hidden window of the deferred work.
class THookList {
public:
    THookList();
    ~THookList();
    THookList(const THookList&) = delete;
    THookList& operator=(const THookList&) = delete;

    // The control hook of Control, or nullptr (for nullptr too).
    TControlHook* FindHook(const TWinControl* Control) const;
    // FindHook, else a new control hook for Control.
    TControlHook* GetHook(TWinControl* Control);
    int Count() const { return static_cast<int>(m_hooks.size()); }
    win::HWND Handle() const { return m_window; }

private:
    friend class TControlHook;
    static win::LRESULT ListWndProc(win::HWND Window, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam);
    void Remove(TControlHook* Hook);
    bool Contains(const TControlHook* Hook) const;

    std::vector<TControlHook*> m_hooks;
    win::HWND m_window = 0;
};

// The program's hook list, made on first use.
THookList& HookList();

void RegisterExHookClasses();
