// The share modes of the files this process holds open, in one table for the whole
// process, as the kernel keeps its handles. FileSystem.cpp is its only user: it records
// each handle here when it opens one, asks here before it opens, deletes or renames a
// file, and takes the handle out when it closes.
//
// The table is built as a shared library of its own (libvantorsharing.so). The program
// and the run-time zip and unzip libraries each carry a copy of the platform layer; with
// the table in each copy, a file that a transfer holds would be free for a library's
// extraction. One shared object means one table, whichever copy asks.
//
// Thread-safe: the loop thread and worker threads open files at the same time. A caller
// takes the lock (Lock()) around the file call and its look at the table, so that no
// other thread opens, deletes or renames the file between the two.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/WinTypes.h"

namespace win {

// A file as the table knows it, whatever name it was reached by.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

class FileSharingTable {
public:
    using Guard = std::unique_lock<std::mutex>;

    // The process's one table; it outlives every thread (never destroyed).
    static FileSharingTable& Instance();

    Guard Lock();

    // Whether descriptor fd, just opened on file with access (GENERIC_READ,
    // GENERIC_WRITE) and share (FILE_SHARE_*), may keep it beside the handles that hold
    // it: neither denies what the other does. An open with no access fits always. An
    // entry left under fd's number by a descriptor closed by other means is dropped.
    bool MayOpen(const Guard& guard, int fd, const FileIdentity& file, DWORD access, DWORD share);
    // Records descriptor fd, opened on file; a handle with no access is not recorded.
    void Bind(const Guard& guard, int fd, const FileIdentity& file, DWORD access, DWORD share);
    void Release(const Guard& guard, int fd);
    // Whether a handle holds file without FILE_SHARE_DELETE, so that the file may be
    // neither deleted nor renamed.
    bool RefusesRemoval(const Guard& guard, const FileIdentity& file);
    // Whether a handle without FILE_SHARE_DELETE holds a file that inside takes for one
    // inside a folder (it is given where the file is now, its real path), which then may
    // be neither deleted nor renamed. Costs a look at each handle's path in /proc: fine
    // for the handful a server holds.
    bool RefusesRemovalInside(const Guard& guard, const std::function<bool(const std::string& realPath)>& inside);

private:
    FileSharingTable() = default;

    struct Held {
        FileIdentity file;
        DWORD access;
        DWORD share;
    };

    // Whether descriptor fd still has the file it was recorded with; one closed without
    // CloseHandle may since have been given to another file or a socket.
    static bool StillOpen(int fd, const Held& held);
    // Whether a handle still open on file is one that stands(held); the entries of
    // descriptors closed by other means are dropped on the way.
    template <typename Predicate>
    bool AnyHandleOf(const FileIdentity& file, Predicate stands);

    std::mutex m_mutex;
    std::map<int, Held> m_handles;  // by descriptor
};

}  // namespace win
