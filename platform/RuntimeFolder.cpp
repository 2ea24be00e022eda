/*
 * Finds the per-user folder for session-lived files: $XDG_RUNTIME_DIR when set and non-empty, else
 * /tmp/vantor-<uid>, accepted only once OwnPrivateFolder has checked it. UserRuntimeFolder builds
 * its subfolders on RuntimeFolder, and ProvideRuntimeFolder exports the fallback so later calls
 * take the environment branch.
 */
#include "platform/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace win {

namespace {

bool SessionNamesRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime;
}

}  // namespace

bool OwnPrivateFolder(const std::string& path) {
    // EEXIST passes because the folder may already exist; the checks below then decide, since
    // mkdir's mode applies only to a new folder.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat rather than stat, so a link is seen as a link and fails S_ISDIR.
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0077) == 0;
}

std::string RuntimeFolder() {
    // The session's folder is taken as named, without the ownership checks.
    if (SessionNamesRuntimeFolder()) return std::getenv("XDG_RUNTIME_DIR");
    const std::string fallback = "/tmp/vantor-" + std::to_string(getuid());
    return OwnPrivateFolder(fallback) ? fallback : std::string();
}

std::string UserRuntimeFolder(const std::string& name) {
    const std::string base = RuntimeFolder();
    if (base.empty()) return std::string();
    const std::string folder = base + "/" + name;
    return OwnPrivateFolder(folder) ? folder : std::string();
}

std::string RuntimeFileName(const std::string& name) {
    std::string file;
    for (char c : name) {
        if (c == '/') file += "%2F";
        else if (c == '%') file += "%25";
        else file += c;
    }
    // "a/b%" becomes "a%2Fb%25"; because every '%' is escaped, a lone "%" cannot come from any
    // non-empty name.
    return file.empty() ? std::string("%") : file;
}

void ProvideRuntimeFolder() {
    if (SessionNamesRuntimeFolder()) return;
    const std::string folder = RuntimeFolder();
    if (!folder.empty()) setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

}  // namespace win
