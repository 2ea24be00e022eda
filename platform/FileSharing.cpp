/*
 * Records, for the whole process, the access and share mode of each descriptor, keyed by
 * descriptor number and compared by device and inode. A caller takes Lock(), asks MayOpen or a
 * removal question, and then calls Bind, all under that one guard; Release drops the entry when
 * the descriptor closes. Entries whose descriptor was closed elsewhere or reused are found by
 * fstat and erased during lookups.
 */
#include "platform/FileSharing.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"

namespace win {

namespace {

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
}

// Whether a handle that wants `wanted` access is denied by one that shares `shared`.
bool DeniedBy(DWORD wanted, DWORD shared) {
    // Example: a holder with GENERIC_READ that shares only FILE_SHARE_READ denies a new
    // GENERIC_WRITE open, because the write bit finds no FILE_SHARE_WRITE.
    return ((wanted & GENERIC_READ) && !(shared & FILE_SHARE_READ)) ||
           ((wanted & GENERIC_WRITE) && !(shared & FILE_SHARE_WRITE));
}

}  // namespace

FileSharingTable& FileSharingTable::Instance() {
    static FileSharingTable& table = *new FileSharingTable;  // outlives the workers at exit
    return table;
}

FileSharingTable::Guard FileSharingTable::Lock() {
    return Guard(m_mutex);
}

bool FileSharingTable::StillOpen(int fd, const Held& held) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && SameFile({st.st_dev, st.st_ino}, held.file);
}

template <typename Predicate>
bool FileSharingTable::AnyHandleOf(const FileIdentity& file, Predicate stands) {
    for (auto it = m_handles.begin(); it != m_handles.end();) {
        // Only entries for the same file that the predicate picks are tested for staleness; erase
        // returns the next iterator, so no entry is skipped.
        if (!SameFile(it->second.file, file) || !stands(it->second)) {
            ++it;
        } else if (StillOpen(it->first, it->second)) {
            return true;
        } else {
            it = m_handles.erase(it);
        }
    }
    return false;
}

bool FileSharingTable::MayOpen(const Guard&, int fd, const FileIdentity& file, DWORD access, DWORD share) {
    m_handles.erase(fd);
    // Only read and write access take part in the check; any other bits are dropped.
    access &= GENERIC_READ | GENERIC_WRITE;
    if (access == 0) return true;
    return !AnyHandleOf(file, [access, share](const Held& held) {
        // The check runs both ways: the new open must fit each holder's share mode, and each
        // holder's access must fit the new share mode.
        return DeniedBy(access, held.share) || DeniedBy(held.access, share);
    });
}

void FileSharingTable::Bind(const Guard&, int fd, const FileIdentity& file, DWORD access, DWORD share) {
    access &= GENERIC_READ | GENERIC_WRITE;
    if (access != 0) m_handles[fd] = {file, access, share};
}

void FileSharingTable::Release(const Guard&, int fd) {
    m_handles.erase(fd);
}

bool FileSharingTable::RefusesRemoval(const Guard&, const FileIdentity& file) {
    return AnyHandleOf(file, [](const Held& held) { return (held.share & FILE_SHARE_DELETE) == 0; });
}

bool FileSharingTable::RefusesRemovalInside(const Guard&,
                                            const std::function<bool(const std::string& realPath)>& inside) {
    for (auto it = m_handles.begin(); it != m_handles.end();) {
        const Held& held = it->second;
        if (held.share & FILE_SHARE_DELETE) {
            ++it;
            continue;
        }
        if (!StillOpen(it->first, held)) {
            it = m_handles.erase(it);
            continue;
        }
        // Where the file is now, whatever it was opened as.
        char path[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(it->first);
        // One byte is held back from the buffer; readlink writes no terminating NUL, so the
        // returned length bounds the string.
        ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
        if (length > 0 && inside(std::string(path, static_cast<std::size_t>(length)))) return true;
        ++it;
    }
    return false;
}

}  // namespace win
