// What the server keeps of its clients. The session table: what it knows of each
// logged-in client (its account, rights, home and virtual folders), one slot per login,
// named by the client's UserData. And the state of each connected client beside its
// slot (TClientState). The main window owns the one table of the program and the states,
// and uses both on the loop's thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "server/ServerLimits.h"
#include "server/TransferLogs.h"
#include "ui/DateTime.h"
#include "ui/Streams.h"

// UserIndex of a slot that no client holds. Every slot taken names an account line: a
// login without an account (an anonymous one while no account is named "anonymous") is
// refused.
constexpr int kFreeSession = -2;

struct TSessionInfo {
    int UserIndex = kFreeSession;  // line of the account in the user list at the login
    // The account's login: lines move when the administrator removes one above, so
    // the account is found again by this name whenever it is needed.
    std::string Login;
    std::string Rights;            // the account's 10-letter rights
    TDateTime LoginTime = 0;
    int VirtualFile = 0;           // 1 while an on-the-fly file is being sent
    std::string SiteRights;        // the account's SITE command mask
    std::string HomeDir;
    std::string VirtualFolders;    // real folders of the ".dir" file, joined by '|'
};

using TSessionTable = std::array<TSessionInfo, kSessionSlots>;

// Every slot free, with no rights ("----------") and no SITE commands.
void ResetSessions(TSessionTable& Table);
// The first free slot of 0-999, else the shared slot 1000.
int FindFreeSession(const TSessionTable& Table);
// A slot given back at disconnection: free, no rights, SITE mask "00000000000"; the
// other fields keep their values.
void FreeSession(TSessionInfo& Session);

// One connected client as the main window keeps it beside its session slot: made when
// the client connects, dropped whole when it disconnects.
struct TClientState {
    // It logged in, so the slot that its UserData names is its own to give back.
    bool LoggedIn = false;
    // The allowed access of its download or upload, recorded once the data connection
    // is made: a transfer that never gets one records nothing.
    std::optional<TFileAccess> TransferAccess;
    // The stream the window gives its download in place of the file (an on-the-fly
    // file), kept until the transfer ends.
    std::unique_ptr<TStream> HostStream;
    // Its bytes sent as the statistics last counted them.
    std::int64_t CountedBytesSent = 0;
};
