#include "platform/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace win {

namespace {

// A folder of this user only: made with mode 0700 when missing, refused when it is a
// link or someone else's.
bool OwnFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0077) == 0;
}

}  // namespace

std::string UserRuntimeFolder(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base;
    if (runtime && *runtime) {
        base = runtime;
    } else {
        base = "/tmp/vantor-" + std::to_string(getuid());
        if (!OwnFolder(base)) return std::string();
    }
    const std::string folder = base + "/" + name;
    return OwnFolder(folder) ? folder : std::string();
}

}  // namespace win
