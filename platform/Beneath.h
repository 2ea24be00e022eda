// Files reached beneath a folder held open, never by a path text checked earlier. A
// client's account folders (its home, its virtual folders) are each opened once; every
// path a command names is then resolved from that folder's descriptor by the kernel's
// confinement (openat2 with RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS), so that a link whose
// target leaves the folder fails at once, however the names on the way are renamed or
// swapped for links meanwhile. Where the kernel has no openat2 (older than 5.6, or a
// sandbox that refuses it), the path is walked a step at a time with O_NOFOLLOW, each
// link's text judged against the folder before it is followed.
//
// A link that stays beneath the folder is followed, an absolute one too when its target
// lies in the folder as it was opened (the kernel's confinement refuses absolute links,
// so those are walked). Relative paths are steps separated by '/' or '\'; "" and "."
// name the folder itself; ".." goes up, but never above the folder.
//
// Every call reports failure through GetLastError() (FileSystem.h): a path that leads
// out of the folder gives ERROR_ACCESS_DENIED, a missing entry ERROR_FILE_NOT_FOUND, a
// missing folder on the way ERROR_PATH_NOT_FOUND. Any thread may call them.
#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace win {

// One folder held open, the root of the opens beneath it. Shared by whoever resolves
// paths beneath it (a client's session, a copy running on the pool); closed with the
// last owner.
class BeneathFolder : public std::enable_shared_from_this<BeneathFolder> {
public:
    // Opens the folder that path (a Windows path) names, every link on its way followed:
    // the folder as the administrator set it. nullptr when it is no folder.
    static std::shared_ptr<const BeneathFolder> Open(const std::string& path);
    // Another hold on the folder that descriptor (held open in this process by someone
    // else) is: a descriptor of its own on that very folder, whatever its path has become.
    // nullptr when it is no folder.
    static std::shared_ptr<const BeneathFolder> OfDescriptor(int descriptor);
    // The folder that relative names beneath folder (OpenBeneath's rules), held open from
    // now on: whatever is renamed or swapped in its place later, this stays that folder.
    // nullptr when there is none, or it leads out (ERROR_ACCESS_DENIED).
    static std::shared_ptr<const BeneathFolder> Within(const BeneathFolder& folder, const std::string& relative);
    ~BeneathFolder();
    BeneathFolder(const BeneathFolder&) = delete;
    BeneathFolder& operator=(const BeneathFolder&) = delete;

    int Descriptor() const { return m_fd; }
    // Its POSIX real path, as the kernel names the folder when first asked (an absolute
    // link that names it, or a place in it, stays beneath it); "" when the kernel names
    // none. Asked for only by the few that need it, so that holding a folder (a login, a
    // listing) costs one open.
    const std::string& RealPath() const;

private:
    // The folder fd is (owned from here on).
    explicit BeneathFolder(int fd);
    static std::shared_ptr<const BeneathFolder> Held(int fd);
    int m_fd;
    mutable std::once_flag m_realPathAsked;
    mutable std::string m_realPath;
};

using FolderRef = std::shared_ptr<const BeneathFolder>;

// The descriptor of the entry that relative names beneath folder, opened with the open(2)
// flags given (O_CLOEXEC is always added; O_CREAT makes a missing last step), every link
// on the way followed only while it stays beneath the folder; -1 on failure. With
// O_NOFOLLOW a link in the last step is not followed (ELOOP, as open(2) says, or the link
// itself with O_PATH).
int OpenBeneath(const BeneathFolder& folder, const std::string& relative, int flags, unsigned mode = 0);

// Whether relative names a folder beneath folder, reached as OpenBeneath reaches it: a
// command that enters or lists a folder checks so before it takes it. Fails as OpenBeneath
// does (an entry that is no folder too).
bool IsFolderBeneath(const BeneathFolder& folder, const std::string& relative);
// The same for an entry of any kind: whether relative leads to one beneath folder.
bool IsEntryBeneath(const BeneathFolder& folder, const std::string& relative);

// One entry of a folder opened beneath an account folder: the descriptor of the folder
// that holds it, and its own name there (one step, no separator). The calls that take an
// entry act on that name in that folder: a link there is the link itself. Owns the
// descriptor.
class EntryBeneath {
public:
    EntryBeneath() = default;
    ~EntryBeneath();
    EntryBeneath(EntryBeneath&& other) noexcept;
    EntryBeneath& operator=(EntryBeneath&& other) noexcept;
    EntryBeneath(const EntryBeneath&) = delete;
    EntryBeneath& operator=(const EntryBeneath&) = delete;

    // The entry of relative beneath folder: its folder opened beneath it. The folder
    // itself ("" or ".") is no entry of a folder beneath it: ERROR_ACCESS_DENIED.
    bool Open(const BeneathFolder& folder, const std::string& relative);

    int Parent() const { return m_parent; }
    const std::string& Name() const { return m_name; }

private:
    int m_parent = -1;
    std::string m_name;
};

// Resolve by the step-by-step walk whether or not the kernel has openat2: for the tests
// of systems without it.
void ForceBeneathWalk(bool force);

}  // namespace win
