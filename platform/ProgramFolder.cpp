#include "platform/ProgramFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/Paths.h"

namespace win {

namespace {

// The running executable's path through /proc, which survives a moved or renamed
// build folder; argv[0] would not.
std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::string();
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

std::string ProgramFolder() {
    const char* home = std::getenv("VANTOR_HOME");
    if (home && *home) return WithoutTrailingSlash(home);
    std::string executable = ExecutablePath();
    std::size_t slash = executable.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : executable.substr(0, slash);
}

std::string ProgramFile() {
    const std::string executable = ExecutablePath();
    const std::string folder = ProgramFolder();
    std::size_t slash = executable.rfind('/');
    if (folder.empty() || slash == std::string::npos) return std::string();
    return (folder == "/" ? folder : folder + "/") + executable.substr(slash + 1);
}

}  // namespace win
