// Test support: serves the platform message queue until a condition holds, with a
// watchdog so that a callback that never comes fails the test instead of hanging it.
#pragma once

#include <functional>

#include "platform/Messages.h"

namespace testing_support {

// Dispatches messages until done() is true; false when timeoutMs passed first.
inline bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs = 10000) {
    bool expired = false;
    static bool* s_expired = nullptr;
    bool* previous = s_expired;
    s_expired = &expired;
    win::UINT_PTR watchdog = win::SetTimer(0, 0, timeoutMs, [](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
        if (s_expired) *s_expired = true;
    });
    win::MSG msg;
    while (!done() && !expired) {
        if (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
            if (msg.message == win::WM_QUIT) break;
            win::DispatchMessage(&msg);
        } else {
            win::WaitMessage();
        }
    }
    win::KillTimer(0, watchdog);
    s_expired = previous;
    return done();
}

// Dispatches everything that is ready now, without waiting.
inline void PumpPending() {
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
}

}  // namespace testing_support
