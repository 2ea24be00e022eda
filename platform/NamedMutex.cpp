#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/RuntimeFolder.h"

namespace win {

namespace {

int OpenLockFile(const std::string& path) {
    int fd;
    do fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int Lock(int fd, int operation) {
    int result;
    do result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

HANDLE Fail(int error) {
    SetLastError(ErrorFromErrno(error));
    return 0;
}

}  // namespace

HANDLE CreateMutex(const std::string& name) {
    const std::string folder = UserRuntimeFolder("vantor-mutex");
    if (folder.empty()) return Fail(EACCES);
    // Any name is allowed, as for the windowing API's mutexes.
    const std::string path = folder + "/" + RuntimeFileName(name);
    int fd = OpenLockFile(path);
    if (fd < 0) return Fail(errno);
    // Descriptor 0 reads as "no handle": move it out of the way.
    if (fd == 0) {
        int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
        ::close(fd);
        if (moved < 0) return Fail(errno);
        fd = moved;
    }
    // The test for "first" and the taking of the shared lock happen under a guard lock,
    // so no other process sees the gap while this one turns its exclusive lock into a
    // shared one (the kernel does not convert flock locks atomically).
    int guard = OpenLockFile(path + ".guard");
    if (guard < 0 || Lock(guard, LOCK_EX) != 0) {
        int error = errno;
        if (guard >= 0) ::close(guard);
        ::close(fd);
        return Fail(error);
    }
    const bool first = Lock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool held = Lock(fd, LOCK_SH | LOCK_NB) == 0;
    int error = errno;
    ::close(guard);  // releases the guard
    if (!held) {
        ::close(fd);
        return Fail(error);
    }
    SetLastError(first ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return static_cast<HANDLE>(fd);
}

}  // namespace win
