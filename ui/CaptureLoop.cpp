/*
 * Runs a modal loop with the mouse captured to a control. A scoped filter, placed ahead of the
 * application's OnMessage handler, takes every keyboard and mouse-button message and hands it to a
 * callback. The loop itself pulls other messages from the queue and dispatches them, and lets the
 * toolkit serve its own events while the queue is empty. The filter passes what it does not take
 * to the handler it replaced, and puts that handler back when the scope ends.
 */
#include "ui/CaptureLoop.h"

TMessageFilterScope::TMessageFilterScope(TFilter filter) : m_previous(Application->OnMessage) {
    TMessageEvent previous = m_previous;
    // The lambda keeps its own copy of the previous handler. A message the filter takes stops
    // here, and the previous handler never sees it.
    Application->OnMessage = [filter = std::move(filter), previous](win::MSG& msg, bool& handled) {
        if (filter(msg)) {
            handled = true;
            return;
        }
        if (previous) previous(msg, handled);
    };
}

TMessageFilterScope::~TMessageFilterScope() {
    Application->OnMessage = m_previous;
}

namespace {

// Keyboard input, and mouse moves and buttons (not the wheel).
bool IsInputMessage(win::UINT msg) {
    return (msg >= win::WM_KEYFIRST && msg <= win::WM_KEYLAST) ||
           (msg >= win::WM_MOUSEMOVE && msg <= win::WM_MBUTTONDBLCLK);
}

}  // namespace

void RunCaptureLoop(TControl* control, const std::function<bool(const win::MSG& msg)>& onInput) {
    bool ended = false;
    TMessageFilterScope filter([&](win::MSG& msg) {
        // Once onInput has returned false, input falls through to the previous handler again. A
        // message that arrives before the loop notices the end is then not swallowed.
        if (ended || !IsInputMessage(msg.message)) return false;
        if (!onInput(msg)) ended = true;
        return true;
    });
    struct Release {
        TControl* control;
        ~Release() {
            if (control->MouseCapture()) control->SetMouseCapture(false);
        }
    } release{control};
    control->SetMouseCapture(true);
    while (!ended && control->MouseCapture() && !Application->Terminated()) {
        win::MSG msg;
        if (!win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
            Application->HandleMessage();  // the toolkit's events; waits for the next one
            continue;
        }
        if (msg.message == win::WM_QUIT) {
            // Posted again so the outer loop also sees the quit request.
            win::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (Application->FilterMessage(msg)) continue;
        try {
            win::DispatchMessage(&msg);
        } catch (...) {
            Application->HandleException(control);
        }
    }
}
