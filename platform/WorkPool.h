// Work off the loop: one pool of worker threads for everything that may take a while
// (a folder read, a file copied, an archive made or unpacked, a counter file written),
// so that the loop goes on serving everyone meanwhile and the threads stay few however
// many clients ask. Each piece of work ends on the loop: its Done runs there, from a
// message posted to the pool's hidden window, with what the work raised, if anything; an
// exception inside a work never reaches the process.
//
// One pool per process (Instance). Submit, Cancel, Stop and the Done callbacks belong to
// the loop's thread; a work runs on a pool thread and may call only what is thread-safe
// there: its own data, its stop token, PostMessage and RunOnLoop. What comes back to the
// loop comes in the order it was given: the functions a work hands to RunOnLoop run
// before its Done, so an object that lives until its work's Done may be named in them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/PlatformLimits.h"
#include "platform/WinTypes.h"

namespace win {

class WorkPool {
public:
    using Ticket = std::uint64_t;

    // What a work looks at between its steps: once Requested, it ends early (the one who
    // asked is gone, or the program stops). Cheap to ask often.
    class StopToken {
    public:
        bool Requested() const { return m_cancelled->load() || m_poolStopping->load(); }

    private:
        friend class WorkPool;
        StopToken(std::shared_ptr<std::atomic<bool>> cancelled, const std::atomic<bool>* poolStopping)
            : m_cancelled(std::move(cancelled)), m_poolStopping(poolStopping) {}
        std::shared_ptr<std::atomic<bool>> m_cancelled;
        const std::atomic<bool>* m_poolStopping;
    };

    using Work = std::function<void(const StopToken& Stop)>;
    // Runs on the loop once the work has returned; Failure is what it raised, else null.
    using Done = std::function<void(std::exception_ptr Failure)>;
    // Runs on the loop when a work under way is asked to stop (Cancel, Stop), for a work
    // that spends its time inside a call that cannot look at the token but can be told
    // to stop from another thread. What it reaches lives as long as the work's Done would.
    using Interrupt = std::function<void()>;

    static WorkPool& Instance();

    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Queues Work: it runs on one of at most kWorkThreads threads, in the order of
    // submission. Done runs on the loop once it has returned, unless the ticket was
    // cancelled or the pool stopped meanwhile. Never 0.
    Ticket Submit(Work work, Done done, Interrupt interrupt = nullptr);
    // The one who asked is gone: its Done never runs, a work not started yet is dropped,
    // and one under way sees its stop request (and is interrupted). An ended or unknown
    // ticket is ignored.
    void Cancel(Ticket ticket);
    // Calls Function on the loop as soon as the loop takes its next message; any thread.
    // Whatever Function reaches must still exist then: capture numbers that say so (a
    // client's serial), not pointers, unless it is a work's own and lives until its Done.
    void RunOnLoop(std::function<void()> Function);

    // The program's end, and the one place where it waits for work off the loop: every
    // work is asked to stop (and those under way interrupted), what has not started is
    // dropped, and the call returns once the threads have ended (a work looks at its
    // token between steps, so within a second). No Done runs after it. The pool may be
    // used again afterwards.
    void Stop();

    // Works submitted whose end has not been delivered yet (Done not run, or dropped).
    std::size_t Outstanding() const;
    // Threads the pool runs now: at most kWorkThreads, made as work comes.
    std::size_t Threads() const;

private:
    // What reaches a work under way: its cancel flag, and its interrupt.
    struct Reach {
        std::shared_ptr<std::atomic<bool>> cancelled;
        Interrupt interrupt;
    };
    struct Job {
        Ticket ticket = 0;
        Work work;
        Reach reach;
    };
    // What the loop is to run next: the end of a work (its ticket and what it raised),
    // or a function handed to RunOnLoop (ticket 0).
    struct LoopCall {
        Ticket ticket = 0;
        std::exception_ptr failure;
        std::function<void()> function;
    };

    WorkPool() = default;
    ~WorkPool();

    static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RunThread();
    // Adds a thread when every thread is busy and the bound allows; false when none
    // could be made and none runs.
    bool GrowLocked();
    // Posts the window a wake-up unless one is on its way (under m_mutex).
    void WakeLoopLocked();
    // On the loop: the Done of each ended work and the functions queued for the loop, in
    // the order they came. What one of them raises comes out once all have run.
    void DeliverToLoop();

    mutable std::mutex m_mutex;  // guards what follows, down to m_running
    std::condition_variable m_workQueued;
    std::deque<Job> m_queue;
    std::vector<LoopCall> m_loopCalls;
    std::vector<std::thread> m_threads;
    std::size_t m_idleThreads = 0;
    bool m_wakePosted = false;
    // The works under way, so that Cancel and Stop reach them.
    std::unordered_map<Ticket, Reach> m_running;

    std::atomic<bool> m_stopping{false};
    // The loop's side: the window, and the Done of each outstanding ticket.
    HWND m_window = 0;
    Ticket m_lastTicket = 0;
    std::unordered_map<Ticket, Done> m_done;
};

}  // namespace win
