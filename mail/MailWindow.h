// A hidden message window that hands its messages to its owner: what each component
// of the mail library that waits for socket, look-up, timer or dial-up notices needs.
// The owner holds it by value; destroying it destroys the window, so a message that
// arrives later is dropped by the queue.
#pragma once

#include <functional>

#include "platform/WinTypes.h"

class TMailWindow {
public:
    // Returns true when it handled the message; the rest go to DefWindowProc.
    using Handler = std::function<bool(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)>;

    explicit TMailWindow(Handler handler);
    ~TMailWindow();
    TMailWindow(const TMailWindow&) = delete;
    TMailWindow& operator=(const TMailWindow&) = delete;

    win::HWND Handle() const { return m_handle; }

private:
    static win::LRESULT WindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);

    Handler m_handler;
    win::HWND m_handle = 0;
};
