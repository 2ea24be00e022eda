#include "platform/ShellApi.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "platform/Paths.h"

namespace win {

namespace {

// ---- Paths and lists -------------------------------------------------------------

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

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || IsPathSeparator(folder.back()) || folder.back() == ':') return folder + name;
    return folder + "\\" + name;
}

bool Exists(const std::string& path) {
    return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
    DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// True when inner is outer itself or lies inside it, as the file system resolves both.
bool IsSameOrInside(const std::string& inner, const std::string& outer) {
    return RealPathWithin(inner, outer);
}

// The entries a source names: the path itself, or what its wildcards match (without the
// "." and ".." entries). Empty with the error set when nothing matches.
std::vector<std::string> Expand(const std::string& source) {
    std::vector<std::string> paths;
    std::string name = NameOf(source);
    if (name.find_first_of("*?") == std::string::npos) {
        if (Exists(source)) paths.push_back(source);
        return paths;
    }
    std::string folder = FolderOf(source);
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(source, &data);
    if (find == INVALID_HANDLE_VALUE) return paths;
    do {
        if (data.cFileName != "." && data.cFileName != "..") paths.push_back(Join(folder, data.cFileName));
    } while (FindNextFile(find, &data));
    FindClose(find);
    if (paths.empty()) SetLastError(ERROR_FILE_NOT_FOUND);
    return paths;
}

// The names inside a folder, without "." and "..". False with the error set when the
// folder cannot be read.
bool FolderEntries(const std::string& folder, std::vector<std::string>& names) {
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(Join(folder, "*"), &data);
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if (data.cFileName != "." && data.cFileName != "..") names.push_back(data.cFileName);
    } while (FindNextFile(find, &data));
    FindClose(find);
    return true;
}

// Makes folder and every missing folder above it.
bool MakeFolders(const std::string& folder) {
    if (folder.empty() || IsFolder(folder)) return true;
    std::string parent = FolderOf(folder);
    if (!parent.empty() && parent != folder && !MakeFolders(parent)) return false;
    return CreateDirectory(folder) || GetLastError() == ERROR_ALREADY_EXISTS;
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

    bool Copy(const std::string& from, const std::string& to, Links links, int depth = 0) const;
    bool Move(const std::string& from, const std::string& to, int depth = 0) const;
    bool Delete(const std::string& path) const;

private:
    FILEOP_FLAGS m_flags;
    LPPROGRESS_ROUTINE m_progress;
};

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

bool DeleteTree(const std::string& path, int depth = 0) {
    // A link (to a file or a folder) and a file go at once: DeleteFile never follows.
    if (DeleteFile(path)) return true;
    if (GetLastError() != ERROR_ACCESS_DENIED || !IsFolder(path)) return false;
    if (depth >= kShellMaxFolderDepth) return Fail(ERROR_FILENAME_EXCED_RANGE);
    std::vector<std::string> names;
    if (!FolderEntries(path, names)) return false;
    for (const std::string& name : names)
        if (!DeleteTree(Join(path, name), depth + 1)) return false;
    return RemoveDirectory(path);
}

bool Operation::Copy(const std::string& from, const std::string& to, Links links, int depth) const {
    if (depth >= kShellMaxFolderDepth) return Fail(ERROR_FILENAME_EXCED_RANGE);
    if (depth > 0 && IsSymbolicLink(to)) return Fail(ERROR_ALREADY_EXISTS);
    if (links == Links::Copied && IsSymbolicLink(from)) return CopySymbolicLink(from, to);
    DWORD attributes = GetFileAttributes(from);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    bool targetExists = Exists(to);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        if (targetExists && (IsFolder(to) || !Replaces())) return Fail(ERROR_ALREADY_EXISTS);
        return CopyFileEx(from, to, m_progress, 0);
    }
    if (targetExists && !IsFolder(to)) return Fail(ERROR_ALREADY_EXISTS);
    if (!targetExists && !CreateDirectory(to)) return false;
    std::vector<std::string> names;
    if (!FolderEntries(from, names)) return false;
    for (const std::string& name : names)
        if (!Copy(Join(from, name), Join(to, name), Links::Copied, depth + 1)) return false;
    return true;
}

