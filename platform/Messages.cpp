/*
 * Emulates the windowing API's hidden windows, message queue and timers on one process-wide
 * WindowSystem. PostMessage appends to the mutex-guarded queue and raises the event loop's pending
 * signal. PeekMessage takes a matching posted message first, then a due timer, then WM_QUIT; every
 * kTakesPerPoll calls, and after a miss, it lets the event loop run once without blocking. A miss
 * records a generation and a time, so WaitMessage sleeps only until something newer arrives.
 * RearmTimerFd keeps the loop's timer descriptor on the earliest due timer after every change to
 * the timers.
 */
#include "platform/Messages.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/PlatformLimits.h"

namespace win {

namespace {

using Clock = std::chrono::steady_clock;

// A window is only this table entry. Its procedure and its extra memory size are copied from the
// class at creation, so later changes to the class do not reach it.
struct Window {
    std::string className;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = 0;
    WNDPROC procedure = nullptr;
    std::vector<unsigned char> extra;
    LONG_PTR userData = 0;
};

// A timer repeats: each removing take of its WM_TIMER moves due to that moment plus elapse. So it
// has at most one message ready at a time, and a late take delays every later one.
struct Timer {
    HWND window;
    UINT_PTR id;
    Clock::duration elapse;
    TIMERPROC procedure;
    Clock::time_point due;
};

// The process's windowing state. The window table, the classes and the timers belong
// to the loop's thread; the queue is shared with posting threads under its mutex.
struct WindowSystem {
    // Keyed by the exact name string, so case matters here.
    std::unordered_map<std::string, WNDCLASS> classes;
    std::unordered_map<HWND, Window> windows;
    // Each CreateWindowEx takes the next value, so the handle of a destroyed window does not come
    // back for a newer one.
    HWND nextWindow = 1;
    std::vector<Timer> timers;  // a handful at most; scanned linearly
    // max() means nothing is armed; RearmTimerFd compares against it to skip arming again for the
    // same due time.
    Clock::time_point armedDue = Clock::time_point::max();  // what the timer descriptor waits for

    std::mutex queueMutex;
    std::deque<MSG> queue;
    // Only one quit is held: a second PostQuitMessage before it is taken replaces quitCode.
    bool quitPosted = false;
    int quitCode = 0;
    // What WaitMessage counts as new: posts since the last look that found nothing, and
    // timers that fell due after it. While it sleeps with messages queued that the caller
    // did not want, the pending signal is cleared and a post sets it again.
    std::uint64_t generation = 0;
    // The generation seen by the last look that found nothing; NewInputArrived compares it with
    // generation.
    std::uint64_t lastLookGeneration = 0;
    // When that look happened. Timers due after it count as new; those due before it were already
    // passed over.
    Clock::time_point lastLookTime{};
    // True while WaitMessage sleeps with the signal cleared, so PostMessage raises it even onto a
    // non-empty queue.
    bool waitingForNew = false;
    // PeekMessage calls since the event loop was last polled.
    unsigned takenSincePoll = 0;

    std::atomic<unsigned> beeps{0};
    std::function<void(UINT)> beepObserver;

