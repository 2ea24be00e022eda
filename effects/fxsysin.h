// What the effect library asks of the system: the display's colour depth, the login
// name of the user and the platform's flags.
#pragma once

#include <string>

// Colour planes times bits per pixel of the display.
int DisplayColorBits();
// The login name of the user; "unknown" when the system cannot tell.
std::string GetLoginUserName();

// The platform's flags, fixed for a program's run. This system behaves as the NT
// family with the new-style (version 4) look.
constexpr bool FxIsWindows95 = false;
constexpr bool FxIsWindowsNT = true;
constexpr bool FxNewStyleControls = true;
