// The top-level windows of the user's running programs, as the windowing API's
// FindWindow sees them across processes: each process publishes its top-level windows'
// class names and titles in a small registry in the user's runtime folder
// (RuntimeFolder.h) under vantor-windows/, one file per window. Entries of processes
// that are gone are ignored and removed.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace win {

// Publishes (or updates) a window of this process; false when the registry cannot be
// written (the window then stays unknown to other processes).
bool PublishTopLevelWindow(HWND window, const std::string& className, const std::string& title);
void WithdrawTopLevelWindow(HWND window);
// Whether a running process (this one included) has a top-level window of className
// whose title is title.
bool FindTopLevelWindow(const std::string& className, const std::string& title);
// The folder of the registry; created (mode 0700) when missing. Empty when it cannot be
// had safely (not a folder of this user).
std::string TopWindowsFolder();

}  // namespace win
