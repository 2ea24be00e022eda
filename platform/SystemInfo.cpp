/*
 * Answers questions about the process's setting from the user database, the descriptor limits and
 * the allocator; the folder names are fixed texts.
 */
#include "platform/SystemInfo.h"

#include <malloc.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace win {

bool GetUserName(std::string& name) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it sets no bound, so the first try is 1024 bytes.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 1024);
    struct passwd entry {};
    struct passwd* found = nullptr;
    int error;
    // ERANGE means the entry does not fit the buffer: the buffer is doubled and the lookup
    // repeated.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found || !found->pw_name) return false;
    name = found->pw_name;
    return true;
}

unsigned long RaiseOpenFileLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur != limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // An unlimited hard limit is still bounded by the kernel's own: keep the old one.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    // When raising fails, the unchanged soft limit is returned; 0 only when the limits cannot be
    // read.
    return static_cast<unsigned long>(limit.rlim_cur);
}

std::string GetWindowsDirectory() {
    return "C:\\WINDOWS";
}

std::string GetSystemDirectory() {
    return "C:\\WINDOWS\\SYSTEM32";
}

void ReleaseFreeMemory() {
    ::malloc_trim(0);
}

}  // namespace win
