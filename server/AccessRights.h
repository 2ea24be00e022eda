// The access decision of the server: which position of a user's rights string grants
// what, and whether a path lies in the user's home folder or one of the user's virtual
// folders. Pure functions; the main window applies them to a client's session.
//
// Paths are compared in one place (PathWithin): the names on these disks are
// case-sensitive, so a path only lies in a folder when its text continues the folder's
// text exactly (the drive letter aside) and at a folder boundary, after its "." and ".."
// steps are resolved. Separators are made alike first: '/' and '\' are the same, and a
// run of separators is one, so "C:/ftp//bob/a" lies in the folder stored as "C:\ftp\bob".
#pragma once

#include <functional>
#include <string>

enum TAccessKind { akDirectory, akFile };
enum TAccessMode { amRead, amWrite, amExecute };

// 1-based positions in the rights string: inside the home folder, in any other folder,
// and the letter that grants the access there; and the position of that letter in a
// virtual folder's own five rights (Dir-Read, Dir-Make, File-Exec, File-Read, File-Write).
struct TRightPositions {
    int Home = 0;
    int Other = 0;
    char Letter = '-';
    int Folder = 0;
};

// False for a directory with execute access, which no position grants.
bool RightPositions(TAccessKind Kind, TAccessMode Access, TRightPositions& Positions);
// Whether position (1-based) of Rights holds Letter exactly; a position past the end
// does not.
bool HasRight(const std::string& Rights, int Position, char Letter);
// The rights text with one position for each of Letters: its letter where Granted
// (position, 1-based) says so, '-' elsewhere. The dialogs build the stored rights so.
std::string RightsText(const std::string& Letters, const std::function<bool(int Position)>& Granted);

// Path with its "." steps dropped and each ".." step taking away the step before it
// (never the drive or the root); a path without such steps comes back unchanged.
std::string WithoutDotSegments(const std::string& Path);
// One spelling for the same path: every separator '\', a run of them one ("C:/ftp//a"
// is "C:\ftp\a").
std::string WithOneSeparatorKind(const std::string& Path);
// True when Path names Folder itself or something below it. Folder may end with a
// separator; an empty Folder holds nothing.
bool PathWithin(const std::string& Path, const std::string& Folder);
// True when Path lies in one of the '|'-separated folders of List (entries trimmed,
// empty ones skipped).
bool IsInVirtualFolders(const std::string& List, const std::string& Path);
// True when Path lies in one of the folders of List whose own rights (the entry of
// FolderRights at the same place, '|'-separated too) hold the letter of the access.
bool VirtualFolderGrants(const std::string& List, const std::string& FolderRights, const std::string& Path,
                         TAccessKind Kind, TAccessMode Access);
// Two folder names for the same folder: equal text apart from the drive letter's case,
// the spelling of the separators and a closing separator ("C:\ftp\bob\" is "C:/ftp/bob").
bool SameFolder(const std::string& A, const std::string& B);

// The decision for one access: the rights of the session, its account's home folder
// (HomeKnown false when the account's line is gone) and its virtual folders with their
// own rights. Inside a virtual folder the account's other-folder position and the
// folder's own letter must both grant the access: a folder's rights only narrow.
bool DecideAccess(const std::string& Rights, bool HomeKnown, const std::string& Home,
                  const std::string& VirtualFolders, const std::string& VirtualFolderRights,
                  const std::string& Path, TAccessKind Kind, TAccessMode Access);
