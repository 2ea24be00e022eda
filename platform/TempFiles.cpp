/*
 * Builds temporary-file names from a folder, a prefix cut to three characters and a hex number of
 * at most four digits. It either names a given number without touching the disk, or tries numbers
 * until it creates a new empty file.
 */
#include "platform/TempFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace win {

namespace {
std::string NameFor(const std::string& folder, const std::string& prefix, UINT unique) {
    std::string name = folder;
    if (!name.empty() && name.back() != '/') name += '/';
    char number[16];
    // Only the low 16 bits show: unique 0x12345 gives a name ending in "2345.tmp".
    std::snprintf(number, sizeof number, "%X", unique & 0xFFFFu);
    return name + prefix.substr(0, 3) + number + ".tmp";
}
}  // namespace

std::string GetTempPath() {
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder && *folder ? folder : "/tmp";
    if (path.back() != '/') path += '/';
    return path;
}

UINT GetTempFileName(const std::string& folder, const std::string& prefix, UINT unique,
                     std::string& fileName) {
    fileName.clear();
    if (unique != 0) {
        fileName = NameFor(folder, prefix, unique);
        return unique;
    }
    // Numbers start from a value that differs between processes and are tried in turn
    // until one names no file; O_EXCL makes taking a name atomic.
    UINT start = static_cast<UINT>(getpid() * 2654435761u) & 0xFFFFu;
    for (UINT step = 0; step < 0x10000u; ++step) {
        UINT number = (start + step) & 0xFFFFu;
        // Zero is skipped because a return of 0 means failure.
        if (number == 0) continue;
        std::string name = NameFor(folder, prefix, number);
        int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            fileName = name;
            return number;
        }
        // Any error other than an existing file, such as a missing folder, ends the search at
        // once.
        if (errno != EEXIST) return 0;
    }
    return 0;
}

}  // namespace win
