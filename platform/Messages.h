// Message windows and the message queue: the windowing API's hidden-window and
// message-loop calls, on one process-wide queue served by the thread that created the
// first window. Windows here are entries of a table (procedure, class, title, extra
// memory, user data); the GUI layer gives some of them a visible face.
//
// Every call except PostMessage belongs to the loop's thread. PostMessage may be called
// from any thread.
#pragma once

#include <functional>
#include <string>

#include "platform/WinTypes.h"

namespace win {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    std::string lpszClassName;
};

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
};

// Indices of GetWindowLongPtr/SetWindowLongPtr besides the byte offsets of the extra memory.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWL_STYLE = -16;  // the style the window was made with, unless set since
constexpr int GWLP_USERDATA = -21;

HINSTANCE GetModuleInstance();

bool RegisterClass(const WNDCLASS& windowClass);
bool UnregisterClass(const std::string& className, HINSTANCE instance);
bool GetClassInfo(HINSTANCE instance, const std::string& className, WNDCLASS* out);

// Creates a window of a registered class; returns 0 when the class is unknown.
// The creation sends no messages: the windows here have no non-client life of their own.
HWND CreateWindowEx(DWORD exStyle, const std::string& className, const std::string& title,
                    DWORD style, int x, int y, int width, int height, HWND parent,
                    HINSTANCE instance);
// Sends WM_DESTROY and WM_NCDESTROY, kills the window's timers and removes it; messages
// still queued for it are dropped when they come up.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
std::string GetClassName(HWND window);
std::string GetWindowText(HWND window);
bool SetWindowText(HWND window, const std::string& text);
HWND GetParent(HWND window);
// Locks (or, with 0, unlocks) a window's painting while it changes. Windows here are
// painted by their toolkit once the current message returns, so there is nothing to
// hold back: the call succeeds and does nothing.
bool LockWindowUpdate(HWND window);

LONG_PTR GetWindowLongPtr(HWND window, int index);
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);

// A hidden message window (a tool-window popup with no size) of the class className,
// registered with procedure on first use, holding object in its extra memory, where
// the procedure finds it with WindowObject. The components that receive notifications
// (sockets, the FTP server) each own one.
HWND CreateObjectWindow(const std::string& className, WNDPROC procedure, void* object);
void* WindowObject(HWND window);

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                       LPARAM lParam);

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Takes the first queued message for window (0 = any) within [first, last] (both 0 =
// all), then a due timer, then WM_QUIT. PeekMessage never blocks; GetMessage blocks
// without spinning until one comes, and returns false for WM_QUIT.
bool PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT removeFlags);
bool GetMessage(MSG* msg, HWND window, UINT first, UINT last);
// Blocks until a message or a timer is ready to be taken.
void WaitMessage();
LRESULT DispatchMessage(const MSG* msg);

// Timers post WM_TIMER (wParam = id, lParam = the procedure) once due, at most one at
// a time per timer, and only when no other message is waiting, as the windowing API does.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure);
bool KillTimer(HWND window, UINT_PTR id);

// Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD ms);
DWORD GetTickCount();

// Beeps are counted and handed to an observer (the GUI layer sounds them; tests count).
bool MessageBeep(UINT type);
unsigned MessageBeepCount();
void SetMessageBeepObserver(std::function<void(UINT type)> observer);

// The descriptor that is readable whenever the queue has work (a posted message, a
// socket event to turn into one, a timer), and may stay readable after the last message
// was taken until a PeekMessage finds nothing. An outer loop watches it and pumps with
// PeekMessage until that returns false.
int MessageLoopFd();

}  // namespace win
