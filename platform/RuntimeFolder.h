// The user's private runtime folder: where the program keeps what lives only while the
// user's session runs (the registry of top-level windows, the toolkit's runtime files).
// It is $XDG_RUNTIME_DIR when the session names one, else /tmp/vantor-<uid>.
#pragma once

#include <string>

namespace win {

// Creates path with mode 0700 when missing; true when it is a folder of this user that
// nobody else may enter and not a link, so another user cannot plant files in it.
bool OwnPrivateFolder(const std::string& path);
// The runtime folder; empty when the fallback cannot be had safely.
std::string RuntimeFolder();
// When the session names no runtime folder (a service, a container, a plain shell),
// names the fallback in XDG_RUNTIME_DIR, so that the toolkit uses it too instead of
// warning and making one of its own.
void ProvideRuntimeFolder();

}  // namespace win
