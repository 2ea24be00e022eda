#include "platform/EventLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/PlatformLimits.h"

namespace win {

namespace {
// Tokens 1 and 2 stand for the loop's own descriptors; watches start above them.
constexpr std::uint64_t kPendingToken = 1;
constexpr std::uint64_t kTimerToken = 2;

void Fatal(const char* what) {
    std::perror(what);
    std::abort();
}

// The epoll mask for a watch's interest. With no interest, EPOLLERR/EPOLLHUP would still
// be reported and, level-triggered, make the loop spin; EPOLLONESHOT with an empty mask
// parks the descriptor instead.
std::uint32_t EpollMask(std::uint32_t events) { return events ? events : EPOLLONESHOT; }
}  // namespace

EventLoop& EventLoop::Instance() {
    // Never destroyed: worker threads may still signal it while the process exits.
    static EventLoop& loop = *new EventLoop;
    return loop;
}

EventLoop::EventLoop() : m_nextId(kTimerToken + 1) {
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_pendingFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (m_epoll < 0 || m_pendingFd < 0 || m_timerFd < 0) Fatal("event loop");
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kPendingToken;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_pendingFd, &ev);
    ev.data.u64 = kTimerToken;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_timerFd, &ev);
}

EventLoop::WatchId EventLoop::Watch(int fd, std::uint32_t events, ReadyHandler onReady) {
    if (const int refused = m_watchRefusal ? m_watchRefusal(fd) : 0) {
        errno = refused;
        return 0;
    }
    const WatchId id = m_nextId++;
    epoll_event ev{};
    ev.data.u64 = id;
    ev.events = EpollMask(events);
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) != 0) return 0;
    m_entries[id] = Entry{id, fd, events, std::move(onReady)};
    return id;
}

void EventLoop::Modify(WatchId id, std::uint32_t events) {
    auto it = m_entries.find(id);
    if (it != m_entries.end()) ApplyInterest(it->second, events);
}

void EventLoop::ApplyInterest(Entry& entry, std::uint32_t events) {
    if (entry.events == events) return;
    epoll_event ev{};
    ev.events = EpollMask(events);
    ev.data.u64 = entry.id;
    if (epoll_ctl(m_epoll, EPOLL_CTL_MOD, entry.fd, &ev) != 0) Fatal("epoll_ctl mod");
    entry.events = events;
}

void EventLoop::Unwatch(WatchId id) {
    auto it = m_entries.find(id);
    if (it == m_entries.end()) return;
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, it->second.fd, nullptr);
    m_entries.erase(it);
}

void EventLoop::Wait(int timeoutMs) {
    epoll_event events[kReadyEventsPerWait];
    int n = epoll_wait(m_epoll, events, kReadyEventsPerWait, timeoutMs);
    if (n < 0) {
        if (errno == EINTR) return;
        Fatal("epoll_wait");
    }
    for (int i = 0; i < n; ++i) {
        std::uint64_t token = events[i].data.u64;
        if (token == kPendingToken) continue;  // cleared by the queue, not here
        if (token == kTimerToken) {
            std::uint64_t expirations;
            while (read(m_timerFd, &expirations, sizeof expirations) > 0) {
            }
            continue;
        }
        // An earlier handler of this batch may have removed the entry.
        auto it = m_entries.find(token);
        if (it == m_entries.end() || it->second.events == 0) continue;
        ReadyHandler handler = it->second.onReady;  // the entry may go away inside
        handler(events[i].events);
    }
}

void EventLoop::SetPending(bool pending) {
    // The descriptor already says so: no call needed.
    if (m_pending.exchange(pending) == pending) return;
    if (pending) {
        std::uint64_t one = 1;
        ssize_t written = write(m_pendingFd, &one, sizeof one);
        (void)written;  // a full counter still reads as readable
    } else {
        std::uint64_t value;
        ssize_t got = read(m_pendingFd, &value, sizeof value);
        (void)got;
    }
}

void EventLoop::ArmTimer(long long ms) {
    itimerspec setting{};
    if (ms >= 0) {
        if (ms == 0) {
            setting.it_value.tv_nsec = 1;  // zero would disarm
        } else {
            setting.it_value.tv_sec = ms / 1000;
            setting.it_value.tv_nsec = (ms % 1000) * 1000000;
        }
    }
    timerfd_settime(m_timerFd, 0, &setting, nullptr);
}

}  // namespace win
