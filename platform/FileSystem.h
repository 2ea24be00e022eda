// Files and folders in the manner of the kernel's file calls: searches with attributes,
// attributes, folders, deletion and renaming, file handles with 64-bit positions, file
// times and the packed DOS date-time. Every path is a Windows path ("C:\srv\ftp\a.txt")
// mapped through Paths.h; names keep their case, and matching never folds it.
//
// This is the one place that includes the POSIX file headers, with PathRules.cpp's walk
// along the links of a path. Each call reports a failure through GetLastError() with
// the system's error numbers; ErrorText() gives a readable text for a number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/PlatformLimits.h"
#include "platform/WinTypes.h"

namespace win {

// The same type as the sockets' task handles. A file handle is a descriptor; a search
// handle is an entry in the search table (numbers that no descriptor takes).
using HANDLE = std::uintptr_t;
constexpr HANDLE INVALID_HANDLE_VALUE = ~static_cast<HANDLE>(0);

constexpr DWORD MAX_PATH = 260;

// Error numbers.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_REQUEST_ABORTED = 1235;

DWORD GetLastError();
void SetLastError(DWORD error);
// The system's error number for a POSIX errno value (ERROR_GEN_FAILURE for the rest).
DWORD ErrorFromErrno(int error);
// "The system cannot find the file specified" and the like, without a final period;
// an unknown number gives "System error <n>".
std::string ErrorText(DWORD error);

// File attributes.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// 100-nanosecond intervals since 1 January 1601 (UTC, or local time after
// FileTimeToLocalFileTime).
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// One entry of a search. The name is held whole (a POSIX name may be longer than
// MAX_PATH bytes); FileSize() joins the two halves of the size.
struct WIN32_FIND_DATA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    std::string cFileName;

    std::uint64_t FileSize() const {
        return (static_cast<std::uint64_t>(nFileSizeHigh) << 32) | nFileSizeLow;
    }
};

// Searches the folder of pattern for the names matching its last part: '*' any run of
// characters, '?' one character, "*.*" every name, a final ".*" also the name without
// an extension ("name.*" finds "name"). A last part without wildcards finds that one
// entry ("C:\pub\sub" gives the entry "sub" itself). A folder's "." and ".." are
// returned (not on a drive's root, as on Windows); names beginning with '.' carry
// FILE_ATTRIBUTE_HIDDEN. Entries come "." and ".." first, then the others in runs of
// kSearchRunNames (fewer long names: kSearchRunBytes of them), each run in byte order of
// its names: a folder of no more names is found in byte order, a larger one run after
// run. The folder is read a run at a time as
// the search goes, so a search holds memory for a run, whatever the size of the folder,
// and the folder open (one descriptor) until its last run has been read or FindClose.
// No match: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when
// the folder is missing). The end: FindNextFile false with ERROR_NO_MORE_FILES.
HANDLE FindFirstFile(const std::string& pattern, WIN32_FIND_DATA* data);
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE find);

// READONLY when the owner's write bit is clear (for every account, the superuser too)
// or the process may not write the entry by its other permission bits; HIDDEN for
// names beginning with '.', DIRECTORY,
// ARCHIVE for a plain file, SYSTEM for a device, pipe or socket. INVALID_FILE_ATTRIBUTES
// when the entry is absent.
DWORD GetFileAttributes(const std::string& path);

BOOL CreateDirectory(const std::string& path);
// Only an empty folder (ERROR_DIR_NOT_EMPTY otherwise).
BOOL RemoveDirectory(const std::string& path);
// Only a file (a folder gives ERROR_ACCESS_DENIED). A file that a handle holds (see the
// sharing modes below) gives ERROR_SHARING_VIOLATION, a read-only file
// ERROR_ACCESS_DENIED; a link goes by itself, whatever it points to.
BOOL DeleteFile(const std::string& path);
// Renames or moves a file or folder; an existing newName is never replaced
// (ERROR_ALREADY_EXISTS), as on Windows. A file that a handle holds, or a folder with
// such a file inside, gives ERROR_SHARING_VIOLATION; a read-only file may be renamed.
BOOL MoveFile(const std::string& existingName, const std::string& newName);
// MoveFile with flags: MOVEFILE_REPLACE_EXISTING replaces an existing file, unless a
// handle holds it (ERROR_SHARING_VIOLATION) or it is read-only (ERROR_ACCESS_DENIED);
// MOVEFILE_COPY_ALLOWED moves a plain file to another file system by a copy and a
// delete (a folder gives ERROR_NOT_SAME_DEVICE there); when the source cannot be
// removed, the copy is removed again and the move fails.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
BOOL MoveFileEx(const std::string& existingName, const std::string& newName, DWORD flags);
// The space of the file system that holds directoryName: what this process may still
// write there (the superuser's reserve left out), its size and all that is free. A
// null pointer skips that figure.
BOOL GetDiskFreeSpaceEx(const std::string& directoryName, std::uint64_t* freeBytesAvailableToCaller,
                        std::uint64_t* totalNumberOfBytes, std::uint64_t* totalNumberOfFreeBytes);
