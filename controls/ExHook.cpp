/*
 * Keeps one TControlHook per hooked control in a lazily made global hook list. An active
 * TExWindowHook attaches to its control's control hook, which puts SharedWndProc in place of the
 * window's procedure. SharedWndProc finds the control hook from the window's control and runs the
 * Before handlers, newest first. It then calls the former or class procedure, unless a handler set
 * Handled and the message is not WM_DESTROY, and follows that with the After handlers. WM_DESTROY
 * restores the procedure and posts CM_REHOOK, and an emptied control hook is freed through a
 * posted CM_FREEHOOK; ListWndProc checks both against the list first.
 */
#include "controls/ExHook.h"

#include <algorithm>

#include "platform/Messages.h"
#include "ui/Forms.h"
#include "ui/TypInfo.h"

namespace {

// The one hook list; null before its first use and after the end of the program.
std::unique_ptr<THookList> g_hookList;

// The procedure a window of the control's class starts with: what a window without a
// remembered former procedure falls back on.
win::WNDPROC ClassProcedure(win::HWND Window) {
    win::WNDCLASS windowClass;
    // The class is looked up under this module's instance; if it is not found there, the result is
    // nullptr.
    if (!win::GetClassInfo(win::GetModuleInstance(), win::GetClassName(Window), &windowClass)) return nullptr;
    return windowClass.lpfnWndProc;
}

}  // namespace

// Tells the control hook when its control is freed: the control hook is no component,
// and the hooks that named the control may hear of it later than the window does.
class TControlHook::TControlWatch : public TComponent {
public:
    // It has no owner; the control hook's unique_ptr frees it.
    explicit TControlWatch(TControlHook* Owner) : TComponent(nullptr), m_hook(Owner) {}

protected:
    void Notification(TComponent* Component, TOperation Operation) override {
        TComponent::Notification(Component, Operation);
        // Only the watched control's removal counts; ControlFreed forgets it without restoring the
        // window procedure.
        if (Operation == TOperation::opRemove && Component == m_hook->m_control) m_hook->ControlFreed();
    }

private:
    TControlHook* m_hook;
};

// --- TExWindowHook ----------------------------------------------------------------

TExWindowHook::TExWindowHook(TComponent* Owner) : TComponent(Owner) {}

TExWindowHook::~TExWindowHook() {
    // Marked as destroying first, so SetActive cannot attach it again. SetWinControl(nullptr) then
    // drops the free notification and posts the freeing of an emptied control hook.
    Destroying();
    SetActive(false);
    SetWinControl(nullptr);
}

// The flag is stored even when nothing can attach, so a later SetWinControl attaches the hook if
// it is still marked active.
void TExWindowHook::SetActive(bool Value) {
    if (Value) {
        // GetHook makes the control's control hook when there is none yet.
        if (m_control && !IsDestroying()) HookList().GetHook(m_control)->AddWindowHook(this);
    } else if (m_controlHook) {
        m_controlHook->RemoveWindowHook(this);
    }
    m_active = Value;
}

TWinControl* TExWindowHook::WinControl() const {
    // ControlFreed clears the control hook's control, so a freed control falls back to the named
    // one.
    if (m_controlHook && m_controlHook->Control()) return m_controlHook->Control();
    return m_control;
}

void TExWindowHook::SetWinControl(TWinControl* Value) {
    if (Value == m_control) return;
    const bool wasActive = m_active;
    // Detached already (inactive), the hook still leaves its control's hook behind.
    TControlHook* former = m_controlHook ? m_controlHook : (g_hookList ? g_hookList->FindHook(m_control) : nullptr);
    // Detaching before the control changes keeps the former control hook from holding this hook
    // under the new control.
    SetActive(false);
    if (m_control && m_control != Owner()) RemoveFreeNotification(m_control);
    m_control = Value;
    // Lets Notification clear m_control when that control is freed.
    if (Value) FreeNotification(Value);
    // The former control hook may be running this very call inside its window procedure:
    // it is freed once that message has returned.
    if (former && former->HookCount() == 0 && g_hookList)
        win::PostMessage(g_hookList->Handle(), CM_FREEHOOK, 0, reinterpret_cast<LPARAM>(former));
    // With Value nullptr, this only sets the flag back.
    if (wasActive) SetActive(true);
}

bool TExWindowHook::IsForm() const {
    // True only when the hook names its own owner and that owner is a form.
    return m_control && m_control == Owner() && dynamic_cast<const TCustomForm*>(Owner()) != nullptr;
}

void TExWindowHook::SetIsForm(bool Value) {
    // False changes nothing; true names the owner, but only when the owner is a form.
    if (!Value) return;
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) SetWinControl(form);
}

void TExWindowHook::Notification(TComponent* Component, TOperation Operation) {
    TComponent::Notification(Component, Operation);
    // The Active flag survives, so naming another control later reattaches the hook.
    if (Operation == TOperation::opRemove && Component == m_control) SetWinControl(nullptr);
}

