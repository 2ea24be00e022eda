// Named mutexes across the user's processes, in the manner of CreateMutex with a name:
// the first handle of a name creates the mutex, every later one (of any process of the
// user) opens the same one and reports ERROR_ALREADY_EXISTS, and the mutex lives while
// any handle of it is open. Programs use it to learn that another copy of them runs.
//
// A mutex is an advisory lock (flock) on a file of its name in the runtime folder's
// "vantor-mutex" folder: every handle holds a shared lock, and a handle is the first
// when it could take the lock exclusively. The kernel drops the locks of a process that
// ends, whether it closes its handles, exits or crashes, so a crashed program never
// leaves its mutex behind. Only existence is modelled: nothing waits on these mutexes.
#pragma once

#include <string>

#include "platform/FileSystem.h"

namespace win {

// A handle of the mutex called name (CloseHandle releases it; it is not inherited by
// programs started later). GetLastError() gives ERROR_ALREADY_EXISTS when a handle of
// that name was open already, else ERROR_SUCCESS. 0 when the lock file cannot be had,
// with the system's error number.
HANDLE CreateMutex(const std::string& name);

}  // namespace win