    // Never destroyed: a look-up worker may still post while the process exits.
    static WindowSystem& Instance() {
        static WindowSystem& system = *new WindowSystem;
        return system;
    }
};

// Both bounds 0 select every message; otherwise the range is inclusive, so a first greater than
// last selects nothing.
bool InRange(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// Window 0 matches messages of any window, including those posted with hwnd 0.
bool Matches(const MSG& msg, HWND window, UINT first, UINT last) {
    return (window == 0 || msg.hwnd == window) && InRange(msg.message, first, last);
}

Window* FindWindow(HWND handle) {
    auto& windows = WindowSystem::Instance().windows;
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : &it->second;
}

// The earliest due time among the timers that fall due after `after`.
Clock::time_point EarliestDue(Clock::time_point after = Clock::time_point::min()) {
    // Example: timers due at +5 ms and +20 ms with after = +10 ms give +20 ms; max() means no
    // timer qualifies.
    Clock::time_point earliest = Clock::time_point::max();
    for (const Timer& t : WindowSystem::Instance().timers)
        if (t.due > after) earliest = std::min(earliest, t.due);
    return earliest;
}

// Milliseconds from now until due, rounded up so that a wake-up is never early.
long long MillisecondsUntil(Clock::time_point due) {
    // Example: 1.2 ms left gives 2; a due time already past gives 0.
    auto left = due - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    return std::chrono::ceil<std::chrono::milliseconds>(left).count();
}

// Keeps the loop's timer descriptor armed for the earliest timer, so that an outer
// loop watching MessageLoopFd() wakes when one falls due. A due time still ahead that
// the descriptor is armed for already needs no call.
void RearmTimerFd() {
    WindowSystem& system = WindowSystem::Instance();
    Clock::time_point due = EarliestDue();
    // A due time equal to the armed one but already past falls through and is armed again with 0
    // milliseconds.
    if (due == system.armedDue && (due == Clock::time_point::max() || due > Clock::now())) return;
    system.armedDue = due;
    if (due == Clock::time_point::max()) {
        // -1 is passed when no timer remains.
        EventLoop::Instance().ArmTimer(-1);
        return;
    }
    EventLoop::Instance().ArmTimer(MillisecondsUntil(due));
}

bool TakePosted(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
    WindowSystem& system = WindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.queueMutex);
    auto& queue = system.queue;
    // Scans in queue order, so the first match is taken even past messages the filter skips; those
    // stay in place.
    for (auto it = queue.begin(); it != queue.end();) {
        // Messages that outlived their window are dropped here, whoever posted them.
        if (it->hwnd != 0 && !FindWindow(it->hwnd)) {
            // Messages with hwnd 0 are kept. A message naming a window no longer in the table is
            // erased even when the filter asks for another window.
            it = queue.erase(it);
            continue;
        }
        if (Matches(*it, window, first, last)) {
            *msg = *it;
            // Without PM_REMOVE the message stays at its place for the next call.
            if (remove) queue.erase(it);
            // The signal stays set when this was the last one: the caller looks again
            // before it sleeps, and a message that its dispatch posts (the next step of a
            // transfer, the reply's notice) then needs no signal. The look that finds
            // nothing clears it.
            return true;
        }
        ++it;
    }
    // Unmatched messages still queued keep the signal set; WaitMessage clears it itself when it
    // sleeps on them.
    if (queue.empty() && !system.quitPosted) EventLoop::Instance().SetPending(false);
    return false;
}

bool TakeTimer(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
    // Timers are offered only when the range admits WM_TIMER and, by Take's order, no posted
    // message matched.
    if (!InRange(WM_TIMER, first, last)) return false;
    Clock::time_point now = Clock::now();
    Timer* next = nullptr;
    for (Timer& t : WindowSystem::Instance().timers) {
        // Among the due timers of the window (0 = any), the most overdue one wins; on a tie the
        // earlier in the vector stays.
        if (t.due <= now && (window == 0 || t.window == window) && (!next || t.due < next->due))
            next = &t;
    }
    if (!next) return false;
    msg->hwnd = next->window;
    msg->message = WM_TIMER;
    msg->wParam = next->id;
    // The procedure, possibly null, rides in lParam so DispatchMessage can call it directly.
    msg->lParam = reinterpret_cast<LPARAM>(next->procedure);
    msg->time = GetTickCount();
    if (remove) {
        // Without remove the timer stays due, and the next peek shows it again.
        next->due = now + next->elapse;
        RearmTimerFd();
    }
    return true;
}

bool TakeQuit(MSG* msg, bool remove) {
    WindowSystem& system = WindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.queueMutex);
    if (!system.quitPosted) return false;
    *msg = MSG{0, WM_QUIT, static_cast<WPARAM>(system.quitCode), 0, GetTickCount()};
    if (remove) {
        system.quitPosted = false;
        // With other messages queued, the signal stays set for them.
        if (system.queue.empty()) EventLoop::Instance().SetPending(false);
    }
    return true;
}

bool Take(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
    // The short-circuit order gives posted messages priority over timers and both over WM_QUIT, so
    // a quit comes only after everything matching that is ready.
    return TakePosted(msg, window, first, last, remove) ||
           TakeTimer(msg, window, first, last, remove) || TakeQuit(msg, remove);
}

// Something arrived since the last look that found nothing.
bool NewInputArrived() {
    WindowSystem& system = WindowSystem::Instance();
    {
        std::lock_guard<std::mutex> lock(system.queueMutex);
        // A post since the last empty look, or a pending quit, counts as new.
        if (system.quitPosted || system.generation != system.lastLookGeneration) return true;
    }
    // Only timers that fell due after the last look count, so a timer already passed over (for
    // instance by a filter) does not end every wait at once.
    return EarliestDue(system.lastLookTime) <= Clock::now();
}

// Called by PeekMessage after a look found nothing. It marks every post and due timer so far as
// seen by WaitMessage, and re-arms the timer descriptor.
void RememberLook() {
    WindowSystem& system = WindowSystem::Instance();
    {
        std::lock_guard<std::mutex> lock(system.queueMutex);
        system.lastLookGeneration = system.generation;
    }
    system.lastLookTime = Clock::now();
    RearmTimerFd();
}

}  // namespace

