// The server's deadlines and address pauses: plain bookkeeping, told the moment by its caller.
#include "engine/FtpDeadlines.h"

#include <algorithm>
#include <tuple>

#include "engine/FtpLimits.h"

namespace {

std::size_t Slot(TFtpDeadline What) {
    return static_cast<std::size_t>(What);
}

}  // namespace

void TFtpDeadlines::Set(unsigned Connection, TFtpDeadline What, Moment Due) {
    m_connections[Connection].Due[Slot(What)] = Due;
    Consider(Due);
}

void TFtpDeadlines::Postpone(unsigned Connection, TFtpDeadline What, Moment Due) {
    const auto found = m_connections.find(Connection);
    if (found == m_connections.end() || found->second.Due[Slot(What)] == Moment{}) return;
    found->second.Due[Slot(What)] = Due;
    Consider(Due);
}

void TFtpDeadlines::Clear(unsigned Connection, TFtpDeadline What) {
    const auto found = m_connections.find(Connection);
    if (found != m_connections.end()) found->second.Due[Slot(What)] = Moment{};
}

bool TFtpDeadlines::IsSet(unsigned Connection, TFtpDeadline What) const {
    const auto found = m_connections.find(Connection);
    return found != m_connections.end() && found->second.Due[Slot(What)] != Moment{};
}

void TFtpDeadlines::Forget(unsigned Connection) {
    LeaveQueue(Connection);
    m_connections.erase(Connection);
}

bool TFtpDeadlines::WaitForTurn(unsigned Connection, const std::string& Address, Moment Now) {
    const std::string key = PauseKey(Address, Now);
    const auto address = m_addresses.find(key);
    if (address == m_addresses.end() || (address->second.PauseEnd <= Now && address->second.Waiting.empty()))
        return false;
    address->second.Waiting.push_back(Connection);
    m_connections[Connection].WaitsAt = key;
    Consider(address->second.PauseEnd);
    return true;
}

void TFtpDeadlines::StartPause(unsigned Connection, const std::string& Address, Moment Now, Duration Length) {
    TAddress& address = m_addresses[PauseKey(Address, Now)];
    address.PauseEnd = std::max(address.PauseEnd, Now + Length);
    TConnection& connection = m_connections[Connection];
    ++connection.Refusals;
    connection.Due[Slot(TFtpDeadline::Pause)] = address.PauseEnd;
    Consider(address.PauseEnd);
}

void TFtpDeadlines::LeaveQueue(unsigned Connection) {
    const auto connection = m_connections.find(Connection);
    if (connection == m_connections.end() || !connection->second.WaitsAt) return;
    const auto address = m_addresses.find(*connection->second.WaitsAt);
    if (address != m_addresses.end()) {
        // O(queue): only the PASS commands of one address wait in it.
        std::deque<unsigned>& waiting = address->second.Waiting;
        waiting.erase(std::remove(waiting.begin(), waiting.end(), Connection), waiting.end());
    }
    connection->second.WaitsAt.reset();
}

int TFtpDeadlines::Refusals(unsigned Connection) const {
    const auto found = m_connections.find(Connection);
    return found == m_connections.end() ? 0 : found->second.Refusals;
}

std::vector<TFtpDeadlines::TDue> TFtpDeadlines::TakeDue(Moment Now) {
    std::vector<std::tuple<Moment, unsigned, TFtpDeadline>> fallen;
    for (auto& [id, connection] : m_connections) {
        for (std::size_t slot = 0; slot < kStoredKinds; ++slot) {
            Moment& due = connection.Due[slot];
            if (due == Moment{} || due > Now) continue;
            fallen.emplace_back(due, id, static_cast<TFtpDeadline>(slot));
            due = Moment{};
        }
    }
    std::sort(fallen.begin(), fallen.end());
    std::vector<TDue> result;
    for (const auto& [due, id, what] : fallen) result.push_back({id, what});
    RecomputeNextDue();
    return result;
}

std::vector<unsigned> TFtpDeadlines::TakeTurns(Moment Now) {
    std::vector<unsigned> result;
    for (auto address = m_addresses.begin(); address != m_addresses.end();) {
        TAddress& pause = address->second;
        if (pause.PauseEnd > Now) {
            ++address;
        } else if (pause.Waiting.empty()) {
            address = m_addresses.erase(address);
        } else {
            const unsigned next = pause.Waiting.front();
            pause.Waiting.pop_front();
            m_connections[next].WaitsAt.reset();
            result.push_back(next);
            ++address;
        }
    }
    RecomputeNextDue();
    return result;
}

std::string TFtpDeadlines::PauseKey(const std::string& Address, Moment Now) {
    if (m_addresses.size() < kMaxPausedAddresses || m_addresses.count(Address)) return Address;
    // Full: the pauses that are over and that nobody waits for make room first.
    for (auto address = m_addresses.begin(); address != m_addresses.end();) {
        if (address->second.PauseEnd <= Now && address->second.Waiting.empty())
            address = m_addresses.erase(address);
        else
            ++address;
    }
    return m_addresses.size() < kMaxPausedAddresses ? Address : std::string();
}

void TFtpDeadlines::Consider(Moment Due) {
    if (!m_nextDue || Due < *m_nextDue) m_nextDue = Due;
}

void TFtpDeadlines::RecomputeNextDue() {
    m_nextDue.reset();
    for (const auto& [id, connection] : m_connections)
        for (const Moment& due : connection.Due)
            if (due != Moment{}) Consider(due);
    for (const auto& [key, address] : m_addresses)
        if (!address.Waiting.empty()) Consider(address.PauseEnd);
}
