/*
 * Puts session slots into the free state, either the whole table or one slot given back, and finds
 * the first free slot below the shared one for a new login.
 */
#include "server/Sessions.h"

void ResetSessions(TSessionTable& Table) {
    for (TSessionInfo& session : Table) {
        session.UserIndex = kFreeSession;
        session.Rights = std::string(kRightsLength, '-');
        session.SiteRights = std::string(kRightsLength, '-');
    }
}

int FindFreeSession(const TSessionTable& Table) {
    for (int slot = 0; slot < kSharedSessionSlot; ++slot)
        if (Table[static_cast<std::size_t>(slot)].UserIndex == kFreeSession) return slot;
    // Every slot from 0 up to the shared one is held, so the login gets the shared slot, which the
    // search never reports as free.
    return kSharedSessionSlot;
}

void FreeSession(TSessionInfo& Session) {
    Session.UserIndex = kFreeSession;
    Session.Rights = std::string(kRightsLength, '-');
    Session.SiteRights = std::string(kSiteMaskLength, '0');
}
