// The argument rules of the SITE and HELP extensions: the sub-command and its position
// in a user's SITE command mask, the command list, the tokens of COPY, RENAME, DELETE
// and EXEC with the paths they name, and the "FIL: DIR: LST:" form of ZIP and UNZIP.
// Stateless; the main window applies them to a client (FTPServerSite.cpp).
//
// Everything here is text the client sent: nothing in this unit touches a file, and the
// access decision on the paths it builds is the main window's.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

// 0-based positions of the sub-commands in the SITE command mask.
enum TSiteCommand {
    scList = 0,  // SITE or HELP: the command list
    scCopy,
    scZip,
    scUnzip,
    scAttrib,
    scDelete,
    scRename,
    scCall,
    scType,
    scExec,
    scPasswd
};

// The command list, sent line by line before "214  End of command list!".
extern const std::array<const char*, 6> kSiteCommandList;

// A SITE line's parameters split at the first blank after the sub-command (blanks
// before it are skipped).
struct TSiteLine {
    std::string Sub;        // trimmed, upper-cased
    std::string Rest;       // trimmed
    std::size_t SubAt = 0;  // where Sub starts in the parameters
    int BlankPosition = 0;  // 1-based position of that blank from SubAt; length + 1 when there is none
};
TSiteLine SplitSiteLine(const std::string& Params);

// The parameters of a command line as the activity log shows them: a password (of PASS,
// or of SITE or HELP PASSWD) is not the log's to keep and shows as "********".
std::string LoggedParams(const std::string& Keyword, const std::string& Params);

// The mask position of Sub; a sub-command of no known name takes Fallback (the line's
// BlankPosition, so "FOO x" is judged by position 5 of the mask).
int SiteCommandIndex(const std::string& Sub, int Fallback);
// Whether the mask permits position Index: its character Index + 1 is '1'. An empty
// mask (after trimming) reads as ten zeros; a position past the end is refused.
bool SiteCommandPermitted(const std::string& SiteRights, int Index);

// Takes the next token off the front of Arguments: a word up to the next blank, or a
// text in double quotes as it stands (blanks at its ends too: " a" names no "a");
// Arguments keeps the rest.
std::string TakeSiteToken(std::string& Arguments);
// The arguments of ZIP and UNZIP: "FIL:" archive "DIR:" folder "LST:" list. Raises
// ESiteReply "550 Wrong parameters...(FIL)", "...(DIR)" or "...(LST)" for the part that
// is missing. Zip and Dir come trimmed, Dir with '/' separators and a closing '/';
// List as it stands.
struct TSiteArchiveArguments {
    std::string Zip;
    std::string Dir;
    std::string List;
};
TSiteArchiveArguments ParseSiteArchiveArguments(const std::string& Rest);

// The reply to a SITE ZIP or UNZIP once its library call is over. Files handled: the
// success text, and when something was refused or failed on the way, how many files
// were written and the first reason. None: the failure text with the first reason, the
// library's (LibraryReason) before the component's own (ComponentReason); the
// component's texts after a success are about its entry list, not the command.
std::string ArchiveReply(const std::string& Sub, int ResultCount, const std::string& LibraryReason,
                         const std::string& ComponentReason);

// Text (an archive command's message) with each real folder of Folders (its real
// spelling, then the client's name for it; the deepest first) named as the client sees
// it. One pass from the front: a name put in is never looked at again, so a spelling
// that holds another (the Windows "C:/srv/x" holds the POSIX "/srv/x") is replaced once.
// A folder counts only as a whole path: at the start of the text or after a blank, a
// quote or a parenthesis, and followed by the end, a separator, a blank or punctuation,
// so "/srv/x2" is no "/srv/x".
std::string ShownFoldersIn(const std::string& Text, const std::vector<std::pair<std::string, std::string>>& Folders);
