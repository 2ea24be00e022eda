// The access decision of the server: which position of a user's rights string grants
// what, in the user's home folder and in its virtual folders. The main window applies them
// to a client's session, on the account folder that the engine finds a path in
// (engine/ClientPaths.h): where the path lies decides which positions apply, and the
// command then acts beneath that folder, so that no link can carry it elsewhere.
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

// Which of an account's folders an access lies in, and so which positions of the rights
// apply: the home folder's, or those of other folders for a virtual folder; none for a
// place outside them.
enum TRightsPlace { rpNone, rpHome, rpOther };

// The decision for one access: the rights of the session, whether its account's line is
// still there (HomeKnown: without it the home grants nothing) and where the access lies. A
// virtual folder is read with the account's rights for other folders (positions 4-6, 9 and
// 10); the rights stored with the folder in the ".dir" file grant and narrow nothing.
bool DecideAccess(const std::string& Rights, bool HomeKnown, TRightsPlace Where, TAccessKind Kind,
                  TAccessMode Access);