void TExWindowHook::DoBeforeMessage(TMessage& Msg, bool& Handled) {
    // Runs the event only when one is assigned; descendants may override this instead.
    if (BeforeMessage) BeforeMessage(this, Msg, Handled);
}

void TExWindowHook::DoAfterMessage(TMessage& Msg, bool& Handled) {
    if (AfterMessage) AfterMessage(this, Msg, Handled);
}

// --- TControlHook -----------------------------------------------------------------

TControlHook::TControlHook() : m_watch(std::make_unique<TControlWatch>(this)) {}

TControlHook::~TControlHook() {
    // With the flag set, Subclass and NotifyHooks do nothing while the hooks are detached. Leaving
    // the list first makes ListWndProc ignore messages that were already posted for this object.
    m_destroying = true;
    if (g_hookList) g_hookList->Remove(this);
    while (!m_hooks.empty()) RemoveWindowHook(m_hooks.back());
    // Restores the window procedure and drops the watch's notification; no subclassing follows,
    // since m_hooks is empty by now.
    SetControl(nullptr);
}

void TControlHook::SetControl(TWinControl* Value) {
    if (Value == m_control) return;
    // The old window gets its former procedure back before the control changes; the new one is
    // subclassed only while hooks are attached.
    Unsubclass();
    if (m_control) m_watch->RemoveFreeNotification(m_control);
    m_control = Value;
    if (Value) m_watch->FreeNotification(Value);
    if (!m_hooks.empty()) Subclass();
}

void TControlHook::ControlFreed() {
    m_control = nullptr;
    m_formerProc = nullptr;
}

void TControlHook::AddWindowHook(TExWindowHook* Hook) {
    // A hook is listed once, and it names the control for the whole control hook.
    if (!IsAttached(Hook)) {
        m_hooks.push_back(Hook);
        Hook->m_controlHook = this;
        SetControl(Hook->m_control);
    }
    // Runs for an already attached hook too, so reactivating it hooks a window whose procedure was
    // restored.
    Subclass();
}

void TControlHook::RemoveWindowHook(TExWindowHook* Hook) {
    Hook->m_controlHook = nullptr;
    m_hooks.erase(std::remove(m_hooks.begin(), m_hooks.end(), Hook), m_hooks.end());
    // The emptied control hook stays in the list; this call never frees it.
    if (m_hooks.empty()) Unsubclass();
}

bool TControlHook::IsAttached(const TExWindowHook* Hook) const {
    return std::find(m_hooks.begin(), m_hooks.end(), Hook) != m_hooks.end();
}

void TControlHook::Subclass() {
    // Nothing is subclassed at design time, while destroying, or without a control.
    if (!m_control || m_destroying || m_control->IsDestroying() || m_control->IsDesigning()) return;
    const win::HWND window = m_control->Handle();
    auto current = reinterpret_cast<win::WNDPROC>(win::GetWindowLongPtr(window, win::GWLP_WNDPROC));
    // Keeps m_formerProc from ever recording SharedWndProc, which would make it call itself.
    if (current == &SharedWndProc) return;
    m_formerProc = current;
    win::SetWindowLongPtr(window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&SharedWndProc));
}

void TControlHook::Unsubclass() {
    // HandleAllocated keeps the restore from asking for a window that does not exist.
    if (m_control && m_formerProc && !m_control->IsDestroying() && m_control->HandleAllocated()) {
        const win::HWND window = m_control->Handle();
        // A procedure installed after ours chains to ours: it stays, and ours passes on.
        if (win::GetWindowLongPtr(window, win::GWLP_WNDPROC) == reinterpret_cast<win::LONG_PTR>(&SharedWndProc))
            win::SetWindowLongPtr(window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(m_formerProc));
    }
    // Cleared in every case, so Subclassed turns false and HookWndProc falls back to the class
    // procedure.
    m_formerProc = nullptr;
}

win::LRESULT TControlHook::SharedWndProc(win::HWND Window, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam) {
    // One static procedure serves every hooked window. Without a list or a control hook, the class
    // procedure handles the message alone.
    TControlHook* hook = g_hookList ? g_hookList->FindHook(FindControl(Window)) : nullptr;
    if (!hook) return win::CallWindowProc(ClassProcedure(Window), Window, Msg, WParam, LParam);
    TMessage message{Msg, WParam, LParam, 0};
    try {
        hook->HookWndProc(Window, message);
    } catch (...) {
        // Exceptions stop here and go to the application. Result keeps whatever was set before the
        // throw, starting from 0.
        Application->HandleException(hook->m_control);
    }
    return message.Result;
}

