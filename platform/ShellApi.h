// The shell's file operation (copy, move, rename, delete to the trash) and the kernel's
// simple program start, as SITE COPY, RENAME, DELETE and EXEC use them. Paths are
// Windows paths ("C:\data\a.zip" or "C:/data/a.zip") mapped through Paths.h, or entries
// beneath a folder held open (Beneath.h). Either way the trees are walked by handles: each
// folder is opened from its parent's descriptor without following a link, and each entry
// is acted on by the calls of FileSystem.h on its name in that folder, so that a folder
// swapped for a link halfway stops the operation instead of leading it elsewhere.
//
// No dialog is ever shown: where the shell would ask the user, the flags answer, and
// without a flag that answers, the answer is no and the operation fails.
#pragma once

#include <string>
#include <vector>

#include "platform/Beneath.h"
#include "platform/FileSystem.h"
#include "platform/PlatformLimits.h"
#include "platform/WinTypes.h"

namespace win {

// Operations.
constexpr UINT FO_MOVE = 0x1;
constexpr UINT FO_COPY = 0x2;
constexpr UINT FO_DELETE = 0x3;
constexpr UINT FO_RENAME = 0x4;

// Flags (only these are read).
using FILEOP_FLAGS = WORD;
constexpr FILEOP_FLAGS FOF_SILENT = 0x4;           // no progress window (there is none anyway)
constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x10;  // replace existing files, make folders
constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x40;       // delete into the trash
constexpr FILEOP_FLAGS FOF_NOCONFIRMMKDIR = 0x200; // make missing target folders

// One file operation. pFrom and pTo are lists of paths, each ended by a NUL and the list
// by one more NUL ("a\0b\0\0"); the end of the string ends a list too. pFrom names may
// carry the wildcards '*' and '?' in their last part.
struct SHFILEOPSTRUCT {
    HWND hwnd = 0;  // no window is ever shown
    UINT wFunc = 0;
    std::string pFrom;
    std::string pTo;
    FILEOP_FLAGS fFlags = 0;
    BOOL fAnyOperationsAborted = 0;
    // Not the shell's: handed to each file's copy (CopyFileEx, FileSystem.h), so that the
    // one who asked can follow a long copy or move and stop it between two blocks.
    LPPROGRESS_ROUTINE lpProgressRoutine;
};

// Runs the operation over every source in order and stops at the first failure.
// Returns 0 on success, else the error number of the failing step (FileSystem.h):
// ERROR_FILE_NOT_FOUND for a source that matches nothing, ERROR_ALREADY_EXISTS for a
// target that may not be replaced, ERROR_INVALID_PARAMETER for an unknown operation,
// an empty list or a folder copied or moved into itself. The file calls' rules hold
// throughout: a file that an open handle of the process holds is neither replaced,
// moved nor deleted, nor a folder with such a file inside (ERROR_SHARING_VIOLATION),
// and a read-only file is neither replaced nor deleted (ERROR_ACCESS_DENIED). A progress
// routine that answers PROGRESS_CANCEL stops the operation where it is: the file it was
// copying is removed, what was done before stays, fAnyOperationsAborted is set and the
// result is ERROR_CANCELLED.
//  - FO_COPY: one target folder for many sources, or one target per source. A target
//    that is an existing folder receives the source under its own name; folders are
//    copied with everything in them, kShellMaxFolderDepth deep. A source named as it
//    stands is followed when it is a link; a link met on the way (inside a folder, or
//    matched by a wildcard) is copied as a link, and one met among the targets is never
//    written through (ERROR_ALREADY_EXISTS): a copy reads and writes nothing outside
//    the folders it was given. Existing files are replaced only with FOF_NOCONFIRMATION.
//  - FO_MOVE: the same targets as FO_COPY; a rename where it can (a link moves as the
//    link it is), else (another file system) a copy and then a delete of the source. A
//    folder moved onto an existing folder is merged into it, never through a link.
//  - FO_RENAME: one source to one new name (not a folder to put it in); never replaces;
//    across file systems it copies and deletes, as a move does.
//  - FO_DELETE: with FOF_ALLOWUNDO into the desktop's trash (the freedesktop layout in
//    $XDG_DATA_HOME/Trash, else ~/.local/share/Trash, with its ".trashinfo" record),
//    and permanently when the entry cannot go there (another file system, no home);
//    without it, permanently. A link is removed, never what it points to. An entry
//    the file calls would not delete (read-only, held) stays where it is.
//  A path text is trusted up to its folder: the folder that holds each source and target
//  (the deepest one that exists) is opened by its path, links followed, and the rest is
//  resolved beneath it as SHFileOperationBeneath does.
int SHFileOperation(SHFILEOPSTRUCT* fileOp);

// One source or target of an operation beneath a folder held open: Relative names it
// beneath Folder (Beneath.h: links on the way followed only while they stay beneath it);
// a source's last step may carry wildcards.
struct ShellPathBeneath {
    FolderRef Folder;
    std::string Relative;
};

// The operation of SHFileOperation on paths beneath folders held open, with the same
// rules and results. Everything it reads, writes, makes or removes lies beneath the
// folders given: a named source or target that leads out of its folder, and a name in the
// tree that turns into a link where a folder was (or a folder swapped under the walk), fail
// the operation with ERROR_ACCESS_DENIED, and leave no file half written, as any failed
// copy does.
struct SHFILEOPBENEATH {
    UINT wFunc = 0;
    std::vector<ShellPathBeneath> pFrom;
    ShellPathBeneath pTo;  // not read by FO_DELETE
    FILEOP_FLAGS fFlags = 0;
    BOOL fAnyOperationsAborted = 0;
    LPPROGRESS_ROUTINE lpProgressRoutine;
};
int SHFileOperationBeneath(SHFILEOPBENEATH* fileOp);

// The bytes a copy of source writes, walked as the copy walks it (each file by the size it
// claims, each folder with everything in it, a named link followed and the links inside not,
// no deeper than kShellMaxFolderDepth): what the free-space check before a copy weighs.
std::uint64_t ShellBytesToCopy(const ShellPathBeneath& source);

// Window states of the started program; read and ignored (a program here has no
// window state to be given).
constexpr UINT SW_HIDE = 0;
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOW = 5;

// Starts a program and returns at once. cmdLine is the program's path, quoted when it
// holds blanks ("\"C:\my tools\run\" -x"), followed by its arguments; an unquoted path
// with blanks is tried at each blank, shortest first, as the kernel does. A program
// without a folder is searched in PATH. The program runs detached from this process
// (no zombie is left, and it outlives the server), with stdin from /dev/null and no
// other descriptor of this process.
// Returns a value above 31 on success, else an error: 2 no such file, 3 no such
// folder, 5 not executable (or a folder), 11 not a program format, 8 out of resources.
UINT WinExec(const std::string& cmdLine, UINT cmdShow);

}  // namespace win
