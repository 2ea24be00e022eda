// The readiness backend under the message queue: one epoll set holding the sockets'
// descriptors, an eventfd that is readable while posted messages wait, and a
// timerfd armed for the earliest window timer. The epoll descriptor itself is the one
// descriptor that an outer loop (the GUI toolkit's) watches to know the queue has work.
//
// Single-threaded: only the loop's own thread registers descriptors and waits; other
// threads reach the loop only through SetPending() (via PostMessage).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

namespace win {

class EventLoop {
public:
    using WatchId = std::uint64_t;
    using ReadyHandler = std::function<void(std::uint32_t epollEvents)>;

    static EventLoop& Instance();

    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    int Fd() const { return m_epoll; }

    // Registers fd with the given epoll interest (0 = registered but not watched).
    // Handlers run from Wait(); a handler may watch, modify or unwatch any entry,
    // its own included. 0, with errno set, when the system refuses the descriptor (a
    // kernel limit reached under a flood: ENOMEM, ENOSPC past max_user_watches): the
    // caller gives up that descriptor, the loop goes on.
    WatchId Watch(int fd, std::uint32_t events, ReadyHandler onReady);
    // For tests: asked before each new watch, a refusal that answers an error number
    // fails the watch with it, as the system would; 0 lets it go on. Empty by default.
    using WatchRefusal = std::function<int(int fd)>;
    void SetWatchRefusal(WatchRefusal refusal) { m_watchRefusal = std::move(refusal); }
    void Modify(WatchId id, std::uint32_t events);
    void Unwatch(WatchId id);

    // Waits up to timeoutMs (-1 = no limit, 0 = just look) and runs the handlers of
    // what became ready.
    void Wait(int timeoutMs);

    // The posted-message signal: readable while set. Thread-safe as long as the callers
    // take turns (the message queue calls it under its lock).
    void SetPending(bool pending);
    // Arms the timer descriptor to fire after ms milliseconds; a negative value disarms.
    void ArmTimer(long long ms);

private:
    EventLoop();

    struct Entry {
        WatchId id;
        int fd;
        std::uint32_t events;
        ReadyHandler onReady;
    };

    void ApplyInterest(Entry& entry, std::uint32_t events);

    int m_epoll = -1;
    int m_pendingFd = -1;
    std::atomic<bool> m_pending{false};  // what the signal says now
    int m_timerFd = -1;
    WatchId m_nextId = 1;
    std::unordered_map<WatchId, Entry> m_entries;
    WatchRefusal m_watchRefusal;
};

}  // namespace win