void TControlHook::HookWndProc(win::HWND Window, TMessage& Msg) {
    if (!m_control) return;
    bool handled = false;
    // WM_QUIT skips the Before handlers.
    if (Msg.Msg != win::WM_QUIT) NotifyHooks(TStage::Before, Msg, handled);
    // A hook may have freed the control: its window is gone with it.
    if (!m_control) return;
    // WM_DESTROY reaches the former procedure even when a handler set Handled.
    if (!handled || Msg.Msg == win::WM_DESTROY) {
        win::WNDPROC previous = m_formerProc ? m_formerProc : ClassProcedure(Window);
        try {
            Msg.Result = win::CallWindowProc(previous, Window, Msg.Msg, Msg.WParam, Msg.LParam);
        } catch (...) {
            // The After handlers still run when the former procedure throws; the exception then
            // goes on to SharedWndProc.
            NotifyHooks(TStage::After, Msg, handled);
            throw;
        }
        NotifyHooks(TStage::After, Msg, handled);
    }
    if (Msg.Msg == win::WM_DESTROY) {
        // The dying window loses SharedWndProc; a recreated window is hooked again once CM_REHOOK
        // arrives.
        Unsubclass();
        // The control is getting a new window: it is hooked again once that exists.
        if (g_hookList && !m_destroying && m_control && !m_control->IsDestroying())
            win::PostMessage(g_hookList->Handle(), CM_REHOOK, 0, reinterpret_cast<LPARAM>(this));
    }
}

void TControlHook::NotifyHooks(TStage Stage, TMessage& Msg, bool& Handled) {
    // Handlers are called on a copy, from the last attached to the first. Example: with A, B and C
    // attached in that order, C runs first, and if it sets Handled, B and A are skipped.
    if (m_hooks.empty() || !m_control || m_destroying || m_control->IsDestroying()) return;
    // A hook may detach or free itself or another one while it runs: each is called
    // only while it is still attached.
    const std::vector<TExWindowHook*> hooks = m_hooks;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        if (!IsAttached(*it) || !m_control) continue;
        try {
            if (Stage == TStage::Before) (*it)->DoBeforeMessage(Msg, Handled);
            else (*it)->DoAfterMessage(Msg, Handled);
        } catch (...) {
            // A failing handler is reported, and the rest still run.
            Application->HandleException(*it);
        }
        if (Handled) break;
    }
}

// --- THookList --------------------------------------------------------------------

THookList::THookList() {
    // The window carries this list so that ListWndProc can find it.
    m_window = win::CreateObjectWindow("THookListWindow", &THookList::ListWndProc, this);
}

THookList::~THookList() {
    while (!m_hooks.empty()) delete m_hooks.back();
    win::DestroyWindow(m_window);
}

TControlHook* THookList::FindHook(const TWinControl* Control) const {
    if (!Control) return nullptr;
    // Linear search by control.
    for (TControlHook* hook : m_hooks)
        if (hook->Control() == Control) return hook;
    return nullptr;
}

TControlHook* THookList::GetHook(TWinControl* Control) {
    if (TControlHook* found = FindHook(Control)) return found;
    auto hook = std::make_unique<TControlHook>();
    // Listed before SetControl, so a throw can be undone by Remove while the unique_ptr frees the
    // object; otherwise release hands it to the list.
    m_hooks.push_back(hook.get());
    try {
        hook->SetControl(Control);
    } catch (...) {
        Remove(hook.get());
        throw;
    }
    return hook.release();
}

void THookList::Remove(TControlHook* Hook) {
    m_hooks.erase(std::remove(m_hooks.begin(), m_hooks.end(), Hook), m_hooks.end());
}

bool THookList::Contains(const TControlHook* Hook) const {
    return std::find(m_hooks.begin(), m_hooks.end(), Hook) != m_hooks.end();
}

win::LRESULT THookList::ListWndProc(win::HWND Window, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam) {
    auto* list = static_cast<THookList*>(win::WindowObject(Window));
    // Other messages, or a window without a list, go to the default procedure.
    if (!list || (Msg != CM_REHOOK && Msg != CM_FREEHOOK)) return win::DefWindowProc(Window, Msg, WParam, LParam);
    auto* hook = reinterpret_cast<TControlHook*>(LParam);
    // A control hook freed since the message was posted is no longer in the list.
    if (!list->Contains(hook)) return 0;
    try {
        // CM_FREEHOOK deletes only when no hook has attached since the post.
        if (Msg == CM_REHOOK) hook->Subclass();
        else if (hook->HookCount() == 0) delete hook;
    } catch (...) {
        Application->HandleException(nullptr);
    }
    return 0;
}

THookList& HookList() {
    // Made on first use; later calls return the same list.
    if (!g_hookList) g_hookList = std::make_unique<THookList>();
    return *g_hookList;
}

void RegisterExHookClasses() {
    // The static flag makes the registration happen once per program.
    static bool registered = false;
    if (registered) return;
    registered = true;
    // Each property goes through its accessors, so a stored IsForm of true names the owning form
    // on loading.
    TClassRegistrar<TExWindowHook>("TExWindowHook", "TComponent")
        .Creatable()
        .Bool("Active", &TExWindowHook::Active, &TExWindowHook::SetActive)
        .Component<TWinControl>("WinControl", "TWinControl", &TExWindowHook::WinControl, &TExWindowHook::SetWinControl)
        .Bool("IsForm", &TExWindowHook::IsForm, &TExWindowHook::SetIsForm)
        .Event("BeforeMessage", &TExWindowHook::BeforeMessage)
        .Event("AfterMessage", &TExWindowHook::AfterMessage);
}
