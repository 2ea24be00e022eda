/*
 * Tests the Win32-style window and message layer: classes and handles, posted versus sent
 * messages, filtered PeekMessage and GetMessage, WM_QUIT, timers, cross-thread posts, the loop's
 * pollable descriptor, reentrant pumping and beep counting. Windows record each message they
 * receive into the shared g_seen vector. SetUp drains leftover queued work before clearing it, so
 * messages from an earlier test are not counted. Two tests measure process CPU time to show that
 * waits block rather than spin.
 */
#include "platform/Messages.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>

#include <thread>
#include <vector>

#include "platform/EventLoop.h"
#include "tests/support/LoopPump.h"

using namespace win;
using testing_support::PumpPending;
using testing_support::PumpUntil;

namespace {

struct Seen {
    UINT message;
    WPARAM wParam;
};

// Filled by the window procedures in delivery order; tests index into it to check ordering.
std::vector<Seen> g_seen;

LRESULT RecordingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    g_seen.push_back({message, wParam});
    // Doubling wParam shows that the procedure's result comes back through SendMessage: 21 gives
    // 42.
    return static_cast<LRESULT>(wParam) * 2;
}

HWND MakeWindow() {
    // The static initializer registers the class once per process, however many tests create
    // windows.
    static bool registered = [] {
        WNDCLASS c;
        c.lpfnWndProc = RecordingProc;
        // One pointer of extra window storage backs the index-0 slot that SetWindowLongPtr(w, 0,
        // ...) uses.
        c.cbWndExtra = sizeof(void*);
        c.lpszClassName = "TestRecorder";
        return RegisterClass(c);
    }();
    (void)registered;
    return CreateWindowEx(0, "TestRecorder", "title", WS_POPUP, 0, 0, 0, 0, 0, GetModuleInstance());
}

bool FdReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    // A zero timeout makes poll report only the current readiness, without waiting.
    return poll(&p, 1, 0) == 1;
}

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Pumping before the clear delivers leftovers from a previous test, such as timer ticks,
        // and then discards them.
        PumpPending();
        g_seen.clear();
    }
};

TEST_F(MessagesTest, PostedMessagesArriveInOrderAndSendIsDirect) {
    HWND w = MakeWindow();
    PostMessage(w, WM_USER + 1, 1, 0);
    PostMessage(w, WM_USER + 2, 2, 0);
    EXPECT_EQ(SendMessage(w, WM_USER + 3, 21, 0), 42);
    ASSERT_EQ(g_seen.size(), 1u);  // the send ran at once, the posts wait for the loop
    PumpPending();
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[1].message, WM_USER + 1);
    EXPECT_EQ(g_seen[2].message, WM_USER + 2);
    DestroyWindow(w);
}

TEST_F(MessagesTest, MessageToDestroyedWindowIsDropped) {
    HWND w = MakeWindow();
    PostMessage(w, WM_USER, 7, 0);
    DestroyWindow(w);
    // Cleared after DestroyWindow to drop WM_DESTROY and WM_NCDESTROY, so only a wrongly delivered
    // WM_USER could appear.
    g_seen.clear();
    PumpPending();
    EXPECT_TRUE(g_seen.empty());
    EXPECT_FALSE(IsWindow(w));
    HWND next = MakeWindow();
    EXPECT_NE(next, w);  // handles are not reused
    DestroyWindow(next);
}

TEST_F(MessagesTest, DestroySendsDestroyMessagesAndUserDataIsKept) {
    HWND w = MakeWindow();
    SetWindowLongPtr(w, 0, 1234);
    SetWindowLongPtr(w, GWLP_USERDATA, 99);
    EXPECT_EQ(GetWindowLongPtr(w, 0), 1234);
    EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 99);
    EXPECT_EQ(GetWindowLongPtr(w, GWL_STYLE), static_cast<LONG_PTR>(WS_POPUP));
    // SetWindowLongPtr returns the previous style, WS_POPUP, while storing the new one.
    EXPECT_EQ(SetWindowLongPtr(w, GWL_STYLE, WS_POPUP | 0x4), static_cast<LONG_PTR>(WS_POPUP));
    EXPECT_EQ(GetWindowLongPtr(w, GWL_STYLE), static_cast<LONG_PTR>(WS_POPUP | 0x4));
    EXPECT_EQ(GetClassName(w), "TestRecorder");
    EXPECT_EQ(GetWindowText(w), "title");
    DestroyWindow(w);
    // Only the two destruction messages arrive; the get and set calls above send nothing to the
    // procedure.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_DESTROY);
    EXPECT_EQ(g_seen[1].message, WM_NCDESTROY);
}

TEST_F(MessagesTest, FilteredPeekLeavesOtherMessagesQueued) {
    HWND a = MakeWindow();
    HWND b = MakeWindow();
    PostMessage(a, WM_USER, 1, 0);
    PostMessage(b, WM_USER + 5, 2, 0);
    MSG msg;
    // The window filter skips a's earlier message and removes b's, leaving a's message queued.
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    // A range filter with PM_NOREMOVE copies a's message but leaves it for the unfiltered removal
    // that follows.
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, a);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(MessagesTest, QuitEndsGetMessageAfterQueuedMessages) {
    HWND w = MakeWindow();
    PostMessage(w, WM_USER, 1, 0);
    PostQuitMessage(3);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    // GetMessage returns false for WM_QUIT, and PostQuitMessage's code arrives in wParam.
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    DestroyWindow(w);
}

