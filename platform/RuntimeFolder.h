// The user's runtime folder, where the processes of one user meet: the top-level window
// registry and the named mutexes live in folders of their own inside it. It is
// $XDG_RUNTIME_DIR, else /tmp/vantor-<uid> (made with mode 0700 when missing).
#pragma once

#include <string>

namespace win {

// The folder name inside the runtime folder, created (mode 0700) when missing. Empty
// when it cannot be had safely: a link, or a folder of another user or open to others,
// so that nobody else can plant or remove entries in it.
std::string UserRuntimeFolder(const std::string& name);

}  // namespace win
