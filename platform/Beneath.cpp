#include "platform/Beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "platform/Paths.h"

namespace win {

namespace {

std::atomic<bool> g_forceWalk{false};

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

int FailFd(DWORD error) {
    SetLastError(error);
    return -1;
}

// The steps of relative, "." and empty ones left out, each ".." taking away the step
// before it (as the client's view of its folders takes them); false when a ".." would
// climb above the folder, or a NUL would end a name early.
bool StepsOf(const std::string& relative, std::deque<std::string>& steps) {
    if (relative.find('\0') != std::string::npos) return Fail(ERROR_INVALID_NAME);
    std::string step;
    for (std::size_t i = 0; i <= relative.size(); ++i) {
        if (i < relative.size() && !IsPathSeparator(relative[i])) {
            step += relative[i];
            continue;
        }
        if (step == "..") {
            if (steps.empty()) return Fail(ERROR_ACCESS_DENIED);
            steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        step.clear();
    }
    return true;
}

std::string Joined(const std::deque<std::string>& steps) {
    std::string path;
    for (const std::string& step : steps) path += (path.empty() ? "" : "/") + step;
    return path.empty() ? "." : path;
}

// The descriptors of the folders a walk has entered beneath its root; the root itself is
// the caller's.
class WalkedFolders {
public:
    explicit WalkedFolders(int root) : m_root(root) {}
    ~WalkedFolders() { Clear(); }
    WalkedFolders(const WalkedFolders&) = delete;
    WalkedFolders& operator=(const WalkedFolders&) = delete;

    int Current() const { return m_entered.empty() ? m_root : m_entered.back(); }
    bool AtRoot() const { return m_entered.empty(); }
    void Enter(int fd) { m_entered.push_back(fd); }
    void Leave() {
        ::close(m_entered.back());
        m_entered.pop_back();
    }
    void Clear() {
        while (!m_entered.empty()) Leave();
    }

private:
    int m_root;
    std::vector<int> m_entered;
};

// The text of the link name in folder; with an empty name, of the link that folder is
// (opened with O_PATH | O_NOFOLLOW).
bool ReadLinkText(int folder, const char* name, std::string& text) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlinkat(folder, name, buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return false;
    text.assign(buffer, static_cast<std::size_t>(length));
    return true;
}

// The walk for kernels without openat2, and for the absolute links that its confinement
// refuses: one step at a time from the folder, never following a link by the kernel. A
// link's text takes its place among the steps still to come; an absolute one goes back to
// the folder when it names a place in it, and fails otherwise. A ".." goes up from where
// the walk really is, never above the folder.
int WalkBeneath(const BeneathFolder& folder, std::deque<std::string> steps, int flags, unsigned mode) {
    const bool followLast = (flags & O_NOFOLLOW) == 0;
    WalkedFolders walked(folder.Descriptor());
    int links = 0;
    // A link met on the way: its text replaces it among the steps.
    const auto follow = [&](const std::string& text) {
        if (++links > kMaxLinksFollowed || text.empty()) return Fail(ERROR_ACCESS_DENIED);
        std::string rest = text;
        if (text[0] == '/') {
            const std::string& root = folder.RealPath();
            if (root != "/" && !PosixPathWithin(text, root)) return Fail(ERROR_ACCESS_DENIED);
            rest = root == "/" ? text : text.substr(root.size());
            walked.Clear();
        }
        std::deque<std::string> target;
        for (std::size_t start = 0; start <= rest.size();) {
            std::size_t end = rest.find('/', start);
            if (end == std::string::npos) end = rest.size();
            std::string step = rest.substr(start, end - start);
            if (!step.empty() && step != ".") target.push_back(step);
            start = end + 1;
        }
        steps.insert(steps.begin(), target.begin(), target.end());
        return true;
    };
    while (!steps.empty()) {
        const std::string step = std::move(steps.front());
        steps.pop_front();
        if (step == "..") {
            if (walked.AtRoot()) return FailFd(ERROR_ACCESS_DENIED);
            walked.Leave();
            continue;
        }
        if (!steps.empty()) {
            const int fd = ::openat(walked.Current(), step.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) return FailFd(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
            struct stat st;
            if (::fstat(fd, &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) {
                ::close(fd);
                return FailFd(ERROR_PATH_NOT_FOUND);
            }
            if (S_ISDIR(st.st_mode)) {
                walked.Enter(fd);
                continue;
            }
            std::string text;
            const bool read = ReadLinkText(fd, "", text);
            ::close(fd);
            if (!read || !follow(text)) return FailFd(read ? GetLastError() : ERROR_ACCESS_DENIED);
            continue;
        }
        // The last step: opened as asked, but never through a link by the kernel.
        const int fd = ::openat(walked.Current(), step.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
        const int openError = errno;
        if (!followLast) return fd >= 0 ? fd : FailFd(ErrorFromErrno(openError));
        std::string text;
        bool read = false;
        if (fd >= 0) {
            // Only an open with O_PATH takes a link itself.
            struct stat st;
            if (!(flags & O_PATH) || ::fstat(fd, &st) != 0 || !S_ISLNK(st.st_mode)) return fd;
            read = ReadLinkText(fd, "", text);
            ::close(fd);
        } else {
            // A link refused by O_NOFOLLOW (ELOOP), or by O_DIRECTORY (ENOTDIR).
            struct stat st;
            const bool isLink = (openError == ELOOP || openError == ENOTDIR) &&
                                ::fstatat(walked.Current(), step.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISLNK(st.st_mode);
            if (!isLink) return FailFd(ErrorFromErrno(openError));
            read = ReadLinkText(walked.Current(), step.c_str(), text);
        }
        if (!read) {
            // No link any more: the name changed meanwhile; it is looked at again.
            if (++links > kMaxLinksFollowed) return FailFd(ERROR_ACCESS_DENIED);
            steps.push_front(step);
            continue;
        }
        if (!follow(text)) return -1;
    }
    // The walk ended on a folder (the folder itself, or after a ".."): that is the entry.
    const int fd = ::openat(walked.Current(), ".", (flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW)) | O_CLOEXEC);
    return fd >= 0 ? fd : FailFd(ErrorFromErrno(errno));
}

// Whether the kernel confines opens with openat2: asked once, by opening the current folder
// beneath itself. A kernel older than 5.6 says ENOSYS, a sandbox may say EPERM.
bool KernelConfines() {
    static const bool confines = [] {
        open_how how{};
        how.flags = O_PATH | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
        if (fd >= 0) ::close(static_cast<int>(fd));
        return fd >= 0;
    }();
    return confines;
}

// openat2 confined beneath folder; -1 with errno as it says. EAGAIN (a rename somewhere
// may have raced with a ".." of the walk) is tried again a few times.
int OpenConfined(int folder, const std::string& relative, int flags, unsigned mode) {
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0;; ++attempt) {
        const long fd = ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
        if (fd >= 0 || errno != EAGAIN || attempt == 8) return static_cast<int>(fd);
    }
}

// What is missing on the way to steps beneath folder, which the kernel did not find: the
// last step itself (ERROR_FILE_NOT_FOUND), or a folder before it (ERROR_PATH_NOT_FOUND).
DWORD MissingStep(const BeneathFolder& folder, std::deque<std::string> steps) {
    steps.pop_back();
    const int parent = OpenConfined(folder.Descriptor(), Joined(steps), O_PATH | O_DIRECTORY, 0);
    if (parent < 0) return ERROR_PATH_NOT_FOUND;
    ::close(parent);
    return ERROR_FILE_NOT_FOUND;
}

}  // namespace

// --- The folder -----------------------------------------------------------------------

BeneathFolder::BeneathFolder(int fd) : m_fd(fd) {}

BeneathFolder::~BeneathFolder() {
    ::close(m_fd);
}

std::shared_ptr<const BeneathFolder> BeneathFolder::Open(const std::string& path) {
    const auto none = [](DWORD error) {
        SetLastError(error);
        return std::shared_ptr<const BeneathFolder>();
    };
    if (path.find('\0') != std::string::npos) return none(ERROR_INVALID_NAME);
    const std::string posixPath = ToPosixPath(path);
    if (posixPath.empty()) return none(ERROR_PATH_NOT_FOUND);
    const int fd = ::open(posixPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return none(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return Held(fd);
}

std::shared_ptr<const BeneathFolder> BeneathFolder::OfDescriptor(int descriptor) {
    // Reopened through the descriptor itself ("." of it), never through a path.
    const int fd = descriptor < 0 ? -1 : ::openat(descriptor, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(descriptor < 0 ? ERROR_INVALID_HANDLE : ErrorFromErrno(errno));
        return nullptr;
    }
    return Held(fd);
}

std::shared_ptr<const BeneathFolder> BeneathFolder::Within(const BeneathFolder& folder, const std::string& relative) {
    const int fd = OpenBeneath(folder, relative, O_PATH | O_DIRECTORY);
    return fd < 0 ? nullptr : Held(fd);
}

std::shared_ptr<const BeneathFolder> BeneathFolder::Held(int fd) {
    SetLastError(ERROR_SUCCESS);
    return std::shared_ptr<const BeneathFolder>(new BeneathFolder(fd));
}

const std::string& BeneathFolder::RealPath() const {
    // The kernel names the folder it holds: no link on the way can change that.
    std::call_once(m_realPathAsked, [this] {
        char real[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(m_fd);
        const ssize_t length = ::readlink(link.c_str(), real, sizeof real);
        if (length > 0 && static_cast<std::size_t>(length) < sizeof real && real[0] == '/')
            m_realPath.assign(real, static_cast<std::size_t>(length));
    });
    return m_realPath;
}

// --- Opens beneath it -------------------------------------------------------------------

int OpenBeneath(const BeneathFolder& folder, const std::string& relative, int flags, unsigned mode) {
    std::deque<std::string> steps;
    if (!StepsOf(relative, steps)) return -1;
    if (!g_forceWalk && KernelConfines()) {
        const int fd = OpenConfined(folder.Descriptor(), Joined(steps), flags, mode);
        if (fd >= 0) {
            SetLastError(ERROR_SUCCESS);
            return fd;
        }
        // EXDEV: a link that leaves, or an absolute one, which may still lead inside: the walk
        // tells the two apart. ELOOP: a magic link, too many links, or a link as the last
        // step under O_NOFOLLOW: the walk answers each as it should.
        if (errno == ENOENT) return FailFd(MissingStep(folder, steps));
        if (errno != EXDEV && errno != ELOOP) return FailFd(ErrorFromErrno(errno));
    }
    return WalkBeneath(folder, std::move(steps), flags, mode);
}

namespace {

bool OpensBeneath(const BeneathFolder& folder, const std::string& relative, int flags) {
    const int fd = OpenBeneath(folder, relative, O_PATH | flags);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

bool IsFolderBeneath(const BeneathFolder& folder, const std::string& relative) {
    return OpensBeneath(folder, relative, O_DIRECTORY);
}

bool IsEntryBeneath(const BeneathFolder& folder, const std::string& relative) {
    return OpensBeneath(folder, relative, 0);
}

// --- One entry ----------------------------------------------------------------------------

EntryBeneath::~EntryBeneath() {
    if (m_parent >= 0) ::close(m_parent);
}

EntryBeneath::EntryBeneath(EntryBeneath&& other) noexcept
    : m_parent(std::exchange(other.m_parent, -1)), m_name(std::move(other.m_name)) {}

EntryBeneath& EntryBeneath::operator=(EntryBeneath&& other) noexcept {
    if (this != &other) {
        if (m_parent >= 0) ::close(m_parent);
        m_parent = std::exchange(other.m_parent, -1);
        m_name = std::move(other.m_name);
    }
    return *this;
}

bool EntryBeneath::Open(const BeneathFolder& folder, const std::string& relative) {
    std::deque<std::string> steps;
    if (!StepsOf(relative, steps)) return false;
    if (steps.empty()) return Fail(ERROR_ACCESS_DENIED);
    std::string name = std::move(steps.back());
    steps.pop_back();
    const int parent = OpenBeneath(folder, Joined(steps), O_PATH | O_DIRECTORY);
    if (parent < 0) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (m_parent >= 0) ::close(m_parent);
    m_parent = parent;
    m_name = std::move(name);
    SetLastError(ERROR_SUCCESS);
    return true;
}

void ForceBeneathWalk(bool force) {
    g_forceWalk = force;
}

}  // namespace win
