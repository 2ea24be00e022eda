// The session table: what the server knows of each logged-in client while it is
// connected (its account, rights, home and virtual folders), one slot per login,
// named by the client's UserData. The main window owns the one table of the program.
#pragma once

#include <array>
#include <string>

#include "server/ServerLimits.h"
#include "ui/DateTime.h"

// UserIndex of a slot that no client holds, and of a login with no account line (an
// anonymous login when no account is named "anonymous").
constexpr int kFreeSession = -2;
constexpr int kNoAccountLine = -1;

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
