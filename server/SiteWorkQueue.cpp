/*
 * Keeps every SITE work in a list in arrival order, marks the running ones, and starts waiting
 * ones while fewer than the share run. Each end takes its entry out of the list before calling its
 * callback, then lets the next waiting work start.
 */
#include "server/SiteWorkQueue.h"

#include <algorithm>
#include <utility>

TSiteWorkQueue::~TSiteWorkQueue() {
    Clear();
}

bool TSiteWorkQueue::Admits(const std::string& Account) const {
    return std::none_of(m_entries.begin(), m_entries.end(),
                        [&](const TEntry& entry) { return entry.Account == Account; });
}

void TSiteWorkQueue::Add(const std::string& Account, std::unique_ptr<TSiteWork> Work, TEnded Ended) {
    m_entries.push_back({Account, std::move(Work), std::move(Ended)});
    StartWaiting();
}

void TSiteWorkQueue::StartWaiting() {
    // Scanning from the front starts the earliest waiting works first; the loop stops as soon as
    // the share is reached.
    for (auto entry = m_entries.begin(); entry != m_entries.end() && m_running < m_share; ++entry)
        if (!entry->Running) Start(entry);
}

void TSiteWorkQueue::Start(TEntries::iterator Entry) {
    Entry->Running = true;
    ++m_running;
    // Its end comes back to the loop after this call has returned.
    Entry->Work->Start([this, Entry](const std::string& Reply, bool Succeeded) {
        --m_running;
        End(Entry, Reply, Succeeded);
        StartWaiting();
    });
}

void TSiteWorkQueue::End(TEntries::iterator Entry, const std::string& Reply, bool Succeeded) {
    // Out of the list first: what the end does sees the account free again.
    TEntry ended = std::move(*Entry);
    m_entries.erase(Entry);
    ended.Ended(*ended.Work, Reply, Succeeded);
}

void TSiteWorkQueue::ForgetClient(TFtpCtrlSocket* Client) {
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        // The next position is taken first because End erases the entry.
        const auto next = std::next(entry);
        if (entry->Work->Client() == Client) {
            entry->Work->ForgetClient();
            // A waiting work ends at once with an empty reply and false; a running one stays in
            // the list until its own end.
            if (!entry->Running) End(entry, std::string(), false);
        }
        entry = next;
    }
}

void TSiteWorkQueue::Clear() {
    // Clearing frees every work and calls no Ended.
    m_entries.clear();
    m_running = 0;
}
