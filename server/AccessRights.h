// The access decision of the server: which position of a user's rights string grants
// what, and whether a path lies in the user's home folder or one of the user's virtual
// folders. The main window applies them to a client's session.
//
// Paths are judged where the file calls reach them: the path, the home folder and each
// virtual folder with every link on the way followed (platform/PathRules.h, RealPath),
// so that a link planted in a served folder leads nowhere its target's own path could
// not. The real paths are compared as the names on these disks are, case-sensitive: a
// path only lies in a folder when its text continues the folder's text exactly and at
// a folder boundary.
#pragma once

#include <functional>
#include <string>

enum TAccessKind { akDirectory, akFile };
enum TAccessMode { amRead, amWrite, amExecute };

// 1-based positions in the rights string: inside the home folder, in any other folder,
// and the letter that grants the access there.
struct TRightPositions {
    int Home = 0;
    int Other = 0;
    char Letter = '-';
};

// False for a directory with execute access, which no position grants.
bool RightPositions(TAccessKind Kind, TAccessMode Access, TRightPositions& Positions);
// Whether position (1-based) of Rights holds Letter exactly; a position past the end
// does not.
bool HasRight(const std::string& Rights, int Position, char Letter);
// The rights text with one position for each of Letters: its letter where Granted
// (position, 1-based) says so, '-' elsewhere. The dialogs build the stored rights so.
std::string RightsText(const std::string& Letters, const std::function<bool(int Position)>& Granted);

// True when the real path of Path lies in the real path of one of the '|'-separated
// folders of List (entries trimmed, empty ones skipped).
bool IsInVirtualFolders(const std::string& List, const std::string& Path);

// The decision for one access: the rights of the session, its account's home folder
// (HomeKnown false when the account's line is gone) and its virtual folders. A virtual
// folder is read with the account's rights for other folders (positions 4-6, 9 and 10);
// the rights stored with the folder in the ".dir" file grant and narrow nothing.
bool DecideAccess(const std::string& Rights, bool HomeKnown, const std::string& Home,
                  const std::string& VirtualFolders, const std::string& Path, TAccessKind Kind, TAccessMode Access);
