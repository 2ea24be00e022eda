#include "platform/ProcessLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/RuntimeFolder.h"

namespace win {

namespace {

std::string LockFilePath(const std::string& Folder, const std::string& Name) {
    return Folder + "/" + RuntimeFileName(Name);
}

// The holder's process number as the file's only line, for whoever looks: the lock holds
// without it, so a failure to write it is let be.
void WriteHolderNumber(int Fd) {
    const std::string number = std::to_string(::getpid()) + "\n";
    if (::ftruncate(Fd, 0) != 0) return;
    if (::pwrite(Fd, number.data(), number.size(), 0) < 0) return;
}

}  // namespace

TProcessLock::TProcessLock(const std::string& Name) {
    const std::string folder = UserRuntimeFolder("vantor-locks");
    if (folder.empty()) {
        m_error = ErrorFromErrno(EACCES);
        return;
    }
    do m_fd = ::open(LockFilePath(folder, Name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        m_error = ErrorFromErrno(errno);
        return;
    }
    int result;
    do result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        if (error == EWOULDBLOCK) m_state = lsHeldElsewhere;
        else m_error = ErrorFromErrno(error);
        return;
    }
    m_state = lsHeld;
    WriteHolderNumber(m_fd);
}

TProcessLock::~TProcessLock() {
    if (m_fd >= 0) ::close(m_fd);
}

TLockState HoldProcessLock(const std::string& Name) {
    // Kept until the process ends, by the lock file's path: a test that moves the runtime
    // folder claims the lock there anew.
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<TProcessLock>> held;
    const std::string folder = UserRuntimeFolder("vantor-locks");
    const std::string key = LockFilePath(folder, Name);
    std::lock_guard<std::mutex> lock(guard);
    if (held.count(key)) return lsHeld;
    auto claim = std::make_unique<TProcessLock>(Name);
    const TLockState state = claim->State();
    if (state == lsHeld) held.emplace(key, std::move(claim));
    else if (state == lsUnavailable) SetLastError(claim->Error());
    return state;
}

}  // namespace win