HINSTANCE GetModuleInstance() {
    // One fixed instance handle; the HINSTANCE arguments of the other calls are ignored.
    return 1;
}

bool RegisterClass(const WNDCLASS& windowClass) {
    auto& classes = WindowSystem::Instance().classes;
    // Fails on an empty name or one already registered; an existing class is never replaced.
    if (windowClass.lpszClassName.empty() || classes.count(windowClass.lpszClassName)) return false;
    classes[windowClass.lpszClassName] = windowClass;
    return true;
}

bool UnregisterClass(const std::string& className, HINSTANCE) {
    // Windows already made from the class keep working, since they hold their own copy of its
    // procedure.
    return WindowSystem::Instance().classes.erase(className) > 0;
}

bool GetClassInfo(HINSTANCE, const std::string& className, WNDCLASS* out) {
    auto& classes = WindowSystem::Instance().classes;
    auto it = classes.find(className);
    if (it == classes.end()) return false;
    // out may be null to test only whether the class exists, as CreateObjectWindow does.
    if (out) *out = it->second;
    return true;
}

HWND CreateWindowEx(DWORD exStyle, const std::string& className, const std::string& title,
                    DWORD style, int, int, int, int, HWND parent, HINSTANCE) {
    WindowSystem& system = WindowSystem::Instance();
    auto it = system.classes.find(className);
    if (it == system.classes.end()) return 0;
    // The position and size arguments are ignored.
    HWND handle = system.nextWindow++;
    Window& window = system.windows[handle];
    window.className = className;
    window.title = title;
    window.style = style;
    window.exStyle = exStyle;
    window.parent = parent;
    window.procedure = it->second.lpfnWndProc;
    // A negative cbWndExtra gives no extra memory; the bytes start at zero.
    window.extra.assign(static_cast<std::size_t>(std::max(0, it->second.cbWndExtra)), 0);
    return handle;
}

bool DestroyWindow(HWND handle) {
    if (!FindWindow(handle)) return false;
    // Both messages are sent while the window is still in the table, so its procedure can still
    // read its user data and extra memory.
    SendMessage(handle, WM_DESTROY, 0, 0);
    SendMessage(handle, WM_NCDESTROY, 0, 0);
    WindowSystem& system = WindowSystem::Instance();
    auto& timers = system.timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [handle](const Timer& t) { return t.window == handle; }),
                 timers.end());
    RearmTimerFd();
    system.windows.erase(handle);
    return true;
}

bool IsWindow(HWND handle) {
    // Handles start at 1, so 0 never names a window.
    return handle != 0 && FindWindow(handle) != nullptr;
}

std::string GetClassName(HWND handle) {
    Window* window = FindWindow(handle);
    return window ? window->className : std::string();
}

std::string GetWindowText(HWND handle) {
    Window* window = FindWindow(handle);
    return window ? window->title : std::string();
}

bool SetWindowText(HWND handle, const std::string& text) {
    Window* window = FindWindow(handle);
    if (!window) return false;
    window->title = text;
    return true;
}

HWND GetParent(HWND handle) {
    Window* window = FindWindow(handle);
    return window ? window->parent : 0;
}

bool LockWindowUpdate(HWND) {
    return true;
}

LONG_PTR GetWindowLongPtr(HWND handle, int index) {
    Window* window = FindWindow(handle);
    if (!window) return 0;
    // The special negative indices go first; any other index is a byte offset into the extra
    // memory.
    if (index == GWLP_USERDATA) return window->userData;
    if (index == GWLP_WNDPROC) return reinterpret_cast<LONG_PTR>(window->procedure);
    if (index == GWL_STYLE) return static_cast<LONG_PTR>(window->style);
    // The whole LONG_PTR must fit. With 8 bytes of extra memory and an 8-byte LONG_PTR, only
    // offset 0 is readable, and offset 1 gives 0.
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > window->extra.size())
        return 0;
    LONG_PTR value;
    // memcpy reads at any offset without needing alignment.
    std::memcpy(&value, window->extra.data() + index, sizeof value);
    return value;
}

