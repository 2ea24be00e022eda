#include "platform/ShellApi.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "platform/Paths.h"

namespace win {

namespace {

// ---- Lists and names -------------------------------------------------------------

// "a\0b\0\0" -> {"a", "b"}; the first empty name or the end of the text ends the list.
std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\0', start);
        if (end == std::string::npos) end = list.size();
        if (end == start) break;
        names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The part after the last separator or drive colon.
std::string NameOf(const std::string& path) {
    std::string trimmed = WithoutTrailingSeparators(path);
    std::size_t cut = trimmed.find_last_of("\\/:");
    return cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
}

// The text before the last separator or drive colon (with the colon: "C:" stays "C:").
std::string FolderOf(const std::string& path) {
    std::string trimmed = WithoutTrailingSeparators(path);
    std::size_t cut = trimmed.find_last_of("\\/:");
    if (cut == std::string::npos) return std::string();
    return trimmed[cut] == ':' ? trimmed.substr(0, cut + 1) : trimmed.substr(0, cut);
}

bool HasWildcards(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

bool Exists(const std::string& path) {
    return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// ---- Folders and entries by descriptor -------------------------------------------

// A folder's descriptor, closed with the object.
class Folder {
public:
    explicit Folder(int descriptor = -1) : m_descriptor(descriptor) {}
    ~Folder() {
        if (m_descriptor >= 0) ::close(m_descriptor);
    }
    Folder(Folder&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    Folder& operator=(Folder&& other) noexcept {
        std::swap(m_descriptor, other.m_descriptor);
        return *this;
    }

    bool IsOpen() const { return m_descriptor >= 0; }
    int Descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};

// One name in a folder held open; the folder's descriptor belongs to someone else.
// link: whether it was a link when it was found. A name found as anything else that is a
// link by the time it is acted on was swapped, and fails the operation.
struct Entry {
    int parent;
    std::string name;
    bool link = false;
};

bool Exists(const Entry& entry) {
    return GetFileAttributesAt(entry.parent, entry.name) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const Entry& entry) {
    const DWORD attributes = GetFileAttributesAt(entry.parent, entry.name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder that entry names, opened from its parent without following a link: a
// name that has become a link, or anything but a folder, gives ERROR_ACCESS_DENIED.
Folder OpenFolder(const Entry& entry) {
    const int descriptor =
        ::openat(entry.parent, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) SetLastError(errno == ELOOP || errno == ENOTDIR ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
    return Folder(descriptor);
}

// The folder that relative names beneath folder (links followed while they stay beneath).
Folder OpenFolderBeneath(const BeneathFolder& folder, const std::string& relative) {
    return Folder(OpenBeneath(folder, relative, O_RDONLY | O_DIRECTORY));
}

// The entries of a folder that pattern matches, without "." and "..", each with whether
// it is a link. False with the error set when the folder cannot be read; an empty list
// with ERROR_FILE_NOT_FOUND when nothing matches.
bool FolderEntries(int folder, const std::string& pattern, std::vector<Entry>& entries) {
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFileAt(folder, pattern, &data);
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if (data.cFileName != "." && data.cFileName != "..")
            entries.push_back({folder, data.cFileName, IsSymbolicLinkAt(folder, data.cFileName) != 0});
    } while (FindNextFile(find, &data));
    FindClose(find);
    return true;
}

// The folder that relative names beneath folder, made with every missing folder on the
// way to it, each beneath the folder.
Folder MakeFolders(const BeneathFolder& folder, const std::string& relative) {
    std::string made;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find_first_of("\\/", start);
        if (end == std::string::npos) end = relative.size();
        const std::string step = relative.substr(start, end - start);
        start = end + 1;
        if (step.empty()) continue;
        made += made.empty() ? step : "/" + step;
        EntryBeneath entry;
        if (!entry.Open(folder, made)) return Folder();
        if (!CreateDirectoryAt(entry.Parent(), entry.Name()) && GetLastError() != ERROR_ALREADY_EXISTS) return Folder();
    }
    return OpenFolderBeneath(folder, relative);
}

// The folder that relative names beneath folder; a missing one is made when the
// operation may make folders, else ERROR_PATH_NOT_FOUND.
Folder FolderToWriteIn(const BeneathFolder& folder, const std::string& relative, bool makes) {
    Folder found = OpenFolderBeneath(folder, relative);
    if (found.IsOpen() || !makes) {
        if (!found.IsOpen()) SetLastError(ERROR_PATH_NOT_FOUND);
        return found;
    }
    return MakeFolders(folder, relative);
}

// Where a link named as a source leads, as an entry beneath the same folder: the link
// was decided on where it leads, and that place is copied. A link that leaves the folder
// gives ERROR_ACCESS_DENIED.
bool FollowNamedLink(const BeneathFolder& folder, const std::string& relative, EntryBeneath& entry) {
    const int descriptor = OpenBeneath(folder, relative, O_PATH);
    if (descriptor < 0) return false;
    char target[PATH_MAX];
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), target, sizeof target - 1);
    ::close(descriptor);
    const std::string& root = folder.RealPath();
    const std::string real(target, length > 0 ? static_cast<std::size_t>(length) : 0);
    if (real == root || !PosixPathWithin(real, root)) return Fail(ERROR_ACCESS_DENIED);
    return entry.Open(folder, real.substr(root == "/" ? 1 : root.size() + 1));
}

// Whether the folder open as descriptor is the folder that outer names, or lies inside
// it: walked up by its ".." entries to the root (at most kShellMaxFolderDepth steps
// above the deepest copy; deeper, the copy's own bound stops it).
bool IsSameOrInside(int descriptor, const Entry& outer) {
    struct stat folder {};
    if (::fstatat(outer.parent, outer.name.c_str(), &folder, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(folder.st_mode))
        return false;
    Folder current(::openat(descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int step = 0; current.IsOpen() && step < kShellMaxFolderDepth * 4; ++step) {
        struct stat here {};
        if (::fstat(current.Descriptor(), &here) != 0) return false;
        if (here.st_dev == folder.st_dev && here.st_ino == folder.st_ino) return true;
        Folder above(::openat(current.Descriptor(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat up {};
        if (!above.IsOpen() || ::fstat(above.Descriptor(), &up) != 0 ||
            (up.st_dev == here.st_dev && up.st_ino == here.st_ino))
            return false;
        current = std::move(above);
    }
    return false;
}

// ---- Copy, move, delete ----------------------------------------------------------

// How a copy takes a link it meets. The sources and the target the caller named were
// decided on where they lead, so a link named is followed. A link met on the way (inside
// a folder, matched by a wildcard, or under a source's name in the target folder) was
// decided on by no one: a source is copied as the link it is, so that a copy reads
// nothing outside the folders it was given, and a target is never written through.
enum class Links { Followed, Copied };

class Operation {
public:
    Operation(FILEOP_FLAGS flags, LPPROGRESS_ROUTINE progress) : m_flags(flags), m_progress(std::move(progress)) {}

    bool Replaces() const { return (m_flags & FOF_NOCONFIRMATION) != 0; }
    bool MakesFolders() const { return (m_flags & (FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR)) != 0; }
    bool ToTrash() const { return (m_flags & FOF_ALLOWUNDO) != 0; }

    bool Copy(const Entry& from, const Entry& to, int depth = 0) const;
    bool Move(const Entry& from, const Entry& to, int depth = 0) const;
    // posixPath: where the entry was, for the trash's record.
    bool Delete(const Entry& entry, const std::string& posixPath) const;

private:
    FILEOP_FLAGS m_flags;
    LPPROGRESS_ROUTINE m_progress;
};

bool DeleteTree(const Entry& entry, int depth = 0) {
    // A link (to a file or a folder) and a file go at once: DeleteFileAt never follows.
    if (DeleteFileAt(entry.parent, entry.name)) return true;
    if (GetLastError() != ERROR_ACCESS_DENIED || !IsFolder(entry)) return false;
    if (depth >= kShellMaxFolderDepth) return Fail(ERROR_FILENAME_EXCED_RANGE);
    const Folder folder = OpenFolder(entry);
    std::vector<Entry> inside;
    if (!folder.IsOpen() || !FolderEntries(folder.Descriptor(), "*", inside)) return false;
    for (const Entry& inner : inside)
        if (!DeleteTree(inner, depth + 1)) return false;
    return RemoveDirectoryAt(entry.parent, entry.name);
}

// A named source that is a link was followed before (FollowNamedLink); a link found in a
// folder is copied as the link it is. One that was no link when it was found is never
// followed: CopyFileAt refuses it, and so does OpenFolder.
bool Operation::Copy(const Entry& from, const Entry& to, int depth) const {
    if (depth >= kShellMaxFolderDepth) return Fail(ERROR_FILENAME_EXCED_RANGE);
    if (depth > 0 && IsSymbolicLinkAt(to.parent, to.name)) return Fail(ERROR_ALREADY_EXISTS);
    if (from.link) return CopySymbolicLinkAt(from.parent, from.name, to.parent, to.name);
    const DWORD attributes = GetFileAttributesAt(from.parent, from.name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    const bool targetExists = Exists(to);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        if (targetExists && (IsFolder(to) || !Replaces())) return Fail(ERROR_ALREADY_EXISTS);
        return CopyFileAt(from.parent, from.name, to.parent, to.name, m_progress, 0);
    }
    if (targetExists && !IsFolder(to)) return Fail(ERROR_ALREADY_EXISTS);
    const Folder source = OpenFolder(from);
    if (!source.IsOpen()) return false;
    if (!targetExists && !CreateDirectoryAt(to.parent, to.name)) return false;
    const Folder copy = OpenFolder(to);
    std::vector<Entry> inside;
    if (!copy.IsOpen() || !FolderEntries(source.Descriptor(), "*", inside)) return false;
    for (const Entry& inner : inside)
        if (!Copy(inner, {copy.Descriptor(), inner.name}, depth + 1)) return false;
    return true;
}

bool Operation::Move(const Entry& from, const Entry& to, int depth) const {
    if (depth >= kShellMaxFolderDepth) return Fail(ERROR_FILENAME_EXCED_RANGE);
    if (depth > 0 && IsSymbolicLinkAt(to.parent, to.name)) return Fail(ERROR_ALREADY_EXISTS);
    const DWORD attributes = GetFileAttributesAt(from.parent, from.name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsSymbolicLinkAt(from.parent, from.name);
    // A folder that goes entry by entry (merged, or to another file system) would stop
    // at a held file half way; it stays whole instead.
    if (folder && depth == 0 && !CheckRemovableAt(from.parent, from.name)) return false;
    if (!Exists(to)) {
        if (MoveFileAt(from.parent, from.name, to.parent, to.name)) return true;
        if (GetLastError() != ERROR_NOT_SAME_DEVICE) return false;
        // Another file system: copied whole, then the source removed. A copy that stops
        // half way is taken back, and so is a file whose source stays: a failed move
        // moves nothing.
        const bool copied = Copy(from, to, depth);
        if (copied && DeleteTree(from)) return true;
        const DWORD error = GetLastError();
        if (!copied || !folder) DeleteTree(to);
        return Fail(error);
    }
    if (folder != IsFolder(to)) return Fail(ERROR_ALREADY_EXISTS);
    if (!folder) {
        if (!Replaces()) return Fail(ERROR_ALREADY_EXISTS);
        // The file in the way goes first (unless a handle holds it or it is read-only).
        if (!DeleteFileAt(to.parent, to.name)) return false;
        return Move(from, to, depth);
    }
    // A folder onto a folder: merged entry by entry, then the emptied source removed.
    const Folder source = OpenFolder(from);
    const Folder target = OpenFolder(to);
    std::vector<Entry> inside;
    if (!source.IsOpen() || !target.IsOpen() || !FolderEntries(source.Descriptor(), "*", inside)) return false;
    for (const Entry& inner : inside)
        if (!Move(inner, {target.Descriptor(), inner.name}, depth + 1)) return false;
    return RemoveDirectoryAt(from.parent, from.name);
}

// ---- Trash -----------------------------------------------------------------------

// The home trash of the desktop's trash layout, as a Windows path; empty when there is
// no home or no drive holds it (then nothing can be put there).
std::string TrashFolder() {
    std::string base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && dataHome[0] == '/')
        base = dataHome;
    else if (home && home[0] == '/')
        base = std::string(home) + "/.local/share";
    else
        return std::string();
    std::string folder = ToWindowsPath(WithoutTrailingSlash(base) + "/Trash");
    return folder.size() >= 2 && folder[1] == ':' ? folder : std::string();
}

// The deepest folder above path that exists, opened by its path (links on the way
// followed: the text is trusted that far), and the rest of path beneath it.
bool BeneathDeepestFolder(const std::string& path, ShellPathBeneath& beneath) {
    std::string rest = NameOf(path);
    std::string folder = FolderOf(path);
    for (;;) {
        const std::string opened = folder.empty() ? std::string(".") : folder.back() == ':' ? folder + "\\" : folder;
        if (FolderRef held = BeneathFolder::Open(opened)) {
            beneath = {std::move(held), rest};
            return true;
        }
        const std::string above = FolderOf(folder);
        if (folder.empty() || above == folder) return Fail(ERROR_PATH_NOT_FOUND);
        rest = NameOf(folder) + "\\" + rest;
        folder = above;
    }
}

// The Path key's value: the absolute path, bytes outside the URI's unreserved set
// written as %XX.
std::string EscapedPath(const std::string& posixPath) {
    static const char* const unreserved = "-_.!~*'()/";
    std::string escaped;
    for (unsigned char c : posixPath) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::string(unreserved).find(static_cast<char>(c)) != std::string::npos) {
            escaped += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    return escaped;
}

std::string TrashInfo(const std::string& posixPath) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[64];
    std::snprintf(date, sizeof date, "%04u-%02u-%02uT%02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return "[Trash Info]\nPath=" + EscapedPath(posixPath) + "\nDeletionDate=" + date + "\n";
}

// The trash, its "files" and "info" folders made when missing.
struct Trash {
    ShellPathBeneath base;
    Folder files;
    Folder info;
};

// A path in the trash, beneath its deepest folder that existed.
std::string InTrash(const Trash& trash, const std::string& relative) {
    return trash.base.Relative.empty() ? relative : trash.base.Relative + "\\" + relative;
}

bool OpenTrash(Trash& trash) {
    const std::string folder = TrashFolder();
    if (folder.empty() || !BeneathDeepestFolder(folder + "\\files", trash.base)) return false;
    trash.base.Relative = FolderOf(trash.base.Relative);
    trash.files = MakeFolders(*trash.base.Folder, InTrash(trash, "files"));
    trash.info = MakeFolders(*trash.base.Folder, InTrash(trash, "info"));
    return trash.files.IsOpen() && trash.info.IsOpen();
}

// Writes the record under a name that neither "info" nor "files" holds yet; the record,
// made with CREATE_NEW, reserves the name. Empty when no name could be had.
std::string ReserveTrashName(const Trash& trash, const std::string& name, const std::string& posixPath) {
    const std::string info = TrashInfo(posixPath);
    for (int attempt = 1; attempt <= kShellMaxTrashNameAttempts; ++attempt) {
        std::string candidate = attempt == 1 ? name : name + "." + std::to_string(attempt);
        const std::string record = InTrash(trash, "info\\" + candidate + ".trashinfo");
        HANDLE file = CreateFileBeneath(*trash.base.Folder, record, GENERIC_WRITE, 0, CREATE_NEW);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return std::string();
        }
        DWORD written = 0;
        bool ok = WriteFile(file, info.data(), static_cast<DWORD>(info.size()), &written);
        ok = CloseHandle(file) && ok;
        if (ok && !Exists(Entry{trash.files.Descriptor(), candidate})) return candidate;
        DeleteFileAt(trash.info.Descriptor(), candidate + ".trashinfo");
        if (!ok) return std::string();
    }
    return std::string();
}

// Moves the entry into the trash; false when it cannot go there (another file system,
// or the trash itself inside it, which the kernel refuses to move into itself).
bool MoveToTrash(const Entry& entry, const std::string& posixPath) {
    Trash trash;
    if (!OpenTrash(trash)) return false;
    const std::string name = ReserveTrashName(trash, entry.name, posixPath);
    if (name.empty()) return false;
    if (MoveFileAt(entry.parent, entry.name, trash.files.Descriptor(), name)) return true;
    const DWORD error = GetLastError();
    DeleteFileAt(trash.info.Descriptor(), name + ".trashinfo");
    return Fail(error);
}

bool Operation::Delete(const Entry& entry, const std::string& posixPath) const {
    // What the file calls would refuse goes neither into the trash nor half way: a
    // read-only file, a held file, a folder with a held file inside.
    if (!CheckRemovableAt(entry.parent, entry.name)) return false;
    if (ToTrash()) {
        if (MoveToTrash(entry, posixPath)) return true;
        // Taken by another thread since: it stays.
        if (GetLastError() == ERROR_SHARING_VIOLATION) return false;
    }
    return DeleteTree(entry);
}

// ---- The operation ---------------------------------------------------------------

// The sources of an operation, resolved: each entry with the descriptor of its folder,
// held for the operation's time, and the path it had (for the trash's record).
struct Sources {
    std::vector<EntryBeneath> named;
    std::vector<Folder> matchedIn;
    std::vector<Entry> entries;
    std::vector<std::string> posixPaths;
    bool wildcards = false;
};

std::string PosixPathBeneath(const BeneathFolder& folder, const std::string& relative) {
    const std::string& root = folder.RealPath();
    const std::string rest = ForwardSlashes(relative);
    if (rest.empty()) return root;
    return root == "/" ? "/" + rest : root + "/" + rest;
}

// The entry a source names; a link named is followed where Links say so.
bool NamedEntry(const ShellPathBeneath& source, Links links, EntryBeneath& entry) {
    if (!entry.Open(*source.Folder, source.Relative)) return false;
    if (links == Links::Followed && IsSymbolicLinkAt(entry.Parent(), entry.Name()))
        return FollowNamedLink(*source.Folder, source.Relative, entry);
    return true;
}

// Expands one source: itself, or what its wildcards match in its folder (without "."
// and ".."). False with the error set when nothing matches.
bool AddSource(const ShellPathBeneath& source, Links links, Sources& sources) {
    if (!source.Folder) return Fail(ERROR_INVALID_PARAMETER);
    const std::string pattern = NameOf(source.Relative);
    if (!HasWildcards(pattern)) {
        EntryBeneath entry;
        if (!NamedEntry(source, links, entry)) return false;
        if (!Exists(Entry{entry.Parent(), entry.Name()})) return false;
        sources.entries.push_back({entry.Parent(), entry.Name(), IsSymbolicLinkAt(entry.Parent(), entry.Name()) != 0});
        sources.posixPaths.push_back(PosixPathBeneath(*source.Folder, source.Relative));
        sources.named.push_back(std::move(entry));
        return true;
    }
    sources.wildcards = true;
    const std::string folderPart = FolderOf(source.Relative);
    Folder folder = OpenFolderBeneath(*source.Folder, folderPart);
    if (!folder.IsOpen()) return false;
    std::vector<Entry> matched;
    if (!FolderEntries(folder.Descriptor(), pattern, matched)) return false;
    for (const Entry& entry : matched)
        sources.posixPaths.push_back(
            PosixPathBeneath(*source.Folder, folderPart.empty() ? entry.name : folderPart + "/" + entry.name));
    sources.entries.insert(sources.entries.end(), matched.begin(), matched.end());
    sources.matchedIn.push_back(std::move(folder));
    return !matched.empty() || Fail(ERROR_FILE_NOT_FOUND);
}

// Copies or moves every source: into the target folder when there are several sources
// or the target is a folder already, else onto the target's name.
int CopyOrMove(const Operation& operation, bool move, const Sources& sources, const ShellPathBeneath& target) {
    if (!target.Folder) return ERROR_INVALID_PARAMETER;
    Folder into = OpenFolderBeneath(*target.Folder, target.Relative);
    const bool intoFolder = into.IsOpen() || sources.entries.size() > 1 || sources.wildcards;
    const std::string folderPart = intoFolder ? target.Relative : FolderOf(target.Relative);
    Folder folder =
        into.IsOpen() ? std::move(into) : FolderToWriteIn(*target.Folder, folderPart, operation.MakesFolders());
    if (!folder.IsOpen()) return static_cast<int>(GetLastError());
    for (const Entry& source : sources.entries) {
        const Entry to{folder.Descriptor(), intoFolder ? source.name : NameOf(target.Relative)};
        // Only the target named was decided on: a link under a source's name in it was not.
        if (intoFolder && IsSymbolicLinkAt(to.parent, to.name)) return ERROR_ALREADY_EXISTS;
        if (IsSameOrInside(to.parent, source)) return ERROR_INVALID_PARAMETER;
        if (!(move ? operation.Move(source, to) : operation.Copy(source, to))) return static_cast<int>(GetLastError());
    }
    return 0;
}

int Rename(const Operation& operation, const Sources& sources, const ShellPathBeneath& target) {
    if (!target.Folder || sources.entries.size() != 1) return ERROR_INVALID_PARAMETER;
    EntryBeneath to;
    if (!to.Open(*target.Folder, target.Relative)) return static_cast<int>(GetLastError());
    const Entry& source = sources.entries.front();
    if (Exists(Entry{to.Parent(), to.Name()})) return ERROR_ALREADY_EXISTS;
    if (IsSameOrInside(to.Parent(), source)) return ERROR_INVALID_PARAMETER;
    return operation.Move(source, {to.Parent(), to.Name()}) ? 0 : static_cast<int>(GetLastError());
}

int RunOperation(const Operation& operation, UINT function, const Sources& sources, const ShellPathBeneath& target) {
    switch (function) {
    case FO_COPY:
    case FO_MOVE: return CopyOrMove(operation, function == FO_MOVE, sources, target);
    case FO_RENAME: return Rename(operation, sources, target);
    default:
        for (std::size_t i = 0; i < sources.entries.size(); ++i)
            if (!operation.Delete(sources.entries[i], sources.posixPaths[i])) return static_cast<int>(GetLastError());
        return 0;
    }
}

// The bytes of what pattern matches in folder, folders with everything in them; links
// inside are never followed (they are copied as links).
std::uint64_t BytesMatching(int folder, const std::string& pattern, int depth) {
    WIN32_FIND_DATA data;
    HANDLE find = depth < kShellMaxFolderDepth ? FindFirstFileAt(folder, pattern, &data) : INVALID_HANDLE_VALUE;
    if (find == INVALID_HANDLE_VALUE) return 0;
    std::uint64_t bytes = 0;
    do {
        if (data.cFileName == "." || data.cFileName == ".." || IsSymbolicLinkAt(folder, data.cFileName)) continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            bytes += data.FileSize();
        } else if (const Folder inner = OpenFolder({folder, data.cFileName}); inner.IsOpen()) {
            bytes += BytesMatching(inner.Descriptor(), "*", depth + 1);
        }
    } while (FindNextFile(find, &data));
    FindClose(find);
    return bytes;
}

}  // namespace

int SHFileOperationBeneath(SHFILEOPBENEATH* fileOp) {
    if (!fileOp) return ERROR_INVALID_PARAMETER;
    const UINT function = fileOp->wFunc;
    if (fileOp->pFrom.empty() || function < FO_MOVE || function > FO_RENAME) return ERROR_INVALID_PARAMETER;
    if (function != FO_DELETE && !fileOp->pTo.Folder) return ERROR_INVALID_PARAMETER;
    const Operation operation(fileOp->fFlags, fileOp->lpProgressRoutine);

    // A copy follows the links it was given by name; a move, rename or delete acts on
    // them as the links they are.
    const Links links = function == FO_COPY ? Links::Followed : Links::Copied;
    Sources sources;
    for (const ShellPathBeneath& source : fileOp->pFrom)
        if (!AddSource(source, links, sources)) return static_cast<int>(GetLastError());

    const int result = RunOperation(operation, function, sources, fileOp->pTo);
    // A copy that its progress routine stopped ends the whole operation.
    if (result != static_cast<int>(ERROR_REQUEST_ABORTED)) return result;
    fileOp->fAnyOperationsAborted = 1;
    return ERROR_CANCELLED;
}

int SHFileOperation(SHFILEOPSTRUCT* fileOp) {
    if (!fileOp) return ERROR_INVALID_PARAMETER;
    const std::vector<std::string> from = SplitList(fileOp->pFrom);
    const std::vector<std::string> to = SplitList(fileOp->pTo);
    SHFILEOPBENEATH beneath;
    beneath.wFunc = fileOp->wFunc;
    beneath.fFlags = fileOp->fFlags;
    beneath.lpProgressRoutine = fileOp->lpProgressRoutine;
    if (from.empty()) return ERROR_INVALID_PARAMETER;
    if (fileOp->wFunc != FO_DELETE) {
        if (to.empty()) return ERROR_INVALID_PARAMETER;
        if (!BeneathDeepestFolder(to.front(), beneath.pTo)) return static_cast<int>(GetLastError());
    }
    for (const std::string& path : from) {
        beneath.pFrom.emplace_back();
        // A source whose folder is missing matches nothing.
        if (!BeneathDeepestFolder(path, beneath.pFrom.back()) || beneath.pFrom.back().Relative != NameOf(path))
            return ERROR_FILE_NOT_FOUND;
    }
    const int result = SHFileOperationBeneath(&beneath);
    fileOp->fAnyOperationsAborted = beneath.fAnyOperationsAborted;
    return result;
}

std::uint64_t ShellBytesToCopy(const ShellPathBeneath& source) {
    if (!source.Folder) return 0;
    const std::string pattern = NameOf(source.Relative);
    if (HasWildcards(pattern)) {
        const Folder folder = OpenFolderBeneath(*source.Folder, FolderOf(source.Relative));
        return folder.IsOpen() ? BytesMatching(folder.Descriptor(), pattern, 0) : 0;
    }
    EntryBeneath entry;
    return NamedEntry(source, Links::Followed, entry) ? BytesMatching(entry.Parent(), entry.Name(), 0) : 0;
}

// ---- Program start ---------------------------------------------------------------

namespace {

constexpr UINT kExecStarted = 33;
constexpr UINT kExecOutOfResources = 8;

// The error numbers that a program start reports; every one is below 32.
UINT ExecErrorOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_FORMAT: return error;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_TOO_MANY_OPEN_FILES: return kExecOutOfResources;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE: return ERROR_FILE_NOT_FOUND;
    default: return ERROR_GEN_FAILURE;
    }
}

UINT ExecErrorOfErrno(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case ENOEXEC:
    case ELIBBAD: return ERROR_BAD_FORMAT;
    case ENOMEM:
    case EAGAIN:
    case EMFILE:
    case ENFILE: return kExecOutOfResources;
    default: return ERROR_GEN_FAILURE;
    }
}

// Words of a command line: blanks separate, double quotes group (and are dropped).
std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

bool HasFolder(const std::string& program) {
    return program.find_first_of("\\/:") != std::string::npos;
}

// The program's POSIX path: a path as Paths.h maps it, a bare name from PATH.
bool FindProgram(const std::string& program, std::string& posixPath, UINT& error) {
    if (HasFolder(program)) {
        DWORD attributes = GetFileAttributes(program);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            error = ExecErrorOf(GetLastError());
            return false;
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            error = ERROR_ACCESS_DENIED;
            return false;
        }
        posixPath = ToPosixPath(program);
        return true;
    }
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/') {
            std::string candidate = WithoutTrailingSlash(folder) + "/" + program;
            DWORD attributes = GetFileAttributes(ToWindowsPath(candidate));
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                posixPath = candidate;
                return true;
            }
        }
        start = end + 1;
    }
    error = ERROR_FILE_NOT_FOUND;
    return false;
}

