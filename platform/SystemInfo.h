// What a program asks of the system about its setting: the login name of its user, the
// system's folders, the colour depth of the screen, and the open files it may have.
#pragma once

#include <string>

namespace win {

// The login name of the user the program runs as (the user database's entry for the
// real user id); false when the user has no entry.
bool GetUserName(std::string& name);

// The Windows folder and the system folder as drive-letter paths. There are none on
// this system; the names are the usual ones, and nothing here writes into them.
std::string GetWindowsDirectory();
std::string GetSystemDirectory();

// Raises the number of descriptors the process may have open (its soft limit) as far as
// it is allowed (the hard limit): a server holds one or two for every client, and the
// usual soft limit of 1024 is far below the clients it serves. The limit reached.
unsigned long RaiseOpenFileLimit();

// Gives the memory the process has freed back to the system, where the allocator keeps
// it for reuse otherwise (its arenas keep what other threads freed into them, and free
// blocks below their top): the resident size goes down after a burst of large work. Costs
// a walk over the free blocks, so it is for once in a while, not for every free.
void ReleaseFreeMemory();

// Bits per pixel of the screen: the surfaces that windows and bitmaps paint on hold
// 8 bits for each of red, green and blue, whatever the display underneath does.
constexpr int kScreenBitsPerPixel = 24;

}  // namespace win
