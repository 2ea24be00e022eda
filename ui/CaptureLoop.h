// Modal loops with the mouse captured, as toolbars run them while the user drags a
// toolbar, sizes it or holds its close box. Such a loop takes every keyboard and mouse
// message of the program for itself, from the toolkit and from the queue alike, while
// everything else (sockets, timers, posted messages, painting) is still served.
#pragma once

#include <functional>

#include "ui/Forms.h"

// Runs a filter in front of the application's message filter (OnMessage) for as long
// as it lives; the filter returns true for a message it has taken.
class TMessageFilterScope {
public:
    using TFilter = std::function<bool(win::MSG& msg)>;
    explicit TMessageFilterScope(TFilter filter);
    ~TMessageFilterScope();
    TMessageFilterScope(const TMessageFilterScope&) = delete;
    TMessageFilterScope& operator=(const TMessageFilterScope&) = delete;

private:
    TMessageEvent m_previous;
};

// Captures the mouse for control and hands each keyboard and mouse message to onInput
// until it returns false, the control loses the capture, or the program is ending (a
// WM_QUIT found is posted again for the outer loop). The capture is released whatever
// ends the loop, an exception from onInput included.
void RunCaptureLoop(TControl* control, const std::function<bool(const win::MSG& msg)>& onInput);
