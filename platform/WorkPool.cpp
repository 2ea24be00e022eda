/*
 * Runs queued work on a few worker threads and hands each end back to the loop through a message
 * to the pool's hidden window. Submit keeps the Done on the loop's side and queues a Job under
 * m_mutex; a worker takes jobs in order, lists the one it runs in m_running for Cancel and Stop,
 * and queues a LoopCall when it returns. DeliverToLoop drains those calls in order on the loop,
 * and Stop joins the threads and resets the members so that the pool can be used again.
 */
#include "platform/WorkPool.h"

#include <algorithm>
#include <system_error>

#include "platform/Messages.h"

namespace win {

namespace {

constexpr UINT kWorkEnded = WM_USER + 1;

}  // namespace

WorkPool& WorkPool::Instance() {
    static WorkPool pool;
    return pool;
}

WorkPool::~WorkPool() {
    // The program should have stopped the pool itself; a thread still waiting for work
    // must not outlive the object it waits on.
    m_stopping = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
    }
    m_workQueued.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable()) thread.join();
}

WorkPool::Ticket WorkPool::Submit(Work work, Done done, Interrupt interrupt) {
    // The window is made on first use, on the loop's thread; before any Submit, a RunOnLoop call
    // waits in m_loopCalls because WakeLoopLocked has no window to post to.
    if (!m_window) m_window = CreateObjectWindow("TWorkPoolWindow", WindowProc, this);
    // Counting from 1 keeps 0 free, which LoopCall uses to mark a RunOnLoop function.
    const Ticket ticket = ++m_lastTicket;
    m_done.emplace(ticket, std::move(done));
    std::unique_lock<std::mutex> lock(m_mutex);
    m_queue.push_back({ticket, std::move(work), {std::make_shared<std::atomic<bool>>(false), std::move(interrupt)}});
    if (!GrowLocked()) {
        // No thread at all: the work cannot run, which its Done learns like any failure.
        m_queue.pop_back();
        m_loopCalls.push_back({ticket,
                               std::make_exception_ptr(std::system_error(
                                   std::make_error_code(std::errc::resource_unavailable_try_again),
                                   "No thread for the work")),
                               nullptr});
        WakeLoopLocked();
        return ticket;
    }
    lock.unlock();
    m_workQueued.notify_one();
    return ticket;
}

bool WorkPool::GrowLocked() {
    // Grows only while queued jobs outnumber idle threads: with 1 idle thread and 2 queued jobs a
    // thread is added. A thread that cannot be made is no failure while another exists, since the
    // job waits in the queue for it.
    if (m_idleThreads >= m_queue.size() || m_threads.size() >= kWorkThreads) return true;
    try {
        m_threads.emplace_back([this] { RunThread(); });
        // Counted under m_mutex, which the new thread must take before it can take a job, so the
        // count rises before the thread lowers it.
        ++m_idleThreads;  // counted idle until it takes a work
    } catch (const std::system_error&) {
        return !m_threads.empty();
    }
    return true;
}

void WorkPool::Cancel(Ticket ticket) {
    // Erasing the Done first also covers a work that has ended but whose LoopCall is not delivered
    // yet: DeliverToLoop then finds no Done and skips it.
    if (m_done.erase(ticket) == 0) return;
    Interrupt interrupt;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto queued =
            std::find_if(m_queue.begin(), m_queue.end(), [ticket](const Job& job) { return job.ticket == ticket; });
        if (queued != m_queue.end()) {
            m_queue.erase(queued);
            return;
        }
        const auto running = m_running.find(ticket);
        if (running == m_running.end()) return;
        *running->second.cancelled = true;
        interrupt = running->second.interrupt;
    }
    // Without the lock: the interrupt may reach into the pool itself.
    if (interrupt) interrupt();
}

void WorkPool::RunOnLoop(std::function<void()> Function) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loopCalls.push_back({0, nullptr, std::move(Function)});
    WakeLoopLocked();
}

void WorkPool::WakeLoopLocked() {
    if (m_wakePosted || !m_window) return;
    // One posted message drains every queued call, so further wakes wait until DeliverToLoop
    // clears the flag; a failed PostMessage leaves it false, and the next wake tries again.
    m_wakePosted = PostMessage(m_window, kWorkEnded, 0, 0);
}

void WorkPool::RunThread() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_workQueued.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping) return;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        --m_idleThreads;
        m_running.emplace(job.ticket, job.reach);
        lock.unlock();

        std::exception_ptr failure;
        try {
            job.work(StopToken(job.reach.cancelled, &m_stopping));
        } catch (...) {
            failure = std::current_exception();
        }
        // What the work held goes now, on its thread, not on the loop.
        job.work = nullptr;
        job.reach.interrupt = nullptr;

        lock.lock();
        m_running.erase(job.ticket);
        ++m_idleThreads;
        if (!m_stopping) {
            m_loopCalls.push_back({job.ticket, std::move(failure), nullptr});
            WakeLoopLocked();
        }
    }
}

LRESULT WorkPool::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kWorkEnded) return DefWindowProc(window, message, wParam, lParam);
    static_cast<WorkPool*>(WindowObject(window))->DeliverToLoop();
    return 0;
}

void WorkPool::DeliverToLoop() {
    std::vector<LoopCall> calls;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapped out under the lock and run without it, so a call may Submit, Cancel or
        // RunOnLoop; a worker's RunOnLoop functions are pushed while its work runs, before its
        // end, which is why they run before its Done.
        calls.swap(m_loopCalls);
        m_wakePosted = false;
    }
    // A call that raises does not cost the others their turn (a Done lost would leave its
    // owner waiting for ever); the first error goes on to the loop once all have run.
    std::exception_ptr raised;
    for (LoopCall& call : calls) {
        try {
            if (call.ticket == 0) {
                call.function();
                continue;
            }
            const auto found = m_done.find(call.ticket);
            if (found == m_done.end()) continue;  // cancelled meanwhile
            Done done = std::move(found->second);
            m_done.erase(found);
            if (done) done(call.failure);
        } catch (...) {
            if (!raised) raised = std::current_exception();
        }
    }
    if (raised) std::rethrow_exception(raised);
}

void WorkPool::Stop() {
    std::vector<Interrupt> interrupts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
        for (const auto& running : m_running)
            if (running.second.interrupt) interrupts.push_back(running.second.interrupt);
    }
    m_workQueued.notify_all();
    for (const Interrupt& interrupt : interrupts) interrupt();
    for (std::thread& thread : m_threads) thread.join();
    // Reset only after the joins, when no worker touches these members; clearing m_done keeps any
    // Done from running after Stop, and m_stopping false lets Submit start threads again.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads.clear();
    m_idleThreads = 0;
    m_running.clear();
    m_loopCalls.clear();
    m_done.clear();
    m_stopping = false;
}

std::size_t WorkPool::Outstanding() const {
    return m_done.size();
}

std::size_t WorkPool::Threads() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads.size();
}

}  // namespace win
