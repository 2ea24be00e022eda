// The SITE work of every client (SITE COPY, ZIP and UNZIP, SiteWork.h): what one account
// may hold, and the share of the work pool that all of it may take.
//
// An account holds one such command at a time, at work or waiting, whichever of its
// connections it came on: a user who opens many connections still holds one (Admits
// says whether it may give another). At most Share of them run at once (kSiteWorkThreads,
// one pool thread fewer than the pool has, so that listings always find a thread); the
// others wait in line in the order they came, holding no thread, and start as those
// before them end. Their clients wait for the reply as a running one's do.
//
// A waiting work whose client goes is dropped (nobody waits for it and it has done
// nothing): it ends at once, unsucceeded, without a client. A running one forgets its
// client and runs to its end, holding its account's place until then, so that hanging up
// and coming back gives nobody a second one.
//
// The main window owns the queue, and the queue each work until its end. Every call
// belongs to the loop's thread.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "server/ServerLimits.h"
#include "server/SiteWork.h"

class TSiteWorkQueue {
public:
    // The end of a work, on the loop: its reply and whether it succeeded (a dropped work
    // did not). The work is freed right after.
    using TEnded = std::function<void(TSiteWork& Work, const std::string& Reply, bool Succeeded)>;

    explicit TSiteWorkQueue(std::size_t Share = kSiteWorkThreads) : m_share(Share) {}
    ~TSiteWorkQueue();
    TSiteWorkQueue(const TSiteWorkQueue&) = delete;
    TSiteWorkQueue& operator=(const TSiteWorkQueue&) = delete;

    // Whether Account (its login) holds no work now.
    bool Admits(const std::string& Account) const;
    // Holds Work for Account, which Admits, and runs it once the share allows.
    void Add(const std::string& Account, std::unique_ptr<TSiteWork> Work, TEnded Ended);
    // Client has gone: its waiting work is dropped, its running one forgets it.
    void ForgetClient(TFtpCtrlSocket* Client);
    // Every work dropped, without its end: the program's end, once the pool has stopped.
    void Clear();

    std::size_t Running() const { return m_running; }
    std::size_t Waiting() const { return m_entries.size() - m_running; }

private:
    struct TEntry {
        std::string Account;
        std::unique_ptr<TSiteWork> Work;
        TEnded Ended;
        bool Running = false;
    };
    using TEntries = std::list<TEntry>;

    // Starts the first waiting works while the share allows.
    void StartWaiting();
    void Start(TEntries::iterator Entry);
    // Ends Entry's work with Reply and frees it.
    void End(TEntries::iterator Entry, const std::string& Reply, bool Succeeded);

    const std::size_t m_share;
    std::size_t m_running = 0;
    // In the order they came.
    TEntries m_entries;
};
