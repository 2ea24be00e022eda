// The rules of the system's paths, in one place: how a path is spelled (drive letters,
// separators, closing separators, "." and ".." steps), whether a path lies in a folder,
// and the real path that the file calls reach once every link on the way is followed.
// Every layer that keeps a client inside its folders decides with these rules (the
// engine's view of a client's folders, the server's rights and SITE paths, the shell's
// copies, the unzip library's entries, the share table's folders), so that no two
// layers can disagree on where a path leads.
//
// Names on these disks are case-sensitive: only the drive letter is compared without
// case, so "C:\FTP" is never taken for "C:\ftp". '/' and '\' are both separators, and a
// run of them is one, as the file calls take them (there are no UNC shares here).
//
// Pure functions on text, except RealPath and RealPathWithin, which look at the file
// system (one lstat per step, one readlink per link). Any thread may call them.
#pragma once

#include <string>

namespace win {

// --- Spelling ----------------------------------------------------------------------------

bool IsPathSeparator(char c);
// A drive letter and its colon in front ("C:...").
bool HasDriveLetter(const std::string& Path);
// Two separators in front ("\\server\share").
bool IsUncPath(const std::string& Path);
// The drive part: "C:" of a drive-letter path, "\\server\share" of a UNC path, else "".
std::string ExtractFileDrive(const std::string& Path);
// Every '/' made '\', and every '\' made '/'.
std::string BackSlashes(std::string Path);
std::string ForwardSlashes(std::string Path);
// One spelling for one path: every separator '\', a run of them one ("C:/ftp//a" is
// "C:\ftp\a").
std::string WithOneSeparatorKind(const std::string& Path);
// Path without its closing separators, except where they are all of a root: "C:\a\"
// gives "C:\a", while "C:\", "\" and "/" stay as they are.
std::string WithoutTrailingSeparators(std::string Path);
// Path with its "." steps dropped and each ".." step taking away the step before it,
// never the drive or the root ("C:\..\x" is "C:\x"). A path that ended in a separator,
// "." or ".." names a folder and keeps ending in a separator; the path's own separators
// are kept, and a path without such steps comes back unchanged.
std::string WithoutDotSteps(const std::string& Path);

// --- Comparison --------------------------------------------------------------------------

// True when Path is spelled as Folder followed by nothing, or by a separator and more;
// Rest gets what follows Folder, with '\' separators, a run as one ("" or "\a\b"). Steps
// are not resolved: the engine resolves them in the client's own view of its folders.
// Folder may end with a separator; an empty Folder holds nothing.
bool PathBelow(const std::string& Path, const std::string& Folder, std::string& Rest);
// True when Path names Folder or something inside it, the "." and ".." steps of both
// resolved first: "C:\ftp\bob\..\ann" is not inside "C:\ftp\bob".
bool PathWithin(const std::string& Path, const std::string& Folder);
// Two spellings of one folder: "C:/ftp//bob/" and "c:\ftp\bob" ("C:" alone is its root).
bool SameFolder(const std::string& A, const std::string& B);

// --- Real paths --------------------------------------------------------------------------

// The POSIX path that the file calls reach for Path (a Windows path, Paths.h maps its
// drive): every link on the way followed, the drive's root folder included, "." and
// ".." taken as the file calls take them. From the first step that does not exist on,
// the rest is appended as it stands; a link that leads nowhere is still followed, as a
// file made through it would be. "" when Path names nothing (no drive, or links that
// go round more than kMaxLinksFollowed times). The shell's copies and the share table
// judge where a path leads on it; a client's commands act beneath their account folder
// instead (Beneath.h), which no link on the way can leave.
std::string RealPath(const std::string& Path);
// Whether Path names Folder or something inside it, both real paths (RealPath's, or
// realpath's). On the real paths '/' is the only separator: a POSIX name may hold a '\', and
// "/srv/ftp\x" is a folder beside "/srv/ftp", not in it.
bool PosixPathWithin(const std::string& Path, const std::string& Folder);
// Whether the real path of Path is that of Folder or lies inside it; an empty Folder,
// or one that names nothing, holds nothing.
bool RealPathWithin(const std::string& Path, const std::string& Folder);

}  // namespace win
