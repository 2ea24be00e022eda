// A reader of shell-link (".lnk") files, standing in for the shell's link object: it
// gives the path a shortcut points to. It reads the published binary layout: a header
// with the link class id and flags, an optional item-id list (skipped), and the link
// information block whose local base path and common path suffix make the target.
//
// The file may come from anyone who can write into a served folder, so every size and
// offset is checked against the bytes actually read, sizes are capped below, and a
// damaged file is refused rather than half read.
#pragma once

#include <cstddef>
#include <string>

#include "platform/PlatformLimits.h"
#include "platform/WinTypes.h"

namespace win {

class ShellLink {
public:
    // Reads a link file (a Windows path). False with GetLastError() set: the file's own
    // error when it cannot be opened or read, ERROR_BAD_FORMAT when it is not a well
    // formed link.
    bool Load(const std::string& fileName);
    // The same on bytes already in memory.
    bool Parse(const std::string& data);

    // Local base path followed by the common path suffix. Empty when the link holds no
    // local path (a link to a network share only, or to a shell item that is no file):
    // such a link has no file-system target. A path of MAX_PATH bytes or more is refused
    // as damaged, since cutting it short could name another file.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace win