// Copies a plain file with its permission bits and last write time. An existing newName
// is replaced unless failIfExists (ERROR_FILE_EXISTS then) or it is read-only
// (ERROR_ACCESS_DENIED); a file is never copied onto itself (ERROR_ACCESS_DENIED), which
// would empty it. While it copies, the source is held for reading shared with readers
// and the target held by itself; a file that a handle holds against that gives
// ERROR_SHARING_VIOLATION. A copy that fails half way is removed when this call made
// the file.
BOOL CopyFile(const std::string& existingName, const std::string& newName, BOOL failIfExists);
// What a copy's progress routine answers: go on, or stop here.
constexpr DWORD PROGRESS_CONTINUE = 0;
constexpr DWORD PROGRESS_CANCEL = 1;
// Asked with the size of the file being copied and the bytes copied so far, once before
// the first block and after each block (tens of KiB), on the thread that copies.
using LPPROGRESS_ROUTINE = std::function<DWORD(std::uint64_t TotalFileSize, std::uint64_t TotalBytesTransferred)>;
constexpr DWORD COPY_FILE_FAIL_IF_EXISTS = 0x1;
// CopyFile that asks progress, when given, how to go on. PROGRESS_CANCEL stops the copy
// (ERROR_REQUEST_ABORTED) and removes the unfinished target, also one that the copy was
// replacing: its old content is gone already, and half a file is worse than none.
BOOL CopyFileEx(const std::string& existingName, const std::string& newName, const LPPROGRESS_ROUTINE& progress,
                DWORD copyFlags);
// Makes data the whole content of path at once: written to "<path>.tmp" beside it,
// flushed to the medium and renamed over path, so that a crash or a full disk leaves the
// old file or the new one, never a cut one. The new file keeps what the replaced one
// had of its permission bits and, where the process may give them, its owner and group
// (as a replaced file keeps its security on Windows); a file that did not exist is made
// readable and writable by its owner only. The temporary is its owner's only from the
// start: it holds the same text. On failure the old file stays as it was and no
// temporary is left. Replacing is erasing the old file: one that a handle holds without
// sharing deletion (ERROR_SHARING_VIOLATION) or a read-only one (ERROR_ACCESS_DENIED)
// stays as it is.
BOOL ReplaceFileContents(const std::string& path, const std::string& data);
// Whether the entry at path may be deleted now, as the calls above judge it: FALSE with
// ERROR_ACCESS_DENIED for a read-only file, ERROR_SHARING_VIOLATION while a handle
// holds the file, or a file anywhere inside the folder, without sharing deletion; a
// link is judged by itself. Not a kernel call: the shell asks it before it deletes or
// moves a folder entry by entry, so that one such file refuses the whole operation
// instead of stopping it half way.
BOOL CheckRemovable(const std::string& path);
// Whether the entry at path is a symbolic link itself, whatever it points to (or when
// it points to nothing).
BOOL IsSymbolicLink(const std::string& path);
// Makes newName a link with the same text as the link existingLink: the link is copied,
// never what it points to. An existing newName is never replaced (ERROR_ALREADY_EXISTS).
BOOL CopySymbolicLink(const std::string& existingLink, const std::string& newName);

// --- Entries by the descriptor of their folder ------------------------------------------
// The calls above again, on one name in a folder held open (Beneath.h) instead of on a path
// text: whatever is renamed or swapped for a link on the way to the folder meanwhile, the
// call acts in that folder. The name is one step; a link there is acted on as itself
// (deleted, renamed, made beside), never followed. Same errors, same share modes.
HANDLE FindFirstFileAt(int folder, const std::string& namePattern, WIN32_FIND_DATA* data);
DWORD GetFileAttributesAt(int folder, const std::string& name);
BOOL CreateDirectoryAt(int folder, const std::string& name);
BOOL RemoveDirectoryAt(int folder, const std::string& name);
BOOL DeleteFileAt(int folder, const std::string& name);
// Never replaces an existing newName (ERROR_ALREADY_EXISTS); both folders on one file
// system (ERROR_NOT_SAME_DEVICE otherwise).
BOOL MoveFileAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName);
// MoveFileEx between two entries: MOVEFILE_REPLACE_EXISTING replaces what is there (a link
// as itself, never what it points to) unless a handle holds it or it is read-only;
// MOVEFILE_COPY_ALLOWED is not read (across file systems: ERROR_NOT_SAME_DEVICE).
BOOL MoveFileExAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName, DWORD flags);
BOOL CheckRemovableAt(int folder, const std::string& name);
BOOL IsSymbolicLinkAt(int folder, const std::string& name);
BOOL CopySymbolicLinkAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName);
// CopyFileEx between two entries; a link as the source or in the way of the target is
// refused (ERROR_ACCESS_DENIED), never followed.
BOOL CopyFileAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName,
                const LPPROGRESS_ROUTINE& progress, DWORD copyFlags);