LONG_PTR SetWindowLongPtr(HWND handle, int index, LONG_PTR value) {
    Window* window = FindWindow(handle);
    if (!window) return 0;
    // The previous value is read by the same rules, so an out-of-range index returns 0 and writes
    // nothing.
    LONG_PTR previous = GetWindowLongPtr(handle, index);
    if (index == GWLP_USERDATA) {
        window->userData = value;
    } else if (index == GWLP_WNDPROC) {
        window->procedure = reinterpret_cast<WNDPROC>(value);
    } else if (index == GWL_STYLE) {
        window->style = static_cast<DWORD>(value);
    } else if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= window->extra.size()) {
        std::memcpy(window->extra.data() + index, &value, sizeof value);
    }
    return previous;
}

HWND CreateObjectWindow(const std::string& className, WNDPROC procedure, void* object) {
    // A class already registered keeps its own procedure and extra size; procedure is used only
    // when this call registers the class.
    if (!GetClassInfo(GetModuleInstance(), className, nullptr)) {
        WNDCLASS windowClass;
        windowClass.lpfnWndProc = procedure;
        // Room for exactly one pointer, written at offset 0 below.
        windowClass.cbWndExtra = sizeof(void*);
        windowClass.hInstance = GetModuleInstance();
        windowClass.lpszClassName = className;
        RegisterClass(windowClass);
    }
    HWND window = CreateWindowEx(WS_EX_TOOLWINDOW, className, "", WS_POPUP, 0, 0, 0, 0, 0,
                                 GetModuleInstance());
    // The window does not own the object: DestroyWindow frees nothing of it.
    SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(object));
    return window;
}

void* WindowObject(HWND window) {
    // Null for a handle that is not a window.
    return reinterpret_cast<void*>(GetWindowLongPtr(window, 0));
}

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) {
    // Every message is answered with 0, and nothing else happens.
    return 0;
}

LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                       LPARAM lParam) {
    // A null procedure, as from a class registered without one, answers 0.
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowSystem& system = WindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.queueMutex);
    // The signal is raised only when the queue goes from empty, or while WaitMessage sleeps with
    // it cleared; otherwise it is still set from an earlier post.
    if (system.queue.empty() || system.waitingForNew) EventLoop::Instance().SetPending(true);
    // The target is not checked here; a message for a missing window is dropped when TakePosted
    // reaches it.
    system.queue.push_back(MSG{window, message, wParam, lParam, GetTickCount()});
    // Bumped under the same lock, so NewInputArrived sees the post.
    ++system.generation;
    return true;
}

LRESULT SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindow(handle);
    // An unknown handle answers 0 without calling anything. The call runs at once on the caller's
    // thread and never goes through the queue.
    if (!window) return 0;
    WNDPROC procedure = window->procedure;  // the table may change inside the call
    return CallWindowProc(procedure, handle, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    WindowSystem& system = WindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.queueMutex);
    system.quitPosted = true;
    system.quitCode = exitCode;
    // Always raises the signal, so a sleeping WaitMessage wakes.
    EventLoop::Instance().SetPending(true);
}

bool PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT removeFlags) {
    WindowSystem& system = WindowSystem::Instance();
    bool remove = (removeFlags & PM_REMOVE) != 0;
    // Every call counts. Each kTakesPerPoll-th call skips the direct take and polls the event loop
    // first, so a queue that keeps refilling cannot keep the loop from running.
    if (++system.takenSincePoll < kTakesPerPoll && Take(msg, window, first, last, remove))
        return true;
    system.takenSincePoll = 0;
    // With a zero timeout the loop handles whatever is ready without blocking; then the queue is
    // looked at again.
    EventLoop::Instance().Wait(0);
    if (Take(msg, window, first, last, remove)) return true;
    // Only a look that still found nothing after polling is remembered for WaitMessage.
    RememberLook();
    return false;
}