TEST_F(MessagesTest, TimersPostWmTimerUntilKilled) {
    HWND w = MakeWindow();
    ASSERT_EQ(SetTimer(w, 17, 5, nullptr), 17u);
    int ticks = 0;
    ASSERT_TRUE(PumpUntil([&] {
        // The count is rebuilt on each call because g_seen keeps growing between calls.
        ticks = 0;
        for (const Seen& s : g_seen)
            if (s.message == WM_TIMER && s.wParam == 17) ++ticks;
        return ticks >= 3;
    }));
    EXPECT_TRUE(KillTimer(w, 17));
    EXPECT_FALSE(KillTimer(w, 17));
    DestroyWindow(w);
}

TEST_F(MessagesTest, PostFromAnotherThreadWakesABlockedGetMessage) {
    HWND w = MakeWindow();
    std::thread poster([w] { PostMessage(w, WM_USER + 9, 5, 0); });
    MSG msg;
    // The queue is empty here, so GetMessage must block until the other thread's post wakes it.
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 9u);
    poster.join();
    DestroyWindow(w);
}

TEST_F(MessagesTest, LoopFdIsReadableExactlyWhileWorkIsPending) {
    HWND w = MakeWindow();
    PumpPending();
    EXPECT_FALSE(FdReadable(MessageLoopFd()));
    PostMessage(w, WM_USER, 0, 0);
    EXPECT_TRUE(FdReadable(MessageLoopFd()));
    PumpPending();
    EXPECT_FALSE(FdReadable(MessageLoopFd()));
    DestroyWindow(w);
}

// A handler may pump the queue itself (a modal loop); nothing is delivered twice.
TEST_F(MessagesTest, ReentrantPumpDeliversEachMessageOnce) {
    static HWND s_window;
    static int s_inner = 0;
    WNDCLASS c;
    c.lpfnWndProc = [](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        g_seen.push_back({message, wParam});
        if (wParam == 1) {
            ++s_inner;
            // The nested pump runs while message 1 is still being handled and delivers messages 2
            // to 4; the outer pump must not deliver them again when it resumes.
            PumpPending();
        }
        return 0;
    };
    c.lpszClassName = "TestReentrant";
    RegisterClass(c);
    s_window = CreateWindowEx(0, "TestReentrant", "", 0, 0, 0, 0, 0, 0, 0);
    for (WPARAM i = 1; i <= 4; ++i) PostMessage(s_window, WM_USER, i, 0);
    PumpPending();
    ASSERT_EQ(g_seen.size(), 4u);
    for (WPARAM i = 0; i < 4; ++i) EXPECT_EQ(g_seen[i].wParam, i + 1);
    // A value of 1 shows that only the first message started a nested pump.
    EXPECT_EQ(s_inner, 1);
    DestroyWindow(s_window);
}

TEST_F(MessagesTest, BeepsAreCountedAndObserved) {
    unsigned before = MessageBeepCount();
    UINT observed = 99;
    SetMessageBeepObserver([&](UINT type) { observed = type; });
    MessageBeep(0);
    // Cleared before the function returns, so the observer never outlives the captured local.
    SetMessageBeepObserver(nullptr);
    EXPECT_EQ(MessageBeepCount(), before + 1);
    EXPECT_EQ(observed, 0u);
}

// An outer loop that only watches the loop's descriptor and pumps until the queue is
// dry must still see every timer.
TEST_F(MessagesTest, TimersWakeAnOuterLoopWatchingTheDescriptor) {
    HWND w = MakeWindow();
    SetTimer(w, 3, 20, nullptr);
    int ticks = 0;
    // Capped at 50 rounds so a descriptor that stops waking fails the test instead of hanging it;
    // the one-second poll timeout is far longer than the 20 ms timer.
    for (int round = 0; round < 50 && ticks < 3; ++round) {
        pollfd p{MessageLoopFd(), POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 1000), 1) << "the descriptor never woke";
        MSG msg;
        // Draining the queue fully before polling again is the pattern under test: a timer that
        // falls due between polls must still make the descriptor readable.
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_TIMER) ++ticks;
            DispatchMessage(&msg);
        }
    }
    EXPECT_GE(ticks, 3);
    KillTimer(w, 3);
    DestroyWindow(w);
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Adds user and system time, combining seconds and microseconds.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waiting for a timer 300 ms away must block, not spin: a spinning wait would use about
// the whole 300 ms; a third of it leaves room for a loaded machine.
TEST_F(MessagesTest, IdleLoopTakesNoCpu) {
    HWND w = MakeWindow();
    SetTimer(w, 1, 300, nullptr);
    double before = CpuSeconds();
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    double used = CpuSeconds() - before;
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_LT(used, 0.1);
    KillTimer(w, 1);
    DestroyWindow(w);
}

// A filtered wait sleeps while a message for another window stays queued.
TEST_F(MessagesTest, FilteredGetMessageBlocksWithOtherMessagesQueued) {
    HWND waiting = MakeWindow();
    HWND other = MakeWindow();
    PostMessage(other, WM_USER, 1, 0);
    SetTimer(waiting, 1, 300, nullptr);
    double before = CpuSeconds();
    MSG msg;
    // Filtered on waiting, so the other window's queued message cannot satisfy it. The CPU check
    // shows the call slept rather than repeatedly scanning that message.
    ASSERT_TRUE(GetMessage(&msg, waiting, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_LT(CpuSeconds() - before, 0.1);
    ASSERT_TRUE(PeekMessage(&msg, other, 0, 0, PM_REMOVE)) << "the other message is still there";
    KillTimer(waiting, 1);
    DestroyWindow(waiting);
    DestroyWindow(other);
}

}  // namespace
