// The user's private runtime folder, where the processes of one user meet and keep what
// lives only while the session runs: the registry of top-level windows, the named
// mutexes and the toolkit's runtime files, each in a folder of its own inside it. It is
// $XDG_RUNTIME_DIR when the session names one, else /tmp/vantor-<uid>.
#pragma once

#include <string>

namespace win {

// Creates path with mode 0700 when missing; true when it is a folder of this user that
// nobody else may enter and not a link, so another user cannot plant files in it.
bool OwnPrivateFolder(const std::string& path);
// The runtime folder; empty when the fallback cannot be had safely.
std::string RuntimeFolder();
// The folder name inside the runtime folder, made when missing; empty when it cannot be
// had safely (see OwnPrivateFolder).
std::string UserRuntimeFolder(const std::string& name);
// The file name of an object called name (any text) in such a folder: '/', which no file
// name holds, written as "%2F", the escape '%' itself as "%25", the empty name as "%".
std::string RuntimeFileName(const std::string& name);
// When the session names no runtime folder (a service, a container, a plain shell),
// names the fallback in XDG_RUNTIME_DIR, so that the toolkit uses it too instead of
// warning and making one of its own.
void ProvideRuntimeFolder();

}  // namespace win