void WaitMessage() {
    EventLoop& loop = EventLoop::Instance();
    WindowSystem& system = WindowSystem::Instance();
    for (;;) {
        // Socket readiness not yet turned into messages ends the wait below at once.
        if (NewInputArrived()) return;
        {
            // Messages still queued were seen already: sleep until a new one comes.
            std::lock_guard<std::mutex> lock(system.queueMutex);
            system.waitingForNew = true;
            loop.SetPending(false);
        }
        // The wake-up is the first timer due after the last look, and -1 is passed when there is
        // none. The wait is capped at 2^30 ms to fit an int, and a longer wait simply loops again.
        Clock::time_point due = EarliestDue(system.lastLookTime);
        int timeoutMs = due == Clock::time_point::max()
                            ? -1
                            : static_cast<int>(std::min<long long>(MillisecondsUntil(due), 1 << 30));
        loop.Wait(timeoutMs);
        std::lock_guard<std::mutex> lock(system.queueMutex);
        system.waitingForNew = false;
        // Restores the signal for messages still queued, so an outer loop watching the descriptor
        // still sees them.
        if (!system.queue.empty() || system.quitPosted) loop.SetPending(true);
    }
}

bool GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
    while (!PeekMessage(msg, window, first, last, PM_REMOVE)) WaitMessage();
    // WM_QUIT is removed from the queue before false is returned, and msg holds the exit code in
    // wParam.
    return msg->message != WM_QUIT;
}

LRESULT DispatchMessage(const MSG* msg) {
    // A timer with a procedure calls that procedure instead of the window's. Its fourth argument
    // is the current tick count, not the message's time.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto procedure = reinterpret_cast<TIMERPROC>(msg->lParam);
        procedure(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    // Messages without a window, and windowless timers without a procedure, go nowhere.
    if (msg->hwnd == 0) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure) {
    WindowSystem& system = WindowSystem::Instance();
    // A window timer needs a live window; otherwise 0 is returned.
    if (window != 0 && !FindWindow(window)) return 0;
    // An elapse of 0 becomes 1 ms.
    auto elapse = std::chrono::milliseconds(std::max<UINT>(elapseMs, 1));
    auto isWindowless = [&](const Timer& t) { return t.window == 0 && t.id == id; };
    // Example: with windowless ids 1 and 3 present, id 0 or id 7 gives a new timer 4, while id 3
    // resets timer 3.
    if (window == 0 && (id == 0 || std::none_of(system.timers.begin(), system.timers.end(), isWindowless))) {
        // A new timer without a window gets an id of its own, unique among such timers.
        UINT_PTR highest = 0;
        for (const Timer& t : system.timers)
            if (t.window == 0) highest = std::max(highest, t.id);
        id = highest + 1;
    }
    auto it = std::find_if(system.timers.begin(), system.timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    // An existing (window, id) pair is replaced, restarting its countdown from now with the new
    // elapse and procedure.
    if (it == system.timers.end()) {
        system.timers.push_back(Timer{window, id, elapse, procedure, Clock::now() + elapse});
    } else {
        *it = Timer{window, id, elapse, procedure, Clock::now() + elapse};
    }
    RearmTimerFd();
    return id;
}

bool KillTimer(HWND window, UINT_PTR id) {
    auto& timers = WindowSystem::Instance().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    // Needs the exact window and id; a WM_TIMER already taken is not recalled.
    if (it == timers.end()) return false;
    timers.erase(it);
    RearmTimerFd();
    return true;
}

void Sleep(DWORD ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

DWORD GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds of the monotonic clock, truncated to 32 bits, so the count wraps after 2^32 ms.
    return static_cast<DWORD>(static_cast<unsigned long long>(now.tv_sec) * 1000u +
                              static_cast<unsigned long long>(now.tv_nsec) / 1000000u);
}

bool MessageBeep(UINT type) {
    WindowSystem& system = WindowSystem::Instance();
    ++system.beeps;
    // The observer runs on the beeping thread before the call returns.
    if (system.beepObserver) system.beepObserver(type);
    return true;
}

unsigned MessageBeepCount() {
    return WindowSystem::Instance().beeps.load();
}

void SetMessageBeepObserver(std::function<void(UINT)> observer) {
    WindowSystem::Instance().beepObserver = std::move(observer);
}

int MessageLoopFd() {
    return EventLoop::Instance().Fd();
}

}  // namespace win
