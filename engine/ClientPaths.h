// A client's path as the commands act on it: the account folder it falls under (its home
// folder, or one of the folders granted to it, each held open from its login, see
// TFtpCtrlSocket::HomeHandle) and the path beneath that folder. Every command that names a
// path, the host's rights and its SITE commands included, goes through here, so that a
// command acts beneath the very folder whose right was checked: whatever is renamed or
// swapped for a link on the way meanwhile, nothing it opens, makes, moves or deletes lies
// outside that folder (platform/Beneath.h).
//
// The path is a Windows path after the engine's rules (ClientFullPath: drive letters, UNC
// refusal, "->" entries, "<alias>" names, a HomeAsRoot client's "." and ".." taken in its
// own view); its "." and ".." steps are taken here too, by the text, for every client, so
// that none climbs out of the folder it names. The folder is chosen by the text alone, the
// deepest that holds the path: a link inside a folder never changes which folder's right
// applies, and one that leads into another of the account's folders leads nowhere.
#pragma once

#include <string>

#include "platform/Beneath.h"

class TFtpCtrlSocket;

// Which of a client's account folders a path lies in.
enum class TAccountFolder { None, Home, Granted };

struct TClientPath {
    // The full Windows path, '\' separators, its dot steps taken: what replies and
    // records name (as the client sees it, ShownPath).
    std::string Path;
    TAccountFolder Kind = TAccountFolder::None;
    // The account folder, held open; null for TAccountFolder::None.
    win::FolderRef Folder;
    // Beneath it, '\' separators; "" names the folder itself.
    std::string Relative;
};

// Where Path (a full Windows path) lies among Client's account folders. A path in none of
// them, or in a folder that could not be opened at the login, has Kind None.
TClientPath LocateClientPath(const TFtpCtrlSocket* Client, const std::string& Path);
// The same, raising "Cannot accept path outside home folder" for a path in none of them.
TClientPath AccountPathOf(const TFtpCtrlSocket* Client, const std::string& Path);
// Whether a link on the way of a located path leads out of its account folder, as it lies
// now: the checks made before a command acts (the host's rights, a shortcut's target)
// refuse such a path at once, where the act itself would fail later.
bool LeadsOut(const TClientPath& Located);
// A command's path argument (ClientFullPath) located; raises as AccountPathOf.
TClientPath ClientPathOf(TFtpCtrlSocket* Client, const std::string& Argument);
