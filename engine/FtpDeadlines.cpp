// The server's deadlines and address pauses: plain bookkeeping, told the moment by its caller.
#include "engine/FtpDeadlines.h"

#include <algorithm>
#include <tuple>

#include "engine/FtpLimits.h"

namespace {

// The enum's values index Due directly, so TFtpDeadline's order and kStoredKinds must stay in
// step.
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
    // The empty moment marks an unset slot. A later Due leaves NextDue at the earlier moment until
    // TakeDue recomputes it.
    if (found == m_connections.end() || found->second.Due[Slot(What)] == Moment{}) return;
    found->second.Due[Slot(What)] = Due;
    Consider(Due);
}

void TFtpDeadlines::Clear(unsigned Connection, TFtpDeadline What) {
    const auto found = m_connections.find(Connection);
    // NextDue is not recomputed here. It may stay earlier than needed until TakeDue finds nothing
    // due.
    if (found != m_connections.end()) found->second.Due[Slot(What)] = Moment{};
}

bool TFtpDeadlines::IsSet(unsigned Connection, TFtpDeadline What) const {
    const auto found = m_connections.find(Connection);
    return found != m_connections.end() && found->second.Due[Slot(What)] != Moment{};
}

void TFtpDeadlines::Forget(unsigned Connection) {
    // This must come before the erase, because LeaveQueue finds the queue through the connection's
    // WaitsAt.
    LeaveQueue(Connection);
    m_connections.erase(Connection);
}

bool TFtpDeadlines::WaitForTurn(unsigned Connection, const std::string& Address, Moment Now) {
    const auto address = m_addresses.find(Address);
    // There is no wait when the address has no entry, or when its pause is over and nobody is
    // queued. A pause that ended with others still queued puts this one behind them.
    if (address == m_addresses.end() || (address->second.PauseEnd <= Now && address->second.Waiting.empty()))
        return false;
    address->second.Waiting.push_back(Connection);
    m_connections[Connection].WaitsAt = Address;
    Consider(address->second.PauseEnd);
    return true;
}

void TFtpDeadlines::StartPause(unsigned Connection, const std::string& Address, Moment Now, Duration Length) {
    TAddress& address = PauseOf(Address);
    // A pause only grows: a refusal made while a longer pause runs keeps that pause's end, and
    // this connection's Pause falls due then. The set is keyed by the end, so the entry is
    // re-keyed.
    if (Now + Length > address.PauseEnd) {
        m_byPauseEnd.erase({address.PauseEnd, Address});
        address.PauseEnd = Now + Length;
        m_byPauseEnd.emplace(address.PauseEnd, Address);
    }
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
    // Sorting the tuples puts the earliest first, with ties ordered by connection number and then
    // by kind.
    std::sort(fallen.begin(), fallen.end());
    std::vector<TDue> result;
    for (const auto& [due, id, what] : fallen) result.push_back({id, what});
    RecomputeNextDue();
    return result;
}

std::vector<unsigned> TFtpDeadlines::TakeTurns(Moment Now) {
    std::vector<unsigned> result;
    result.swap(m_released);
    for (auto ended = m_byPauseEnd.begin(); ended != m_byPauseEnd.end() && ended->first <= Now;) {
        // The iterator moves on before ErasePause can erase the element it points at. Each ended
        // pause gives at most one turn per call; one with an empty queue is dropped.
        const auto address = m_addresses.find((ended++)->second);
        std::deque<unsigned>& waiting = address->second.Waiting;
        if (waiting.empty()) {
            ErasePause(address);
            continue;
        }
        const unsigned next = waiting.front();
        waiting.pop_front();
        // The entry keeps its past end. While others still wait, RecomputeNextDue counts that end,
        // so the next turn falls due at once.
        m_connections[next].WaitsAt.reset();
        result.push_back(next);
    }
    RecomputeNextDue();
    return result;
}

TFtpDeadlines::TAddress& TFtpDeadlines::PauseOf(const std::string& Address) {
    const auto found = m_addresses.find(Address);
    if (found != m_addresses.end()) return found->second;
    // Room is made before the insert, so the table never holds more than kMaxPausedAddresses.
    if (m_addresses.size() >= kMaxPausedAddresses) GiveWay();
    TAddress& made = m_addresses[Address];
    // A new entry's end is the empty moment, so it sorts first in the set until StartPause re-keys
    // it.
    m_byPauseEnd.emplace(made.PauseEnd, Address);
    return made;
}

void TFtpDeadlines::GiveWay() {
    // The set's first element is the pause that ended longest ago, or, while all pauses run, the
    // one ending soonest. The set cannot be empty here: the table is full and each entry has one
    // element in it.
    const auto address = m_addresses.find(m_byPauseEnd.begin()->second);
    for (unsigned waiting : address->second.Waiting) {
        m_connections[waiting].WaitsAt.reset();
        m_released.push_back(waiting);
    }
    // The empty moment makes NextDue fall due at once, so the next TakeTurns hands out m_released.
    if (!address->second.Waiting.empty()) Consider(Moment{});
    ErasePause(address);
}

void TFtpDeadlines::ErasePause(TAddresses::iterator Address) {
    m_byPauseEnd.erase({Address->second.PauseEnd, Address->first});
    m_addresses.erase(Address);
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
    if (!m_released.empty()) Consider(Moment{});
}
