// The server's client places: plain bookkeeping by serial number and address.
#include "engine/FtpPlaces.h"

void TFtpPlaces::Take(unsigned Connection, const std::string& Address) {
    // A serial number that already holds a place changes nothing, so the counts are never doubled.
    if (!m_connections.emplace(Connection, Address).second) return;
    TAddress& address = m_addresses[Address];
    ++address.Held;
    ++address.Waiting;
    m_waiting.insert(Connection);
}

void TFtpPlaces::LoggedIn(unsigned Connection) {
    // The erase returns 0 for a connection that does not wait or is unknown, so a second login
    // takes nothing off the address's count.
    if (m_waiting.erase(Connection) == 0) return;
    --m_addresses[m_connections.at(Connection)].Waiting;
}

void TFtpPlaces::Leave(unsigned Connection) {
    const auto connection = m_connections.find(Connection);
    if (connection == m_connections.end()) return;
    const auto address = m_addresses.find(connection->second);
    if (m_waiting.erase(Connection) != 0) --address->second.Waiting;
    // An address's last place takes its entry with it, so the map holds only addresses that have
    // places.
    if (--address->second.Held == 0) m_addresses.erase(address);
    m_connections.erase(connection);
}

int TFtpPlaces::HeldBy(const std::string& Address) const {
    const auto found = m_addresses.find(Address);
    return found == m_addresses.end() ? 0 : found->second.Held;
}

int TFtpPlaces::WaitingFrom(const std::string& Address) const {
    const auto found = m_addresses.find(Address);
    return found == m_addresses.end() ? 0 : found->second.Waiting;
}
