// Temporary files in the manner of GetTempPath/GetTempFileName (deletion is
// FileSystem.h's DeleteFile). Names are POSIX paths.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace win {

// The folder for temporary files: $TMPDIR when set, else "/tmp", with a trailing '/'.
std::string GetTempPath();

// unique = 0: makes a name "<folder>/<prefix, at most 3 characters><hex>.tmp" that no
// file has, creates that file empty and returns its number; another unique makes the
// name with that number and creates nothing. Returns 0 on failure (the name is then "").
UINT GetTempFileName(const std::string& folder, const std::string& prefix, UINT unique,
                     std::string& fileName);

}  // namespace win