// CreateFile on the file that relative names beneath folder (Beneath.h: links followed
// only while they stay beneath it).
class BeneathFolder;
HANDLE CreateFileBeneath(const BeneathFolder& folder, const std::string& relative, DWORD desiredAccess,
                         DWORD shareMode, DWORD creationDisposition);
// FindFirstFile on relativePattern beneath folder: the folder searched is the one that the
// pattern's folder part names beneath it, read through its descriptor (searched, when given:
// that folder held open since it was decided on, however it is renamed meanwhile); a link
// among the entries is described by where it leads while that stays beneath the folder,
// else as the link itself.
HANDLE FindFirstFileBeneath(const BeneathFolder& folder, const std::string& relativePattern, WIN32_FIND_DATA* data,
                            const BeneathFolder* searched = nullptr);

// File handles. Sharing modes hold between the handles of this process (the run-time
// libraries it loads included), as Windows applies them: an open that reads (writes)
// fails with ERROR_SHARING_VIOLATION while a handle to the same file is open without
// FILE_SHARE_READ (FILE_SHARE_WRITE), and so does an open that does not share the
// reading (writing) of a handle already open. While a handle without FILE_SHARE_DELETE
// is open, the file cannot be deleted, renamed or replaced (DeleteFile, MoveFileEx,
// CopyFile). An open with neither access checks nothing and binds nothing; a refused
// open leaves the file as it was (CREATE_ALWAYS does not empty it). Opening a read-only
// file for writing gives ERROR_ACCESS_DENIED, for the superuser too. Other processes
// are not held back: the POSIX file system has no deny locks.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;  // creates, or empties an existing file
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;    // opens, or creates an absent file; contents kept
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

// Only plain files open: a folder, device, pipe or socket gives ERROR_ACCESS_DENIED
// (a pipe would block the one thread of the program for ever).
// realPath, when given, is the real path (PathRules.h) of path when the caller decided
// that the file may be opened: the file opened must be the one there. An open that
// reaches another file (a link was put in the way since) fails with ERROR_ACCESS_DENIED
// before anything is emptied, and a file it made is removed again.
HANDLE CreateFile(const std::string& path, DWORD desiredAccess, DWORD shareMode, DWORD creationDisposition,
                  const std::string& realPath = std::string());
// As CreateFile, but a file it makes may be read and written by its owner only (a log of
// logins and paths); an existing file keeps its mode, which its owner may have widened.
HANDLE CreatePrivateFile(const std::string& path, DWORD desiredAccess, DWORD shareMode, DWORD creationDisposition);
// Reads until count bytes or the end of the file; *read = 0 at the end.
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read);
// Writes all count bytes or fails (a full disk gives ERROR_DISK_FULL).
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written);
// Waits until what was written to the file is on the medium.
BOOL FlushFileBuffers(HANDLE file);
// A position past the end is allowed (a write there leaves a hole); before the start
// gives ERROR_NEGATIVE_SEEK.
BOOL SetFilePointerEx(HANDLE file, std::int64_t distance, std::int64_t* newPosition, DWORD moveMethod);
BOOL GetFileSizeEx(HANDLE file, std::int64_t* size);
// Cuts or extends the file at the current position.
BOOL SetEndOfFile(HANDLE file);
BOOL CloseHandle(HANDLE handle);

// Times.
void GetSystemTimeAsFileTime(FILETIME* fileTime);
void GetLocalTime(SYSTEMTIME* time);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
// The packed DOS date (day bits 0-4, month 5-8, year-1980 9-15) and time (seconds/2
// bits 0-4, minutes 5-10, hours 11-15) of a file time, taken as it stands (convert to
// local time first). Years before 1980 or after 2107 give FALSE and the nearest
// representable value (1 January 1980 00:00:00 or 31 December 2107 23:59:58).
BOOL FileTimeToDosDateTime(const FILETIME* fileTime, WORD* fatDate, WORD* fatTime);
// FALSE for a field out of range (month 0, 30 February, 24 hours, ...).
BOOL DosDateTimeToFileTime(WORD fatDate, WORD fatTime, FILETIME* fileTime);

}  // namespace win
