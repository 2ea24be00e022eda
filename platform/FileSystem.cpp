#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Beneath.h"
#include "platform/FileSharing.h"
#include "platform/PathRules.h"
#include "platform/Paths.h"

static_assert(sizeof(off_t) == 8, "64-bit file offsets are needed for files over 4 GiB");

namespace win {

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

}  // namespace

DWORD ErrorFromErrno(int error) {
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
    }
}

namespace {

BOOL FailWith(DWORD error) {
    t_lastError = error;
    return 0;
}

BOOL FailFromErrno() {
    return FailWith(ErrorFromErrno(errno));
}

// POSIX says ENOENT whether the entry or a folder on its way is missing; Windows tells
// the two apart, and so does this.
BOOL FailForPath(const std::string& posixPath) {
    int error = errno;
    if (error == ENOENT) {
        std::size_t cut = posixPath.find_last_of('/', posixPath.find_last_not_of('/'));
        std::string parent = cut == std::string::npos ? "." : cut == 0 ? "/" : posixPath.substr(0, cut);
        struct stat st;
        if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FailWith(ERROR_PATH_NOT_FOUND);
    }
    return FailWith(ErrorFromErrno(error));
}

BOOL Succeed() {
    t_lastError = ERROR_SUCCESS;
    return 1;
}

// An entry as the *at calls take it: a folder's descriptor and a name in it, or, for the
// calls on path texts, AT_FDCWD and the whole POSIX path.
struct Entry {
    int folder;
    std::string name;

