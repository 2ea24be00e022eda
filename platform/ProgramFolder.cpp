/*
 * Finds the program's folders on the POSIX file system. The executable's path comes from /proc.
 * The program folder is VANTOR_HOME when that is set, else the executable's folder. The
 * configuration folder comes from XDG_CONFIG_HOME, else HOME, else the password entry's home
 * folder.
 */
#include "platform/ProgramFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/Paths.h"
#include "platform/PlatformLimits.h"

namespace win {

namespace {

// The running executable's path through /proc, which survives a moved or renamed
// build folder; argv[0] would not.
std::string ExecutablePath() {
    std::vector<char> buffer(kExecutablePathBufferSize);
    // readlink writes no terminating zero; a length that fills the whole buffer may be cut short,
    // so it is treated as a failure.
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::string();
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// An absolute folder named by the environment variable, or empty.
std::string AbsoluteFolderFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An unset or relative value is ignored, so that the caller falls back to its next choice.
    if (!value || value[0] != '/') return std::string();
    return WithoutTrailingSlash(value);
}

std::string HomeFolder() {
    std::string home = AbsoluteFolderFromEnvironment("HOME");
    if (!home.empty()) return home;
    const passwd* entry = ::getpwuid(::getuid());
    // With neither HOME nor a password entry, "/tmp" is the home folder.
    return entry && entry->pw_dir ? WithoutTrailingSlash(entry->pw_dir) : std::string("/tmp");
}

}  // namespace

std::string ProgramFileName() {
    std::string executable = ExecutablePath();
    // With no '/', rfind gives npos and npos + 1 is 0, so the whole string is kept; an unreadable
    // path gives "".
    return executable.substr(executable.rfind('/') + 1);
}

std::string ConfigurationFolder() {
    std::string base = AbsoluteFolderFromEnvironment("XDG_CONFIG_HOME");
    if (base.empty()) base = HomeFolder() + "/.config";
    // A base of "/" gives "/vantor" rather than "//vantor".
    return (base == "/" ? std::string() : base) + "/vantor";
}

bool MakeConfigurationFolder() {
    const std::string folder = ConfigurationFolder();
    // Each level in turn, as mkdir -p would; the ones made are the user's alone.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        // Levels that already exist are left with their own modes.
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info;
    // EEXIST is also reported for a file of that name, so the last step checks that a folder is
    // really there.
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ProgramFolder() {
    const char* home = std::getenv("VANTOR_HOME");
    // VANTOR_HOME is used as given, with only its trailing '/'s removed.
    if (home && *home) return WithoutTrailingSlash(home);
    return ExecutableFolder();
}

std::string ExecutableFolder() {
    std::string executable = ExecutablePath();
    std::size_t slash = executable.rfind('/');
    if (slash == std::string::npos) return std::string();
    // An executable directly in "/" gives "/" rather than "".
    return slash == 0 ? std::string("/") : executable.substr(0, slash);
}

std::string ProgramFile() {
    const std::string folder = ProgramFolder();
    const std::string name = ProgramFileName();
    if (folder.empty() || name.empty()) return std::string();
    return (folder == "/" ? folder : folder + "/") + name;
}

}  // namespace win