// The program and its arguments. An unquoted path with blanks is tried at each blank,
// shortest first, and the first that names a file wins; the rest are its arguments.
bool ParseCommandLine(const std::string& cmdLine, std::vector<std::string>& argv, UINT& error) {
    std::size_t begin = cmdLine.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    std::string program;
    std::string rest;
    if (cmdLine[begin] == '"') {
        std::size_t close = cmdLine.find('"', begin + 1);
        program = cmdLine.substr(begin + 1, close == std::string::npos ? std::string::npos : close - begin - 1);
        rest = close == std::string::npos ? std::string() : cmdLine.substr(close + 1);
    } else {
        std::string line = cmdLine.substr(begin);
        std::size_t blank = line.find_first_of(" \t");
        program = line.substr(0, blank);
        rest = blank == std::string::npos ? std::string() : line.substr(blank);
        while (blank != std::string::npos && HasFolder(program) && !Exists(program)) {
            std::size_t next = line.find_first_of(" \t", blank + 1);
            std::string longer = line.substr(0, next);
            if (Exists(longer)) {
                program = longer;
                rest = next == std::string::npos ? std::string() : line.substr(next);
                break;
            }
            blank = next;
        }
    }
    std::string posixPath;
    if (!FindProgram(program, posixPath, error)) return false;
    argv.push_back(posixPath);
    for (std::string& word : SplitArguments(rest)) argv.push_back(std::move(word));
    return true;
}

