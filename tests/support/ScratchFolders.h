// Test support: a program folder of a test's own, with the user's configuration and
// runtime folders inside it, named by the environment (VANTOR_HOME, XDG_CONFIG_HOME,
// XDG_RUNTIME_DIR) for as long as the object lives. Windows of other tests then never
// look like another running instance, and nothing of the user's is read or written.
#pragma once

#include <sys/stat.h>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

namespace testing_support {

struct ScratchFolders {
    TempFolder Folder;
    // The runtime folder must exist, and be the user's alone, before it is used.
    bool RuntimeMade = Folder.Made() && ::mkdir(Folder.Posix("runtime").c_str(), 0700) == 0;
    ScopedEnvironment Home{"VANTOR_HOME", Folder.Posix()};
    ScopedEnvironment Config{"XDG_CONFIG_HOME", Folder.Posix("config")};
    ScopedEnvironment Runtime{"XDG_RUNTIME_DIR", Folder.Posix("runtime")};
};

}  // namespace testing_support