bool Operation::Move(const std::string& from, const std::string& to, int depth) const {
    if (depth >= kShellMaxFolderDepth) return Fail(ERROR_FILENAME_EXCED_RANGE);
    if (depth > 0 && IsSymbolicLink(to)) return Fail(ERROR_ALREADY_EXISTS);
    DWORD attributes = GetFileAttributes(from);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A folder that goes entry by entry (merged, or to another file system) would stop
    // at a held file half way; it stays whole instead.
    if (folder && depth == 0 && !CheckRemovable(from)) return false;
    if (!Exists(to)) {
        if (MoveFileEx(from, to, MOVEFILE_COPY_ALLOWED)) return true;
        // A folder on another file system: copied whole, then the source removed. A copy
        // that stops half way is taken back: a failed move moves nothing.
        if (GetLastError() != ERROR_NOT_SAME_DEVICE || !folder) return false;
        if (Copy(from, to, Links::Copied, depth)) return DeleteTree(from);
        const DWORD error = GetLastError();
        DeleteTree(to);
        return Fail(error);
    }
    bool targetFolder = IsFolder(to);
    if (folder != targetFolder) return Fail(ERROR_ALREADY_EXISTS);
    if (!folder) {
        if (!Replaces()) return Fail(ERROR_ALREADY_EXISTS);
        return MoveFileEx(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    }
    // A folder onto a folder: merged entry by entry, then the emptied source removed.
    std::vector<std::string> names;
    if (!FolderEntries(from, names)) return false;
    for (const std::string& name : names)
        if (!Move(Join(from, name), Join(to, name), depth + 1)) return false;
    return RemoveDirectory(from);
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

std::string TrashInfo(const std::string& path) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[64];
    std::snprintf(date, sizeof date, "%04u-%02u-%02uT%02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return "[Trash Info]\nPath=" + EscapedPath(ToPosixPath(path)) + "\nDeletionDate=" + date + "\n";
}

// Writes the record under a name that neither "info" nor "files" holds yet; the record,
// made with CREATE_NEW, reserves the name. Empty when no name could be had.
std::string ReserveTrashName(const std::string& trash, const std::string& path) {
    const std::string name = NameOf(path);
    const std::string info = TrashInfo(path);
    for (int attempt = 1; attempt <= kShellMaxTrashNameAttempts; ++attempt) {
        std::string candidate = attempt == 1 ? name : name + "." + std::to_string(attempt);
        std::string record = Join(Join(trash, "info"), candidate + ".trashinfo");
        HANDLE file = CreateFile(record, GENERIC_WRITE, 0, CREATE_NEW);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return std::string();
        }
        DWORD written = 0;
        bool ok = WriteFile(file, info.data(), static_cast<DWORD>(info.size()), &written);
        ok = CloseHandle(file) && ok;
        if (ok && !Exists(Join(Join(trash, "files"), candidate))) return candidate;
        DeleteFile(record);
        if (!ok) return std::string();
    }
    return std::string();
}

// Moves path into the trash; false when it cannot go there.
bool MoveToTrash(const std::string& path) {
    std::string trash = TrashFolder();
    if (trash.empty() || !MakeFolders(Join(trash, "files")) || !MakeFolders(Join(trash, "info"))) return false;
    // The trash itself is never put into the trash.
    if (IsSameOrInside(trash, path)) return false;
    std::string name = ReserveTrashName(trash, path);
    if (name.empty()) return false;
    if (MoveFile(path, Join(Join(trash, "files"), name))) return true;
    DWORD error = GetLastError();
    DeleteFile(Join(Join(trash, "info"), name + ".trashinfo"));
    return Fail(error);
}

bool Operation::Delete(const std::string& path) const {
    // What the file calls would refuse goes neither into the trash nor half way: a
    // read-only file, a held file, a folder with a held file inside.
    if (!CheckRemovable(path)) return false;
    if (ToTrash()) {
        if (MoveToTrash(path)) return true;
        // Taken by another thread since: it stays.
        if (GetLastError() == ERROR_SHARING_VIOLATION) return false;
    }
    return DeleteTree(path);
}

// ---- The operation ---------------------------------------------------------------

// Copies or moves every source: into the target folder when there are several sources
// or the target is a folder already, else onto the target's name.
int CopyOrMove(const Operation& operation, bool move, const std::vector<std::string>& sources, bool wildcards,
               const std::string& target) {
    bool intoFolder = sources.size() > 1 || wildcards || IsFolder(target);
    std::string folder = intoFolder ? target : FolderOf(target);
    if (!folder.empty() && !IsFolder(folder)) {
        if (!operation.MakesFolders()) return ERROR_PATH_NOT_FOUND;
        if (!MakeFolders(folder)) return static_cast<int>(GetLastError());
    }
    for (const std::string& source : sources) {
        std::string to = intoFolder ? Join(target, NameOf(source)) : target;
        // Only the target named was decided on: a link under a source's name in it was not.
        if (intoFolder && IsSymbolicLink(to)) return ERROR_ALREADY_EXISTS;
        if (IsFolder(source) && IsSameOrInside(to, source)) return ERROR_INVALID_PARAMETER;
        bool ok = move ? operation.Move(source, to)
                       : operation.Copy(source, to, wildcards ? Links::Copied : Links::Followed);
        if (!ok) return static_cast<int>(GetLastError());
    }
    return 0;
}

int RunOperation(const Operation& operation, UINT function, const std::vector<std::string>& sources, bool wildcards,
        const std::vector<std::string>& to) {
    switch (function) {
    case FO_COPY:
    case FO_MOVE: return CopyOrMove(operation, function == FO_MOVE, sources, wildcards, to.front());
    case FO_RENAME:
        if (sources.size() != 1) return ERROR_INVALID_PARAMETER;
        if (Exists(to.front())) return ERROR_ALREADY_EXISTS;
        if (IsFolder(sources.front()) && IsSameOrInside(to.front(), sources.front())) return ERROR_INVALID_PARAMETER;
        return operation.Move(sources.front(), to.front()) ? 0 : static_cast<int>(GetLastError());
    default:
        for (const std::string& source : sources)
            if (!operation.Delete(source)) return static_cast<int>(GetLastError());
        return 0;
    }
}

}  // namespace

int SHFileOperation(SHFILEOPSTRUCT* fileOp) {
    if (!fileOp) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> from = SplitList(fileOp->pFrom);
    std::vector<std::string> to = SplitList(fileOp->pTo);
    UINT function = fileOp->wFunc;
    if (from.empty() || function < FO_MOVE || function > FO_RENAME) return ERROR_INVALID_PARAMETER;
    if (function != FO_DELETE && to.empty()) return ERROR_INVALID_PARAMETER;
    Operation operation(fileOp->fFlags, fileOp->lpProgressRoutine);

    std::vector<std::string> sources;
    bool wildcards = false;
    for (const std::string& name : from) {
        std::vector<std::string> paths = Expand(name);
        if (paths.empty()) return static_cast<int>(GetLastError());
        wildcards = wildcards || NameOf(name).find_first_of("*?") != std::string::npos;
        sources.insert(sources.end(), paths.begin(), paths.end());
    }

    const int result = RunOperation(operation, function, sources, wildcards, to);
    // A copy that its progress routine stopped ends the whole operation.
    if (result != static_cast<int>(ERROR_REQUEST_ABORTED)) return result;
    fileOp->fAnyOperationsAborted = 1;
    return ERROR_CANCELLED;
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