void WriteErrno(int pipe, int error) {
    ssize_t ignored = ::write(pipe, &error, sizeof error);
    (void)ignored;
}

// In the grandchild, after fork: only async-signal-safe calls until exec.
[[noreturn]] void RunProgram(char* const argv[], int devNull, int errorPipe, int highestDescriptor) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals stay ignored across exec; the program gets the defaults.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
    if (::dup2(devNull, 0) < 0 || ::dup2(devNull, 1) < 0 || ::dup2(devNull, 2) < 0) {
        WriteErrno(errorPipe, errno);
        ::_exit(127);
    }
    // Sockets and files of the server never reach the program.
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = 3; fd <= highestDescriptor; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::execv(argv[0], argv);
    WriteErrno(errorPipe, errno);
    ::_exit(127);
}

}  // namespace

UINT WinExec(const std::string& cmdLine, UINT /*cmdShow*/) {
    std::vector<std::string> words;
    UINT error = 0;
    if (!ParseCommandLine(cmdLine, words, error)) return error;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    struct rlimit limit;
    int highestDescriptor = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                ? static_cast<int>(limit.rlim_cur) - 1
                                : 1023;
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int pipe[2];
    if (devNull < 0 || ::pipe2(pipe, O_CLOEXEC) != 0) {
        if (devNull >= 0) ::close(devNull);
        return kExecOutOfResources;
    }
    // Two forks: the middle process ends at once and is reaped here, so the program
    // is adopted by init and never left as a zombie of the server.
    pid_t middle = ::fork();
    if (middle == 0) {
        ::close(pipe[0]);
        ::setsid();
        pid_t program = ::fork();
        if (program == 0) RunProgram(argv.data(), devNull, pipe[1], highestDescriptor);
        if (program < 0) WriteErrno(pipe[1], errno);
        ::_exit(0);
    }
    int forkError = middle < 0 ? errno : 0;
    ::close(pipe[1]);
    ::close(devNull);
    if (middle > 0) {
        int status = 0;
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // The pipe closes on a successful exec; before that, an error number arrives.
    int execError = 0;
    ssize_t got = 0;
    if (middle > 0) {
        do got = ::read(pipe[0], &execError, sizeof execError);
        while (got < 0 && errno == EINTR);
    }
    ::close(pipe[0]);
    if (middle < 0) return ExecErrorOfErrno(forkError);
    if (got == static_cast<ssize_t>(sizeof execError)) return ExecErrorOfErrno(execError);
    return kExecStarted;
}

}  // namespace win
