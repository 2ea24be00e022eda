// The FTP server's client places: how many connections each address holds, and which of
// them still wait for their login, longest waiting first, so that the server can refuse an
// address more than its share and, with every place taken, free the place that a
// connection has held longest without logging in.
//
// Bookkeeping only, by the clients' serial numbers (never 0). Owned by the server
// component; its loop thread only.
#pragma once

#include <map>
#include <set>
#include <string>

class TFtpPlaces {
public:
    // Connection, taken from Address, holds a place and waits for its login.
    void Take(unsigned Connection, const std::string& Address);
    // Connection has logged in: it no longer waits, whatever it does later.
    void LoggedIn(unsigned Connection);
    // Connection's place is free (it is gone, or on its way out); nothing for one that
    // holds none.
    void Leave(unsigned Connection);

    int Held() const { return static_cast<int>(m_connections.size()); }
    int HeldBy(const std::string& Address) const;
    int WaitingFrom(const std::string& Address) const;
    // The connection that has waited longest for its login (the first taken of those
    // that wait); 0 when none waits.
    unsigned LongestWaiting() const { return m_waiting.empty() ? 0 : *m_waiting.begin(); }

private:
    struct TAddress {
        int Held = 0;
        int Waiting = 0;
    };

    std::map<std::string, TAddress> m_addresses;
    std::map<unsigned, std::string> m_connections;  // each place's address
    std::set<unsigned> m_waiting;                    // serial numbers grow: in the order taken
};