    const char* Name() const { return name.c_str(); }
    bool ByPath() const { return folder == AT_FDCWD; }
};

// FailForPath for an entry: in a folder held open, only the entry itself can be missing.
BOOL FailForEntry(const Entry& entry) {
    return entry.ByPath() ? FailForPath(entry.name) : FailFromErrno();
}

// A name given to the *at calls is one step of its folder: "", ".", ".." and a name with a
// separator would reach another folder, and a NUL would end the name early.
bool IsOneStep(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool EntryAt(int folder, const std::string& name, Entry& entry) {
    if (folder < 0) return FailWith(ERROR_INVALID_HANDLE);
    if (!IsOneStep(name)) return FailWith(ERROR_INVALID_NAME);
    entry = Entry{folder, name};
    return true;
}

bool EntryOfPath(const std::string& windowsPath, Entry& entry);

// The one gate from a Windows path to the file system. A NUL inside the text would end
// the POSIX name early and reach another file ("a.txt\0.lnk"), so it is refused here.
bool ToFileSystemPath(const std::string& windowsPath, std::string& posixPath) {
    if (windowsPath.find('\0') != std::string::npos) return FailWith(ERROR_INVALID_NAME);
    posixPath = windowsPath.empty() ? std::string() : ToPosixPath(windowsPath);
    if (posixPath.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
    return true;
}

bool EntryOfPath(const std::string& windowsPath, Entry& entry) {
    entry.folder = AT_FDCWD;
    return ToFileSystemPath(windowsPath, entry.name);
}

// The part after the last separator (or drive colon).
std::string LastComponent(const std::string& windowsPath) {
    std::size_t end = windowsPath.size();
    while (end > 0 && IsPathSeparator(windowsPath[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !IsPathSeparator(windowsPath[start - 1]) && windowsPath[start - 1] != ':') --start;
    return windowsPath.substr(start, end - start);
}

bool InProcessGroups(gid_t group) {
    if (group == getegid()) return true;
    int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    count = getgroups(count, groups.data());
    return count > 0 && std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

// The read-only attribute from the permission bits. The owner's write bit is the
// attribute itself, whoever runs the program: the superuser may write anything, but a
// file marked read-only refuses writes for every account on Windows, and so it does
// here. Otherwise a file that this process may not write by its bits is read-only too.
// access(W_OK) is not used: for the superuser it calls everything writable.
bool IsReadOnly(const struct stat& st) {
    if ((st.st_mode & S_IWUSR) == 0) return true;
    uid_t user = geteuid();
    if (user == 0 || st.st_uid == user) return false;
    if (InProcessGroups(st.st_gid)) return (st.st_mode & S_IWGRP) == 0;
    return (st.st_mode & S_IWOTH) == 0;
}

// A plain file with the read-only attribute: writing it, replacing it and deleting it
// are refused with ERROR_ACCESS_DENIED.
bool IsReadOnlyFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && IsReadOnly(st);
}

bool IsDotOrDotDot(const std::string& name) {
    return name == "." || name == "..";
}

DWORD AttributesOf(const std::string& name, const struct stat& st) {
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISREG(st.st_mode))
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    else
        attributes |= FILE_ATTRIBUTE_SYSTEM;
    if (IsReadOnly(st)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && !IsDotOrDotDot(name)) attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

constexpr std::uint64_t kIntervalsPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;

FILETIME MakeFileTime(std::uint64_t value) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

std::uint64_t FileTimeValue(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Times before 1601 (none that a file system gives) are taken as 1601.
FILETIME FileTimeFromTimespec(const struct timespec& ts) {
    std::int64_t seconds = static_cast<std::int64_t>(ts.tv_sec) + kSecondsFrom1601To1970;
    if (seconds < 0) return MakeFileTime(0);
    return MakeFileTime(static_cast<std::uint64_t>(seconds) * kIntervalsPerSecond +
                        static_cast<std::uint64_t>(ts.tv_nsec) / 100);
}

void FillFindData(const std::string& name, const struct stat& st, WIN32_FIND_DATA* data) {
    data->dwFileAttributes = AttributesOf(name, st);
    data->ftCreationTime = FileTimeFromTimespec(st.st_ctim);
    data->ftLastAccessTime = FileTimeFromTimespec(st.st_atim);
    data->ftLastWriteTime = FileTimeFromTimespec(st.st_mtim);
    std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    data->cFileName = name;
}


// ---- Wildcards -------------------------------------------------------------------

// '*' any run, '?' one character; no case folding. Backtracks only to the last '*',
// so the cost is at most the product of the two lengths. A '*' of the pattern is always
// a wildcard, also where the name holds a '*' itself: taken as that literal character
// first, it would leave no way back, and "*" would miss the name "*abc".
bool MatchWildcard(const std::string& pattern, const std::string& name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starPattern = std::string::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starPattern != std::string::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// As the Windows search matches: a final ".*" may also match nothing, so "*.*" finds
// every name and "name.*" finds "name".
bool MatchesSearchPattern(const std::string& pattern, const std::string& name) {
    if (MatchWildcard(pattern, name)) return true;
    std::size_t length = pattern.size();
    return length >= 2 && pattern.compare(length - 2, 2, ".*") == 0 &&
           MatchWildcard(pattern.substr(0, length - 2), name);
}

bool HasWildcards(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

// ---- Search table ----------------------------------------------------------------

// How a search describes an entry that is a link.
enum class LinkEntries {
    Followed,  // by where it leads (the link itself when that is nowhere)
    Beneath,   // by where it leads while that stays beneath the account folder
    AsLinks,   // as the link itself
};

// One search: the names of its current run, and the folder while more remain in it.
struct Search {
    Search() = default;
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
    ~Search() {
        if (folder) ::closedir(folder);
        if (statFolder >= 0) ::close(statFolder);
    }

    int statFolder = -1;      // the folder searched, held for the entries' status
    LinkEntries links = LinkEntries::Followed;
    FolderRef beneath;        // with LinkEntries::Beneath: the account folder,
    std::string relative;     // and the searched folder's path beneath it, with a closing '/'
    std::string pattern;      // the names it matches
    DIR* folder = nullptr;    // open until its last name has been read
    std::vector<std::string> names;
    std::size_t next = 0;
};

// Search handles start above every descriptor number, so a search handle given to
// ReadFile or CloseHandle fails as an invalid handle instead of reaching a file.
constexpr HANDLE kFirstSearchHandle = static_cast<HANDLE>(INT_MAX) + 1;

struct SearchTable {
    std::mutex mutex;
    // Shared with a FindNextFile under way, which reads the folder outside the lock.
    std::map<HANDLE, std::shared_ptr<Search>> searches;
    HANDLE nextHandle = kFirstSearchHandle;
};

SearchTable& Searches() {
    // Never destroyed: a thread that reads a folder may still search while the process exits.
    static SearchTable& table = *new SearchTable;
    return table;
}

bool IsDriveRoot(const std::string& windowsFolder) {
    std::string rest = windowsFolder.size() >= 2 && windowsFolder[1] == ':' ? windowsFolder.substr(2) : windowsFolder;
    return rest.size() == 1 && IsPathSeparator(rest[0]);
}

// The status of the entry name of a search, a link described as the search describes links.
bool SearchEntryStatus(const Search& search, const std::string& name, struct stat& st) {
    if (search.links == LinkEntries::Followed && ::fstatat(search.statFolder, name.c_str(), &st, 0) == 0) return true;
    if (::fstatat(search.statFolder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (search.links != LinkEntries::Beneath || !S_ISLNK(st.st_mode)) return true;
    const int target = OpenBeneath(*search.beneath, search.relative + name, O_PATH);
    if (target < 0) return true;
    struct stat reached;
    if (::fstat(target, &reached) == 0) st = reached;
    ::close(target);
    return true;
}

// Appends the folder's next run of matching names (at most kSearchRunNames, and
// kSearchRunBytes of names), in byte order among themselves; closes the folder at its
// end. "." and ".." are not among them: the search gives those first.
void ReadRun(Search& search) {
    std::vector<std::string> run;
    std::size_t bytes = 0;
    while (search.folder && run.size() < kSearchRunNames && bytes < kSearchRunBytes) {
        const dirent* entry = ::readdir(search.folder);
        if (!entry) {
            ::closedir(search.folder);
            search.folder = nullptr;
            break;
        }
        std::string name = entry->d_name;
        if (IsDotOrDotDot(name) || !MatchesSearchPattern(search.pattern, name)) continue;
        bytes += name.size();
        run.push_back(std::move(name));
    }
    std::sort(run.begin(), run.end());
    search.names.insert(search.names.end(), std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
}

// Fills data with the next entry that still exists, reading the folder's next run when
// the last one is used up; false at the end.
bool NextEntry(Search& search, WIN32_FIND_DATA* data) {
    for (;;) {
        while (search.next < search.names.size()) {
            const std::string& name = search.names[search.next++];
            struct stat st;
            if (SearchEntryStatus(search, name, st)) {
                FillFindData(name, st, data);
                return true;
            }
        }
        if (!search.folder) return false;
        search.names.clear();
        search.next = 0;
        ReadRun(search);
    }
}

// Opens the folder for a search of pattern in it: "." and ".." first (not on a drive's
// root, as on Windows), then the first run of the other names.
bool OpenFolder(Search& search, bool driveRoot) {
    const int fd = ::openat(search.statFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    search.folder = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!search.folder) {
        if (fd >= 0) ::close(fd);
        DWORD error = ErrorFromErrno(errno);
        return FailWith(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    }
    if (!driveRoot)
        for (const char* dots : {".", ".."})
            if (MatchesSearchPattern(search.pattern, dots)) search.names.emplace_back(dots);
    ReadRun(search);
    return true;
}

// Starts a search whose statFolder is open: a pattern with wildcards reads the folder, a
// name finds that one entry. INVALID_HANDLE_VALUE with the error when nothing is found.
HANDLE StartSearch(std::shared_ptr<Search> search, bool driveRoot, WIN32_FIND_DATA* data) {
    if (HasWildcards(search->pattern)) {
        if (!OpenFolder(*search, driveRoot)) return INVALID_HANDLE_VALUE;
    } else {
        struct stat st;
        if (!SearchEntryStatus(*search, search->pattern, st)) {
            FailWith(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno));
            return INVALID_HANDLE_VALUE;
        }
        search->names.push_back(search->pattern);
    }
    if (!NextEntry(*search, data)) {
        FailWith(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    SearchTable& table = Searches();
    std::lock_guard<std::mutex> lock(table.mutex);
    HANDLE handle = table.nextHandle++;
    table.searches.emplace(handle, std::move(search));
    Succeed();
    return handle;
}

}  // namespace

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD error) {
    t_lastError = error;
}

std::string ErrorText(DWORD error) {
    switch (error) {
    case ERROR_SUCCESS: return "The operation completed successfully";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified";
    case ERROR_TOO_MANY_OPEN_FILES: return "The system cannot open the file";
    case ERROR_ACCESS_DENIED: return "Access is denied";
    case ERROR_INVALID_HANDLE: return "The handle is invalid";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough storage is available to process this command";
    case ERROR_BAD_FORMAT: return "The file is damaged or not of the expected format";
    case ERROR_NOT_SAME_DEVICE: return "The system cannot move the file to a different disk drive";
    case ERROR_NO_MORE_FILES: return "There are no more files";
    case ERROR_WRITE_PROTECT: return "The media is write protected";
    case ERROR_GEN_FAILURE: return "A device attached to the system is not functioning";
    case ERROR_SHARING_VIOLATION:
        return "The process cannot access the file because it is being used by another process";
    case ERROR_FILE_EXISTS: return "The file exists";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect";
    case ERROR_DISK_FULL: return "There is not enough space on the disk";
    case ERROR_INVALID_NAME: return "The filename, directory name, or volume label syntax is incorrect";
    case ERROR_NEGATIVE_SEEK:
        return "An attempt was made to move the file pointer before the beginning of the file";
    case ERROR_DIR_NOT_EMPTY: return "The directory is not empty";
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists";
    case ERROR_FILENAME_EXCED_RANGE: return "The filename or extension is too long";
    case ERROR_FILE_TOO_LARGE: return "The file size exceeds the limit allowed and cannot be saved";
    case ERROR_DIRECTORY: return "The directory name is invalid";
    default: return "System error " + std::to_string(error);
    }
}

// ---- Searches --------------------------------------------------------------------

HANDLE FindFirstFile(const std::string& pattern, WIN32_FIND_DATA* data) {
    if (pattern.find('\0') != std::string::npos) {
        FailWith(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    std::size_t cut = pattern.find_last_of("\\/");
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
    std::string windowsFolder = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
    auto search = std::make_shared<Search>();
    search->pattern = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    if (search->pattern.empty()) {
        FailWith(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string posixFolder = ".";
    if (!windowsFolder.empty() && !ToFileSystemPath(windowsFolder, posixFolder)) return INVALID_HANDLE_VALUE;
    search->statFolder = ::open(posixFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (search->statFolder < 0) {
        FailWith(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return StartSearch(std::move(search), IsDriveRoot(windowsFolder), data);
}

HANDLE FindFirstFileAt(int folder, const std::string& namePattern, WIN32_FIND_DATA* data) {
    auto search = std::make_shared<Search>();
    search->pattern = namePattern;
    search->links = LinkEntries::AsLinks;
    if (folder < 0 || namePattern.empty() || namePattern.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        FailWith(folder < 0 ? ERROR_INVALID_HANDLE : ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    search->statFolder = ::openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (search->statFolder < 0) {
        FailFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    return StartSearch(std::move(search), false, data);
}

HANDLE FindFirstFileBeneath(const BeneathFolder& folder, const std::string& relativePattern, WIN32_FIND_DATA* data,
                            const BeneathFolder* searched) {
    auto search = std::make_shared<Search>();
    const std::size_t cut = relativePattern.find_last_of("\\/");
    search->pattern = cut == std::string::npos ? relativePattern : relativePattern.substr(cut + 1);
    search->relative = cut == std::string::npos ? std::string() : relativePattern.substr(0, cut + 1);
    if (search->pattern.empty() || search->pattern.find('\0') != std::string::npos) {
        FailWith(search->pattern.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    search->statFolder = searched ? ::openat(searched->Descriptor(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                  : OpenBeneath(folder, search->relative, O_PATH | O_DIRECTORY);
    if (search->statFolder < 0) {
        if (searched) FailFromErrno();
        else if (GetLastError() == ERROR_FILE_NOT_FOUND) FailWith(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    search->links = LinkEntries::Beneath;
    search->beneath = folder.shared_from_this();
    // A drive's root has no "." and "..", whoever searches it.
    const bool driveRoot = IsDriveRoot(ToWindowsPath(folder.RealPath())) &&
                           search->relative.find_first_not_of("/\\.") == std::string::npos;
    return StartSearch(std::move(search), driveRoot, data);
}

BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data) {
    std::shared_ptr<Search> search;
    {
        SearchTable& table = Searches();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto found = table.searches.find(find);
        if (found == table.searches.end()) return FailWith(ERROR_INVALID_HANDLE);
        search = found->second;
    }
    // A search belongs to one thread at a time; the others' searches go on meanwhile.
    if (!NextEntry(*search, data)) return FailWith(ERROR_NO_MORE_FILES);
    return Succeed();
}

BOOL FindClose(HANDLE find) {
    SearchTable& table = Searches();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (table.searches.erase(find) == 0) return FailWith(ERROR_INVALID_HANDLE);
    return Succeed();
}

// ---- Share modes -----------------------------------------------------------------

namespace {

FileSharingTable& Sharing() {
    return FileSharingTable::Instance();
}

FileIdentity IdentityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

// What happens to an entry that goes from its name: it moves on under another one, or
// it is erased (deleted, or replaced by another file).
enum class Removal { Rename, Erase };

// The real path of the folder entry names, as the kernel names the folder it opens;
// "" when it is no folder (any more).
std::string RealPathOfFolder(const Entry& entry) {
    const int fd = ::openat(entry.folder, entry.Name(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::string();
    char real[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), real, sizeof real);
    ::close(fd);
    return length > 0 && static_cast<std::size_t>(length) < sizeof real ? std::string(real, static_cast<std::size_t>(length))
                                                                        : std::string();
}

// What stands against taking the entry (st from lstat) away from its name: a handle that
// holds the file, or a file inside the folder, without sharing deletion
// (ERROR_SHARING_VIOLATION); for an erasure also the read-only attribute
// (ERROR_ACCESS_DENIED). ERROR_SUCCESS when nothing does. A link goes by itself,
// whatever it points to. The caller holds the table's lock.
DWORD RemovalRefusal(const FileSharingTable::Guard& guard, const Entry& entry, const struct stat& st,
                     Removal removal) {
    if (S_ISREG(st.st_mode)) {
        if (Sharing().RefusesRemoval(guard, IdentityOf(st))) return ERROR_SHARING_VIOLATION;
        if (removal == Removal::Erase && IsReadOnly(st)) return ERROR_ACCESS_DENIED;
    } else if (S_ISDIR(st.st_mode)) {
        const std::string folder = RealPathOfFolder(entry);
        if (folder.empty()) return ERROR_SUCCESS;
        const auto inside = [&folder](const std::string& held) { return PosixPathWithin(held, folder); };
        if (Sharing().RefusesRemovalInside(guard, inside)) return ERROR_SHARING_VIOLATION;
    }
    return ERROR_SUCCESS;
}

bool LinkStatus(const Entry& entry, struct stat& st) {
    return ::fstatat(entry.folder, entry.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

BOOL IsSymbolicLinkOf(const Entry& entry) {
    struct stat st;
    if (!LinkStatus(entry, st)) return FailForEntry(entry);
    Succeed();
    return S_ISLNK(st.st_mode) ? 1 : 0;
}

BOOL CopySymbolicLinkOf(const Entry& from, const Entry& to) {
    char text[PATH_MAX];
    const ssize_t length = ::readlinkat(from.folder, from.Name(), text, sizeof text - 1);
    if (length < 0) return FailForEntry(from);
    text[length] = '\0';
    if (::symlinkat(text, to.folder, to.Name()) != 0) return FailForEntry(to);
    return Succeed();
}

BOOL CheckRemovableOf(const Entry& entry) {
    struct stat st;
    if (!LinkStatus(entry, st)) return FailForEntry(entry);
    FileSharingTable::Guard guard = Sharing().Lock();
    DWORD refusal = RemovalRefusal(guard, entry, st, Removal::Erase);
    return refusal == ERROR_SUCCESS ? Succeed() : FailWith(refusal);
}

// stat, or lstat for a link whose target is gone (listed as the link itself).
bool StatEntryOf(const Entry& entry, struct stat& st) {
    return ::fstatat(entry.folder, entry.Name(), &st, 0) == 0 || LinkStatus(entry, st);
}

DWORD GetFileAttributesOf(const Entry& entry, const std::string& name) {
    struct stat st;
    if (!StatEntryOf(entry, st)) {
        FailForEntry(entry);
        return INVALID_FILE_ATTRIBUTES;
    }
    Succeed();
    return AttributesOf(name, st);
}

BOOL CreateDirectoryOf(const Entry& entry) {
    if (::mkdirat(entry.folder, entry.Name(), 0777) != 0) return FailForEntry(entry);
    return Succeed();
}

BOOL RemoveDirectoryOf(const Entry& entry) {
    if (::unlinkat(entry.folder, entry.Name(), AT_REMOVEDIR) != 0)
        return errno == ENOTDIR ? FailWith(ERROR_DIRECTORY) : FailForEntry(entry);
    return Succeed();
}

BOOL DeleteFileOf(const Entry& entry) {
    // Looked at and removed in one step for the other threads: none opens the file between.
    FileSharingTable::Guard guard = Sharing().Lock();
    struct stat st;
    if (LinkStatus(entry, st)) {
        if (S_ISDIR(st.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
        DWORD refusal = RemovalRefusal(guard, entry, st, Removal::Erase);
        if (refusal != ERROR_SUCCESS) return FailWith(refusal);
    }
    if (::unlinkat(entry.folder, entry.Name(), 0) != 0) return FailForEntry(entry);
    return Succeed();
}

}  // namespace

BOOL IsSymbolicLink(const std::string& path) {
    Entry entry;
    return EntryOfPath(path, entry) ? IsSymbolicLinkOf(entry) : 0;
}

BOOL CopySymbolicLink(const std::string& existingLink, const std::string& newName) {
    Entry from, to;
    return EntryOfPath(existingLink, from) && EntryOfPath(newName, to) ? CopySymbolicLinkOf(from, to) : 0;
}

BOOL CheckRemovable(const std::string& path) {
    Entry entry;
    return EntryOfPath(path, entry) ? CheckRemovableOf(entry) : 0;
}

// ---- Entries ---------------------------------------------------------------------

DWORD GetFileAttributes(const std::string& path) {
    Entry entry;
    return EntryOfPath(path, entry) ? GetFileAttributesOf(entry, LastComponent(path)) : INVALID_FILE_ATTRIBUTES;
}

BOOL CreateDirectory(const std::string& path) {
    Entry entry;
    return EntryOfPath(path, entry) ? CreateDirectoryOf(entry) : 0;
}

BOOL RemoveDirectory(const std::string& path) {
    Entry entry;
    return EntryOfPath(path, entry) ? RemoveDirectoryOf(entry) : 0;
}

BOOL DeleteFile(const std::string& path) {
    Entry entry;
    return EntryOfPath(path, entry) ? DeleteFileOf(entry) : 0;
}

DWORD GetFileAttributesAt(int folder, const std::string& name) {
    Entry entry;
    return EntryAt(folder, name, entry) ? GetFileAttributesOf(entry, name) : INVALID_FILE_ATTRIBUTES;
}

BOOL CreateDirectoryAt(int folder, const std::string& name) {
    Entry entry;
    return EntryAt(folder, name, entry) ? CreateDirectoryOf(entry) : 0;
}

BOOL RemoveDirectoryAt(int folder, const std::string& name) {
    Entry entry;
    return EntryAt(folder, name, entry) ? RemoveDirectoryOf(entry) : 0;
}

BOOL DeleteFileAt(int folder, const std::string& name) {
    Entry entry;
    return EntryAt(folder, name, entry) ? DeleteFileOf(entry) : 0;
}

BOOL CheckRemovableAt(int folder, const std::string& name) {
    Entry entry;
    return EntryAt(folder, name, entry) ? CheckRemovableOf(entry) : 0;
}

BOOL IsSymbolicLinkAt(int folder, const std::string& name) {
    Entry entry;
    return EntryAt(folder, name, entry) ? IsSymbolicLinkOf(entry) : 0;
}

BOOL CopySymbolicLinkAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName) {
    Entry from, to;
    return EntryAt(fromFolder, fromName, from) && EntryAt(toFolder, toName, to) ? CopySymbolicLinkOf(from, to) : 0;
}

BOOL GetDiskFreeSpaceEx(const std::string& directoryName, std::uint64_t* freeBytesAvailableToCaller,
                        std::uint64_t* totalNumberOfBytes, std::uint64_t* totalNumberOfFreeBytes) {
    std::string posixPath;
    if (!ToFileSystemPath(directoryName, posixPath)) return 0;
    struct statvfs space {};
    if (::statvfs(posixPath.c_str(), &space) != 0) return FailForPath(posixPath);
    const std::uint64_t unit = space.f_frsize;
    if (freeBytesAvailableToCaller) *freeBytesAvailableToCaller = unit * space.f_bavail;
    if (totalNumberOfBytes) *totalNumberOfBytes = unit * space.f_blocks;
    if (totalNumberOfFreeBytes) *totalNumberOfFreeBytes = unit * space.f_bfree;
    return Succeed();
}

BOOL MoveFile(const std::string& existingName, const std::string& newName) {
    return MoveFileEx(existingName, newName, 0);
}

namespace {

// The rename of MoveFileEx between two entries, with the share modes' refusals. FALSE with
// the error set for a refusal; FALSE with the error left to renameError (errno's value) when
// the rename itself failed, so that the caller may still copy across file systems.
BOOL RenameEntry(const Entry& from, const Entry& to, bool replace, int& renameError) {
    renameError = 0;
    // Looked at and renamed in one step for the other threads: none opens either file between.
    FileSharingTable::Guard guard = Sharing().Lock();
    struct stat st;
    DWORD refusal = LinkStatus(from, st) ? RemovalRefusal(guard, from, st, Removal::Rename) : ERROR_SUCCESS;
    if (refusal == ERROR_SUCCESS && replace && LinkStatus(to, st))
        refusal = RemovalRefusal(guard, to, st, Removal::Erase);
    if (refusal != ERROR_SUCCESS) return FailWith(refusal);
    bool renamed;
    if (replace) {
        renamed = ::renameat(from.folder, from.Name(), to.folder, to.Name()) == 0;
    } else {
        // Refusing to replace is atomic where the file system supports it; elsewhere the
        // check before the rename leaves a short window in which a new file (of another
        // process) could be replaced.
        renamed = ::renameat2(from.folder, from.Name(), to.folder, to.Name(), RENAME_NOREPLACE) == 0;
        if (!renamed && (errno == EINVAL || errno == ENOSYS)) {
            if (LinkStatus(to, st)) return FailWith(ERROR_ALREADY_EXISTS);
            renamed = ::renameat(from.folder, from.Name(), to.folder, to.Name()) == 0;
        }
    }
    if (renamed) return Succeed();
    renameError = errno;
    return 0;
}

// The failure of a rename: ENOENT may be about either name, and the missing one decides.
BOOL FailRename(const Entry& from, const Entry& to, int error) {
    if (error != ENOENT) return FailWith(ErrorFromErrno(error));
    const bool sourceMissing = ::faccessat(from.folder, from.Name(), F_OK, AT_SYMLINK_NOFOLLOW) != 0;
    errno = ENOENT;
    return FailForEntry(sourceMissing ? from : to);
}

}  // namespace

BOOL MoveFileAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName) {
    return MoveFileExAt(fromFolder, fromName, toFolder, toName, 0);
}

BOOL MoveFileExAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName, DWORD flags) {
    Entry from, to;
    if (!EntryAt(fromFolder, fromName, from) || !EntryAt(toFolder, toName, to)) return 0;
    int error = 0;
    if (RenameEntry(from, to, (flags & MOVEFILE_REPLACE_EXISTING) != 0, error)) return 1;
    return error == 0 ? 0 : FailRename(from, to, error);
}

BOOL MoveFileEx(const std::string& existingName, const std::string& newName, DWORD flags) {
    Entry from, to;
    if (!EntryOfPath(existingName, from) || !EntryOfPath(newName, to)) return 0;
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    int error = 0;
    if (RenameEntry(from, to, replace, error)) return 1;
    if (error == 0) return 0;
    if (error != EXDEV || (flags & MOVEFILE_COPY_ALLOWED) == 0) return FailRename(from, to, error);
    // Another file system: a plain file is copied and then removed, as Windows does;
    // a folder is not (ERROR_NOT_SAME_DEVICE), its caller copies it entry by entry.
    struct stat st;
    if (!LinkStatus(from, st)) return FailForEntry(from);
    if (!S_ISREG(st.st_mode)) return FailWith(ERROR_NOT_SAME_DEVICE);
    if (!CopyFile(existingName, newName, !replace)) return 0;
    FileSharingTable::Guard guard = Sharing().Lock();
    DWORD refusal = ERROR_SUCCESS;
    // Taken by another thread while it was copied, or not removable: the move fails
    // and takes its copy back, so that the file is in one place, where it was.
    if (LinkStatus(from, st)) refusal = RemovalRefusal(guard, from, st, Removal::Rename);
    if (refusal == ERROR_SUCCESS && ::unlink(from.Name()) == 0) return Succeed();
    if (refusal == ERROR_SUCCESS) refusal = ErrorFromErrno(errno);
    ::unlink(to.Name());
    return FailWith(refusal);
}

namespace {

// Copies the bytes of one open file of size bytes to another, asking progress (when
// given) before the first block and after each one; the error that stopped it, if any.
DWORD CopyContents(int from, int to, std::uint64_t size, const LPPROGRESS_ROUTINE& progress) {
    char buffer[64 * 1024];
    std::uint64_t copied = 0;
    for (;;) {
        if (progress && progress(size, copied) == PROGRESS_CANCEL) return ERROR_REQUEST_ABORTED;
        ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return ErrorFromErrno(errno);
        if (got == 0) return ERROR_SUCCESS;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return ErrorFromErrno(errno);
            if (put == 0) return ErrorFromErrno(ENOSPC);
            done += put;
        }
        copied += static_cast<std::uint64_t>(got);
    }
}

}  // namespace

BOOL CopyFile(const std::string& existingName, const std::string& newName, BOOL failIfExists) {
    return CopyFileEx(existingName, newName, nullptr, failIfExists ? COPY_FILE_FAIL_IF_EXISTS : 0);
}

namespace {

// CopyFileEx between two entries; with O_NOFOLLOW in follow, a link as either is refused.
BOOL CopyEntry(const Entry& from, const Entry& to, const LPPROGRESS_ROUTINE& progress, DWORD copyFlags, int follow) {
    const bool failIfExists = (copyFlags & COPY_FILE_FAIL_IF_EXISTS) != 0;
    // Both files are opened and taken in one step for the other threads, and held while
    // the bytes go: the source shared for reading only, the target with nobody, as
    // Windows holds them.
    FileSharingTable::Guard guard = Sharing().Lock();
    int source = ::openat(from.folder, from.Name(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | follow);
    if (source < 0) return errno == ELOOP && follow ? FailWith(ERROR_ACCESS_DENIED) : FailForEntry(from);
    struct stat sourceStat;
    bool statted = ::fstat(source, &sourceStat) == 0;
    DWORD sourceError = !statted ? ErrorFromErrno(errno)
                        // Folders, devices and pipes are not copied as files.
                        : !S_ISREG(sourceStat.st_mode) ? ERROR_ACCESS_DENIED
                        : !Sharing().MayOpen(guard, source, IdentityOf(sourceStat), GENERIC_READ, FILE_SHARE_READ)
                            ? ERROR_SHARING_VIOLATION
                            : ERROR_SUCCESS;
    if (sourceError != ERROR_SUCCESS) {
        ::close(source);
        return FailWith(sourceError);
    }
    ::fcntl(source, F_SETFL, ::fcntl(source, F_GETFL) & ~O_NONBLOCK);

    // Made without O_TRUNC: the target is compared with the source before it is emptied.
    mode_t mode = sourceStat.st_mode & 07777;
    bool made = true;
    int target = ::openat(to.folder, to.Name(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    if (target < 0 && errno == EEXIST && !failIfExists) {
        made = false;
        target = ::openat(to.folder, to.Name(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | follow);
    }
    if (target < 0) {
        int error = errno;
        ::close(source);
        errno = error;
        return error == EEXIST ? FailWith(ERROR_FILE_EXISTS)
               : error == ELOOP && follow ? FailWith(ERROR_ACCESS_DENIED)
                                          : FailForEntry(to);
    }
    struct stat targetStat;
    DWORD error = ERROR_SUCCESS;
    if (::fstat(target, &targetStat) != 0)
        error = ErrorFromErrno(errno);
    else if (!S_ISREG(targetStat.st_mode) ||
             (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino) ||
             (!made && IsReadOnly(targetStat)))
        error = ERROR_ACCESS_DENIED;
    else if (!Sharing().MayOpen(guard, target, IdentityOf(targetStat), GENERIC_WRITE, 0))
        error = ERROR_SHARING_VIOLATION;
    if (error == ERROR_SUCCESS) {
        Sharing().Bind(guard, source, IdentityOf(sourceStat), GENERIC_READ, FILE_SHARE_READ);
        Sharing().Bind(guard, target, IdentityOf(targetStat), GENERIC_WRITE, 0);
        guard.unlock();
        if (::fcntl(target, F_SETFL, ::fcntl(target, F_GETFL) & ~O_NONBLOCK) != 0 ||
            (!made && ::ftruncate(target, 0) != 0))
            error = ErrorFromErrno(errno);
        else
            error = CopyContents(source, target, static_cast<std::uint64_t>(sourceStat.st_size), progress);
    }
    if (error == ERROR_SUCCESS) {
        // Kept as Windows keeps them; a target that is not ours may refuse its mode.
        struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
        ::futimens(target, times);
        if (!made) ::fchmod(target, mode);
    }
    // A copy that failed half way goes while it is still held, so no one opens it.
    if ((error != ERROR_SUCCESS && made) || error == ERROR_REQUEST_ABORTED) ::unlinkat(to.folder, to.Name(), 0);
    if (!guard.owns_lock()) guard.lock();
    Sharing().Release(guard, source);
    Sharing().Release(guard, target);
    guard.unlock();
    ::close(source);
    if (::close(target) != 0 && error == ERROR_SUCCESS && errno != EINTR) {
        error = ErrorFromErrno(errno);
        if (made) ::unlinkat(to.folder, to.Name(), 0);
    }
    return error == ERROR_SUCCESS ? Succeed() : FailWith(error);
}

}  // namespace

BOOL CopyFileAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName,
                const LPPROGRESS_ROUTINE& progress, DWORD copyFlags) {
    Entry from, to;
    return EntryAt(fromFolder, fromName, from) && EntryAt(toFolder, toName, to)
               ? CopyEntry(from, to, progress, copyFlags, O_NOFOLLOW)
               : 0;
}

BOOL CopyFileEx(const std::string& existingName, const std::string& newName, const LPPROGRESS_ROUTINE& progress,
                DWORD copyFlags) {
    Entry from, to;
    return EntryOfPath(existingName, from) && EntryOfPath(newName, to) ? CopyEntry(from, to, progress, copyFlags, 0)
                                                                       : 0;
}

BOOL ReplaceFileContents(const std::string& path, const std::string& data) {
    std::string target;
    if (!ToFileSystemPath(path, target)) return 0;
    const std::string temporary = target + ".tmp";
    // One left by a crash may carry another owner's permissions: it is made anew. A
    // folder of that name stays, and the exclusive open below then fails.
    ::unlink(temporary.c_str());
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd < 0) return FailForPath(temporary);
    struct stat replaced;
    if (::stat(target.c_str(), &replaced) == 0) {
        // The owner before the mode, whose set-id bits a change of owner would clear.
        // Not the superuser: the group alone, when the process is one of its members.
        if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
        ::fchmod(fd, replaced.st_mode & 07777);
    }
    int error = 0;
    for (std::size_t done = 0; done < data.size() && error == 0;) {
        const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
        if (put > 0) done += static_cast<std::size_t>(put);
        else if (put == 0) error = ENOSPC;
        else if (errno != EINTR) error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    DWORD refusal = ERROR_SUCCESS;
    if (error == 0) {
        // Looked at and renamed in one step for the other threads, as MoveFileEx does.
        FileSharingTable::Guard guard = Sharing().Lock();
        if (::lstat(target.c_str(), &replaced) == 0) refusal = RemovalRefusal(guard, Entry{AT_FDCWD, target}, replaced, Removal::Erase);
        if (refusal == ERROR_SUCCESS && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    }
    if (error == 0 && refusal == ERROR_SUCCESS) return Succeed();
    ::unlink(temporary.c_str());
    return FailWith(refusal != ERROR_SUCCESS ? refusal : ErrorFromErrno(error));
}

// ---- File handles ----------------------------------------------------------------

namespace {

bool IsFileHandle(HANDLE handle) {
    return handle <= static_cast<HANDLE>(INT_MAX);
}

int Descriptor(HANDLE handle) {
    return static_cast<int>(handle);
}

}  // namespace

namespace {

// open(2), knowing whether it made the file: with knowMade, an open that may make the
// file or open an existing one looks for an existing one first and makes one only with
// O_EXCL, so that made says whether this call made it (and a link that leads nowhere
// makes nothing). A file it makes has newMode (less the process's umask).
int OpenMaybeMaking(const std::string& posixPath, int flags, mode_t newMode, bool knowMade, bool& made) {
    made = false;
    const bool makesOrOpens = (flags & O_CREAT) && !(flags & O_EXCL);
    if (!makesOrOpens || !knowMade) {
        const int fd = ::open(posixPath.c_str(), flags, newMode);
        made = fd >= 0 && (flags & O_EXCL);
        return fd;
    }
    int fd = ::open(posixPath.c_str(), flags & ~O_CREAT, newMode);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = ::open(posixPath.c_str(), flags | O_EXCL, newMode);
    made = fd >= 0;
    return fd;
}

// Whether descriptor fd (st its status) is open on the file at realPath, where the
// caller decided it may go: the kernel names the file it opened in /proc. A link put in
// the way since the decision leads elsewhere; a file this open made there is removed
// again. An empty realPath asks nothing.
bool OpenedAt(int fd, const struct stat& st, const std::string& realPath, bool made) {
    if (realPath.empty()) return true;
    char opened[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), opened, sizeof opened - 1);
    if (length > 0 && std::string(opened, static_cast<std::size_t>(length)) == realPath) return true;
    struct stat there;
    if (made && length > 0) {
        opened[length] = '\0';
        if (::lstat(opened, &there) == 0 && there.st_dev == st.st_dev && there.st_ino == st.st_ino) ::unlink(opened);
    }
    return false;
}

// The open(2) flags of an access and a disposition; false for a disposition that does not
// go with the access. truncate tells whether the file is to be emptied once taken.
bool OpenFlags(DWORD desiredAccess, DWORD creationDisposition, int& flags, bool& truncate) {
    const bool reading = (desiredAccess & GENERIC_READ) != 0;
    const bool writing = (desiredAccess & GENERIC_WRITE) != 0;
    // Non-blocking only while opening: a pipe opened for reading would otherwise wait
    // for a writer. The descriptor is made blocking again once it is known to be a file.
    flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (writing ? (reading ? O_RDWR : O_WRONLY) : O_RDONLY);
    truncate = false;
    switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT; truncate = true; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: truncate = true; break;
    default: return FailWith(ERROR_INVALID_PARAMETER);
    }
    return !truncate || writing ? true : FailWith(ERROR_INVALID_PARAMETER);
}

// The handle of descriptor fd, just opened under the table's lock: only a plain file that
// openedWhere accepts, that is not read-only when it is to be written, and whose share
// modes fit, is taken (and emptied when truncate says so); anything else is closed.
HANDLE TakeOpenedFile(FileSharingTable::Guard& guard, int fd, DWORD desiredAccess, DWORD shareMode, bool truncate,
                      const std::function<bool(const struct stat&)>& openedWhere) {
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    // A read-only file refuses writing whoever asks; the superuser's open would not.
    if (ok && (!S_ISREG(st.st_mode) || ((desiredAccess & GENERIC_WRITE) && IsReadOnlyFile(st)) ||
               (openedWhere && !openedWhere(st)))) {
        ::close(fd);
        FailWith(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    ok = ok && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    DWORD error = ok ? ERROR_SUCCESS : ErrorFromErrno(errno);
    // Checked before it is emptied: a refused open must not touch the file. An empty file
    // (a new one above all) only has its times set: emptied, the file system would write it
    // out at its close, as it does a file replaced by truncation, and every upload's close
    // would wait for the disk.
    if (ok && !Sharing().MayOpen(guard, fd, IdentityOf(st), desiredAccess, shareMode)) {
        ok = false;
        error = ERROR_SHARING_VIOLATION;
    } else if (ok && truncate && (st.st_size != 0 ? ::ftruncate(fd, 0) : ::futimens(fd, nullptr)) != 0) {
        ok = false;
        error = ErrorFromErrno(errno);
    }
    if (!ok) {
        ::close(fd);
        FailWith(error);
        return INVALID_HANDLE_VALUE;
    }
    Sharing().Bind(guard, fd, IdentityOf(st), desiredAccess, shareMode);
    Succeed();
    return static_cast<HANDLE>(fd);
}

}  // namespace

namespace {

// CreateFile by path; a file it makes gets newMode (less the process's umask).
HANDLE OpenFileByPath(const std::string& path, DWORD desiredAccess, DWORD shareMode, DWORD creationDisposition,
                      const std::string& realPath, mode_t newMode) {
    std::string posixPath;
    int flags = 0;
    bool truncate = false;
    if (!ToFileSystemPath(path, posixPath) || !OpenFlags(desiredAccess, creationDisposition, flags, truncate))
        return INVALID_HANDLE_VALUE;
    // Opened and taken in one step for the other threads: none deletes, renames or
    // opens the file between. Opening a plain file takes no time worth a second lock.
    FileSharingTable::Guard guard = Sharing().Lock();
    bool made = false;
    int fd = OpenMaybeMaking(posixPath, flags, newMode, !realPath.empty(), made);
    if (fd < 0) {
        if (errno == EEXIST && creationDisposition == CREATE_NEW)
            FailWith(ERROR_FILE_EXISTS);
        else
            FailForPath(posixPath);
        return INVALID_HANDLE_VALUE;
    }
    return TakeOpenedFile(guard, fd, desiredAccess, shareMode, truncate,
                          [fd, &realPath, made](const struct stat& st) { return OpenedAt(fd, st, realPath, made); });
}

}  // namespace

HANDLE CreateFile(const std::string& path, DWORD desiredAccess, DWORD shareMode, DWORD creationDisposition,
                  const std::string& realPath) {
    return OpenFileByPath(path, desiredAccess, shareMode, creationDisposition, realPath, 0666);
}

HANDLE CreatePrivateFile(const std::string& path, DWORD desiredAccess, DWORD shareMode, DWORD creationDisposition) {
    return OpenFileByPath(path, desiredAccess, shareMode, creationDisposition, std::string(), 0600);
}

HANDLE CreateFileBeneath(const BeneathFolder& folder, const std::string& relative, DWORD desiredAccess,
                         DWORD shareMode, DWORD creationDisposition) {
    int flags = 0;
    bool truncate = false;
    if (!OpenFlags(desiredAccess, creationDisposition, flags, truncate)) return INVALID_HANDLE_VALUE;
    FileSharingTable::Guard guard = Sharing().Lock();
    const int fd = OpenBeneath(folder, relative, flags, 0666);
    if (fd < 0) {
        if (GetLastError() == ERROR_ALREADY_EXISTS && creationDisposition == CREATE_NEW) FailWith(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    return TakeOpenedFile(guard, fd, desiredAccess, shareMode, truncate, nullptr);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read) {
    if (read) *read = 0;
    if (!IsFileHandle(file)) return FailWith(ERROR_INVALID_HANDLE);
    DWORD done = 0;
    while (done < count) {
        ssize_t got = ::read(Descriptor(file), static_cast<char*>(buffer) + done, count - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (read) *read = done;
            return FailFromErrno();
        }
        if (got == 0) break;
        done += static_cast<DWORD>(got);
    }
    if (read) *read = done;
    return Succeed();
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written) {
    if (written) *written = 0;
    if (!IsFileHandle(file)) return FailWith(ERROR_INVALID_HANDLE);
    DWORD done = 0;
    while (done < count) {
        ssize_t put = ::write(Descriptor(file), static_cast<const char*>(buffer) + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (written) *written = done;
            // A write that takes nothing without an error only happens on a full medium.
            return put == 0 ? FailWith(ERROR_DISK_FULL) : FailFromErrno();
        }
        done += static_cast<DWORD>(put);
    }
    if (written) *written = done;
    return Succeed();
}

BOOL FlushFileBuffers(HANDLE file) {
    if (!IsFileHandle(file)) return FailWith(ERROR_INVALID_HANDLE);
    return ::fsync(Descriptor(file)) == 0 ? Succeed() : FailFromErrno();
}

BOOL SetFilePointerEx(HANDLE file, std::int64_t distance, std::int64_t* newPosition, DWORD moveMethod) {
    if (!IsFileHandle(file)) return FailWith(ERROR_INVALID_HANDLE);
    int whence = moveMethod == FILE_BEGIN ? SEEK_SET : moveMethod == FILE_CURRENT ? SEEK_CUR
                 : moveMethod == FILE_END ? SEEK_END : -1;
    if (whence < 0) return FailWith(ERROR_INVALID_PARAMETER);
    off_t position = ::lseek(Descriptor(file), static_cast<off_t>(distance), whence);
    if (position < 0) return errno == EINVAL ? FailWith(ERROR_NEGATIVE_SEEK) : FailFromErrno();
    if (newPosition) *newPosition = position;
    return Succeed();
}

BOOL GetFileSizeEx(HANDLE file, std::int64_t* size) {
    if (!IsFileHandle(file)) return FailWith(ERROR_INVALID_HANDLE);
    struct stat st;
    if (::fstat(Descriptor(file), &st) != 0) return FailFromErrno();
    if (size) *size = st.st_size;
    return Succeed();
}

BOOL SetEndOfFile(HANDLE file) {
    if (!IsFileHandle(file)) return FailWith(ERROR_INVALID_HANDLE);
    off_t position = ::lseek(Descriptor(file), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(Descriptor(file), position) != 0) return FailFromErrno();
    return Succeed();
}

BOOL CloseHandle(HANDLE handle) {
    if (!IsFileHandle(handle)) return FailWith(ERROR_INVALID_HANDLE);
    // The descriptor is released even when close reports an error; retrying could close
    // a descriptor that another open has taken meanwhile.
    Sharing().Release(Sharing().Lock(), Descriptor(handle));
    if (::close(Descriptor(handle)) != 0 && errno != EINTR) return FailFromErrno();
    return Succeed();
}

// ---- Times -----------------------------------------------------------------------

namespace {

// Days since 1 January 1970 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
}

unsigned DaysInMonth(std::int64_t year, unsigned month) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

constexpr std::int64_t kSecondsPerDay = 86400;

FILETIME FileTimeFromSeconds(std::int64_t secondsSince1970) {
    std::int64_t seconds = secondsSince1970 + kSecondsFrom1601To1970;
    return MakeFileTime(seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds) * kIntervalsPerSecond);
}

FILETIME CurrentFileTime() {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return FileTimeFromTimespec(now);
}

}  // namespace

void GetSystemTimeAsFileTime(FILETIME* fileTime) {
    *fileTime = CurrentFileTime();
}

void GetLocalTime(SYSTEMTIME* time) {
    FILETIME utc = CurrentFileTime();
    FILETIME local;
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, time);
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
    std::uint64_t value = FileTimeValue(*fileTime);
    std::int64_t seconds = static_cast<std::int64_t>(value / kIntervalsPerSecond) - kSecondsFrom1601To1970;
    time_t when = static_cast<time_t>(seconds);
    struct tm local;
    if (!::localtime_r(&when, &local)) return FailWith(ERROR_INVALID_PARAMETER);
    std::int64_t shifted = static_cast<std::int64_t>(value) +
                           static_cast<std::int64_t>(local.tm_gmtoff) * static_cast<std::int64_t>(kIntervalsPerSecond);
    *localFileTime = MakeFileTime(shifted < 0 ? 0 : static_cast<std::uint64_t>(shifted));
    return Succeed();
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
    std::uint64_t value = FileTimeValue(*fileTime);
    std::int64_t seconds = static_cast<std::int64_t>(value / kIntervalsPerSecond) - kSecondsFrom1601To1970;
    std::int64_t days = seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
    std::int64_t secondOfDay = seconds - days * kSecondsPerDay;
    std::int64_t year;
    unsigned month;
    unsigned day;
    CivilFromDays(days, year, month, day);
    systemTime->wYear = static_cast<WORD>(year);
    systemTime->wMonth = static_cast<WORD>(month);
    systemTime->wDay = static_cast<WORD>(day);
    systemTime->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1 January 1970 was a Thursday
    systemTime->wHour = static_cast<WORD>(secondOfDay / 3600);
    systemTime->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    systemTime->wSecond = static_cast<WORD>(secondOfDay % 60);
    systemTime->wMilliseconds = static_cast<WORD>(value % kIntervalsPerSecond / 10000);
    return Succeed();
}

BOOL FileTimeToDosDateTime(const FILETIME* fileTime, WORD* fatDate, WORD* fatTime) {
    SYSTEMTIME time;
    FileTimeToSystemTime(fileTime, &time);
    bool inRange = true;
    if (time.wYear < 1980) {
        time = SYSTEMTIME{1980, 1, 0, 1, 0, 0, 0, 0};
        inRange = false;
    } else if (time.wYear > 2107) {
        time = SYSTEMTIME{2107, 12, 0, 31, 23, 59, 58, 0};
        inRange = false;
    }
    *fatDate = static_cast<WORD>(((time.wYear - 1980) << 9) | (time.wMonth << 5) | time.wDay);
    *fatTime = static_cast<WORD>((time.wHour << 11) | (time.wMinute << 5) | (time.wSecond / 2));
    return inRange ? Succeed() : FailWith(ERROR_INVALID_PARAMETER);
}

BOOL DosDateTimeToFileTime(WORD fatDate, WORD fatTime, FILETIME* fileTime) {
    std::int64_t year = 1980 + (fatDate >> 9);
    unsigned month = (fatDate >> 5) & 0x0F;
    unsigned day = fatDate & 0x1F;
    unsigned hour = fatTime >> 11;
    unsigned minute = (fatTime >> 5) & 0x3F;
    unsigned second = (fatTime & 0x1F) * 2;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return FailWith(ERROR_INVALID_PARAMETER);
    std::int64_t seconds = DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    *fileTime = FileTimeFromSeconds(seconds);
    return Succeed();
}

}  // namespace win
