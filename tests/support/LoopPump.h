// Test support: serves the platform message queue until a condition holds, with a
// watchdog so that a callback that never comes fails the test instead of hanging it.
#pragma once

#include <functional>

#include "platform/Messages.h"

namespace testing_support {

// Dispatches messages until done() is true; false when timeoutMs passed first.
inline bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs = 10000) {
    const win::DWORD deadline = win::GetTickCount() + timeoutMs;
    // The timer only wakes the wait; the deadline decides.
    win::UINT_PTR wake = win::SetTimer(0, 0, 50, [](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {});
    win::MSG msg;
    while (!done() && static_cast<int>(deadline - win::GetTickCount()) > 0) {
        if (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
            if (msg.message == win::WM_QUIT) break;
            win::DispatchMessage(&msg);
        } else {
            win::WaitMessage();
        }
    }
    win::KillTimer(0, wake);
    return done();
}

// Dispatches everything that is ready now, without waiting.
inline void PumpPending() {
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
}

}  // namespace testing_support
