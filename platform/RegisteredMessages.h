// Message numbers registered by name (RegisterWindowMessage): the same name gives the
// same number for the life of the process, from the range 0xC000-0xFFFF.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace win {

// 0 when the name is empty or the range is used up.
UINT RegisterWindowMessage(const std::string& name);

}  // namespace win
