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

WorkPool::Ticket WorkPool::Submit(Work work, Done done) {
    if (!m_window) m_window = CreateObjectWindow("TWorkPoolWindow", WindowProc, this);
    const Ticket ticket = ++m_lastTicket;
    m_done.emplace(ticket, std::move(done));
    std::unique_lock<std::mutex> lock(m_mutex);
    m_queue.push_back({ticket, std::move(work), std::make_shared<std::atomic<bool>>(false)});
    if (!GrowLocked()) {
        // No thread at all: the work cannot run, which its Done learns like any failure.
        m_queue.pop_back();
        m_ended.push_back({ticket, std::make_exception_ptr(std::system_error(
                                       std::make_error_code(std::errc::resource_unavailable_try_again),
                                       "No thread for the work"))});
        WakeLoopLocked();
        return ticket;
    }
    lock.unlock();
    m_workQueued.notify_one();
    return ticket;
}

bool WorkPool::GrowLocked() {
    if (m_idleThreads >= m_queue.size() || m_threads.size() >= kWorkThreads) return true;
    try {
        m_threads.emplace_back([this] { RunThread(); });
        ++m_idleThreads;  // counted idle until it takes a work
    } catch (const std::system_error&) {
        return !m_threads.empty();
    }
    return true;
}

void WorkPool::Cancel(Ticket ticket) {
    if (m_done.erase(ticket) == 0) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto queued =
        std::find_if(m_queue.begin(), m_queue.end(), [ticket](const Job& job) { return job.ticket == ticket; });
    if (queued != m_queue.end()) {
        m_queue.erase(queued);
        return;
    }
    const auto running = m_running.find(ticket);
    if (running != m_running.end()) *running->second = true;
}

void WorkPool::RunOnLoop(std::function<void()> Function) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loopFunctions.push_back(std::move(Function));
    WakeLoopLocked();
}

void WorkPool::WakeLoopLocked() {
    if (m_wakePosted || !m_window) return;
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
        m_running.emplace(job.ticket, job.cancelled);
        lock.unlock();

        std::exception_ptr failure;
        try {
            job.work(StopToken(job.cancelled, &m_stopping));
        } catch (...) {
            failure = std::current_exception();
        }
        // What the work held goes now, on its thread, not on the loop.
        job.work = nullptr;

        lock.lock();
        m_running.erase(job.ticket);
        ++m_idleThreads;
        if (!m_stopping) {
            m_ended.push_back({job.ticket, std::move(failure)});
            WakeLoopLocked();
        }
    }
}

LRESULT WorkPool::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kWorkEnded) return DefWindowProc(window, message, wParam, lParam);
    static_cast<WorkPool*>(WindowObject(window))->DeliverEnded();
    return 0;
}

void WorkPool::DeliverEnded() {
    std::vector<Ended> ended;
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ended.swap(m_ended);
        functions.swap(m_loopFunctions);
        m_wakePosted = false;
    }
    for (Ended& end : ended) {
        const auto found = m_done.find(end.ticket);
        if (found == m_done.end()) continue;  // cancelled meanwhile
        Done done = std::move(found->second);
        m_done.erase(found);
        if (done) done(end.failure);
    }
    for (std::function<void()>& function : functions) function();
}

void WorkPool::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_workQueued.notify_all();
    for (std::thread& thread : m_threads) thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads.clear();
    m_idleThreads = 0;
    m_running.clear();
    m_ended.clear();
    m_loopFunctions.clear();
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
