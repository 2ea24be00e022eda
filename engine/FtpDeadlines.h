// The moments the FTP server waits for, apart from its sockets: each client address's
// pause after a refused password, with the PASS commands of that address that wait their
// turn behind it, and each connection's deadlines (to log in, to send its next command,
// to have its last replies taken, for its transfer to move a byte). The server asks what
// has fallen due and arms its one timer for NextDue.
//
// Bookkeeping only: no clock and no timer of its own, every call is told the moment, so
// its tests run without waiting. Connections are the server's serial numbers (never 0).
// Owned by the server component; its loop thread only.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// What falls due for a connection.
enum class TFtpDeadline {
    Login,  // it has not logged in in time
    Idle,   // logged in, it has sent no command in time
    Close,  // it must close, and its replies have not gone out in time
    Pause,  // the pause after its refused password is over: the refusal is answered
    Stall,  // its transfer has moved no byte in time
};

class TFtpDeadlines {
public:
    using Moment = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    struct TDue {
        unsigned Connection;
        TFtpDeadline What;
    };

    // --- A connection's own deadlines: Login, Idle, Close and Stall --------------------
    void Set(unsigned Connection, TFtpDeadline What, Moment Due);
    // Moves a deadline that is set; one that is not stays unset.
    void Postpone(unsigned Connection, TFtpDeadline What, Moment Due);
    void Clear(unsigned Connection, TFtpDeadline What);
    bool IsSet(unsigned Connection, TFtpDeadline What) const;
    // The connection is gone: its deadlines and its place in its address's queue go. The
    // pause its refusal started for the address runs on: hanging up shortens nothing.
    void Forget(unsigned Connection);

    // --- Address pauses -----------------------------------------------------------------
    // Whether a PASS of Connection from Address must wait: while the address's pause runs
    // or other PASS commands of it wait, Connection takes the last place in its queue (its
    // turn comes once the pause is over and those before it have had theirs) and true is
    // returned; otherwise the password may be decided at once. An address waits for its
    // own pause only, never for another's.
    bool WaitForTurn(unsigned Connection, const std::string& Address, Moment Now);
    // Connection's refused password starts its address's pause, Length long; its Pause
    // falls due when the pause is over. The table holds kMaxPausedAddresses at most: when
    // it is full, the address whose pause ended longest ago (or, while all run, ends
    // soonest) gives its place up, and the PASS commands that waited behind it have their
    // turns at once. Past that many guessing addresses, each gets more than one try a
    // pause; no one else waits for them.
    void StartPause(unsigned Connection, const std::string& Address, Moment Now, Duration Length);
    // Connection no longer waits for its turn.
    void LeaveQueue(unsigned Connection);
    // Refused passwords of the connection so far.
    int Refusals(unsigned Connection) const;

    // --- Falling due --------------------------------------------------------------------
    // The connections' deadlines that have fallen due by Now, earliest first; each is
    // taken away. Costs one pass over the connections.
    std::vector<TDue> TakeDue(Moment Now);
    // The connections whose PASS may be decided now: those whose address gave its place
    // up, and the first in the queue of each address whose pause is over, each taken out
    // of it. The next of that address gets its turn once this one is decided: a refusal
    // starts a new pause, and after a right password the next turn is due at once. Costs
    // a pass over the addresses whose pause is over.
    std::vector<unsigned> TakeTurns(Moment Now);
    // The earliest moment something may fall due, none when nothing waits. Never later
    // than the real one; earlier when a deadline went meanwhile (TakeDue then finds
    // nothing and puts it right).
    std::optional<Moment> NextDue() const { return m_nextDue; }

private:
    static constexpr std::size_t kStoredKinds = 5;  // Login, Idle, Close, Pause, Stall

    struct TConnection {
        std::array<Moment, kStoredKinds> Due{};  // an empty moment: none
        int Refusals = 0;
        std::optional<std::string> WaitsAt;  // the address whose queue it waits in
    };
    struct TAddress {
        Moment PauseEnd{};
        std::deque<unsigned> Waiting;
    };

    using TAddresses = std::map<std::string, TAddress>;

    // The address's entry, made when missing; a full table makes room first.
    TAddress& PauseOf(const std::string& Address);
    // The entry whose pause ends first gives its place up: its waiting connections get
    // their turns at once.
    void GiveWay();
    void ErasePause(TAddresses::iterator Address);
    void Consider(Moment Due);
    void RecomputeNextDue();

    std::map<unsigned, TConnection> m_connections;
    TAddresses m_addresses;
    // The addresses by the end of their pauses, earliest first.
    std::set<std::pair<Moment, std::string>> m_byPauseEnd;
    // Connections whose address gave its place up: their turns are due at once.
    std::vector<unsigned> m_released;
    std::optional<Moment> m_nextDue;
};
