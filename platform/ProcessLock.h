// Exclusive locks of the user's running processes, called by a name: a program that must
// run once per user takes its lock and keeps it until it ends. A lock is an advisory
// lock (flock) on a file of its name in the runtime folder's "vantor-locks" folder, which
// also holds the holder's process number for people to read. The kernel drops a
// process's locks when it ends, however it ends (exit, crash, kill -9, power loss), so
// only a running process holds one: the number left in the file by a dead process, or
// that number taken by another program since, counts for nothing. Descriptors are closed
// on exec, so a program that the holder starts never holds its lock.
//
// Any thread may call these; two locks of one name in one process are two claims, and
// the second is refused while the first holds, as another process's would be.
#pragma once

#include <memory>
#include <string>

#include "platform/FileSystem.h"

namespace win {

enum TLockState {
    lsHeld,           // taken by this claim
    lsHeldElsewhere,  // another claim holds it (another process, as a rule)
    lsUnavailable,    // no lock file could be had (GetLastError() at the call says why)
};

// One claim of the lock called Name, tried once when made and let go when freed.
class TProcessLock {
public:
    explicit TProcessLock(const std::string& Name);
    ~TProcessLock();
    TProcessLock(const TProcessLock&) = delete;
    TProcessLock& operator=(const TProcessLock&) = delete;

    TLockState State() const { return m_state; }
    // The system's error number when the lock file could not be had.
    DWORD Error() const { return m_error; }

private:
    int m_fd = -1;
    TLockState m_state = lsUnavailable;
    DWORD m_error = ERROR_SUCCESS;
};

// Claims the lock called Name for the rest of this process's life: lsHeld when this
// process holds it, from this call or an earlier one (of the same runtime folder).
TLockState HoldProcessLock(const std::string& Name);

}  // namespace win
