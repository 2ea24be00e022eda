/*
 * Parses the parameter text of SITE and HELP lines and never touches a file: it splits off the
 * sub-command, masks passwords for the log, maps names to mask positions, takes tokens and the ZIP
 * and UNZIP fields, and phrases archive replies. SplitSiteLine feeds both LoggedParams and the
 * mask check, whose position comes from SiteCommandIndex; ShownFoldersIn rewrites real folder
 * spellings in a message into the client's names.
 */
#include "server/SiteArguments.h"

#include <algorithm>

#include "platform/PathRules.h"
#include "server/FieldUtils.h"
#include "server/SiteReply.h"
#include "ui/SysUtils.h"

// Each line starts with "214-", the continuation form of a multi-line reply, so the client reads
// them all as one reply up to the closing 214 line.
const std::array<const char*, 6> kSiteCommandList = {
    "214- Vantor supports the following SITE commands:",
    "214-   Shell commands:",
    "214-       COPY     RENAME     ATTRIB",
    "214-       DELETE   CALL       ZIP      UNZIP",
    "214-   Other commands:",
    "214-       EXEC     PASSWD",
};

namespace {

// The names of the mask positions; "SITE" and "HELP" both ask for the list.
struct SiteName {
    const char* name;
    int index;
};
// Names are compared exactly, so a sub-command must already be upper-cased, as SplitSiteLine's Sub
// is.
constexpr SiteName kSiteNames[] = {
    {"SITE", scList},     {"HELP", scList},   {"COPY", scCopy},   {"ZIP", scZip},
    {"UNZIP", scUnzip},   {"ATTRIB", scAttrib}, {"DELETE", scDelete}, {"RENAME", scRename},
    {"CALL", scCall},     {"TYPE", scType},   {"EXEC", scExec},   {"PASSWD", scPasswd},
};

bool StartsPath(const std::string& Text, std::size_t At) {
    // At == 0 is tested first, so Text[At - 1] is never read before the start.
    return At == 0 || std::string(" \t\"'(").find(Text[At - 1]) != std::string::npos;
}

bool EndsPath(const std::string& Text, std::size_t At) {
    // At == Text.size() is tested first, so Text[At] is never read past the end.
    return At == Text.size() || std::string("/\\ \t\"',;:)").find(Text[At]) != std::string::npos;
}

}  // namespace

TSiteLine SplitSiteLine(const std::string& Params) {
    TSiteLine line;
    // "SITE  PASSWD x" is the password change too (and so its log line hides it).
    line.SubAt = std::min(Params.find_first_not_of(' '), Params.size());
    const std::string text = Params.substr(line.SubAt);
    std::size_t blank = text.find(' ');
    // Example: "  PASSWD x" gives SubAt 2, text "PASSWD x", blank 6 and BlankPosition 7; an
    // all-blank Params gives SubAt equal to its size and BlankPosition 1.
    line.BlankPosition = static_cast<int>(blank == std::string::npos ? text.size() : blank) + 1;
    line.Sub = UpperCase(Trim(text.substr(0, blank)));
    line.Rest = blank == std::string::npos ? std::string() : Trim(text.substr(blank + 1));
    return line;
}

std::string LoggedParams(const std::string& Keyword, const std::string& Params) {
    const std::string keyword = UpperCase(Trim(Keyword));
    if (keyword == "PASS") return Params.empty() ? Params : std::string("********");
    if (keyword != "SITE" && keyword != "HELP") return Params;
    const TSiteLine line = SplitSiteLine(Params);
    if (line.Sub != "PASSWD" || line.Rest.empty()) return Params;
    // Keeps the leading blanks, the sub-command and the blank after it, so "  PASSWD secret" logs
    // as "  PASSWD ********"; with no Rest there is nothing to hide and the line stays as it came.
    return Params.substr(0, line.SubAt + static_cast<std::size_t>(line.BlankPosition)) + "********";
}

int SiteCommandIndex(const std::string& Sub, int Fallback) {
    for (const SiteName& entry : kSiteNames)
        if (Sub == entry.name) return entry.index;
    return Fallback;
}

bool SiteCommandPermitted(const std::string& SiteRights, int Index) {
    std::string mask = Trim(SiteRights);
    if (mask.empty()) mask = "0000000000";
    // Example: mask "1100000000" permits index 1 (scCopy) and refuses index 2 (scZip); a negative
    // index is always refused.
    return Index >= 0 && static_cast<std::size_t>(Index) < mask.size() && mask[static_cast<std::size_t>(Index)] == '1';
}

std::string TakeSiteToken(std::string& Arguments) {
    std::string text = Trim(Arguments);
    std::string token;
    if (text.empty() || text[0] != '"') {
        std::size_t blank = text.find(' ');
        token = Trim(text.substr(0, blank));
        // Arguments keeps what follows the blank untrimmed; the next call trims it.
        Arguments = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    } else {
        // Quotes are how a name with blanks is given: it keeps them all, at its ends too.
        text = text.substr(1);
        std::size_t quote = text.find('"');
        token = text.substr(0, quote);
        // Without a closing quote the token is all the rest and Arguments empties; otherwise
        // Arguments starts right after the quote, so a leading "my file" b gives the token my file
        // and the rest " b".
        Arguments = quote == std::string::npos ? std::string() : text.substr(quote + 1);
    }
    return token;
}

TSiteArchiveArguments ParseSiteArchiveArguments(const std::string& Rest) {
    const std::string text = Trim(Rest);
    // FIL: must open the trimmed text, and every marker is matched case-sensitively.
    if (text.compare(0, 4, "FIL:") != 0) throw ESiteReply("550 Wrong parameters...(FIL)");
    std::string afterFil = text.substr(4);
    std::size_t dir = afterFil.find("DIR:");
    if (dir == std::string::npos) throw ESiteReply("550 Wrong parameters...(DIR)");
    TSiteArchiveArguments arguments;
    // The first DIR: after FIL: ends the archive name, just as the first LST: after it ends the
    // folder.
    arguments.Zip = Trim(afterFil.substr(0, dir));
    // afterFil.substr(dir) begins with DIR:, so the trim leaves its front alone and substr(4)
    // drops just the marker.
    std::string afterDir = Trim(afterFil.substr(dir)).substr(4);
    std::size_t list = afterDir.find("LST:");
    if (list == std::string::npos) throw ESiteReply("550 Wrong parameters...(LST)");
    arguments.Dir = win::ForwardSlashes(Trim(afterDir.substr(0, list)));
    // An empty folder becomes "/". Example: "FIL: a.zip DIR: C:\x LST: *.txt" gives Zip "a.zip",
    // Dir "C:/x/" and List " *.txt".
    if (arguments.Dir.empty() || arguments.Dir.back() != '/') arguments.Dir += '/';
    arguments.List = afterDir.substr(list + 4);
    return arguments;
}

std::string ArchiveReply(const std::string& Sub, int ResultCount, const std::string& LibraryReason,
                         const std::string& ComponentReason) {
    if (ResultCount > 0) {
        const std::string success = SiteSuccessReply(Sub);
        if (LibraryReason.empty()) return success;
        // Example: ZIP with 3 files and a library reason r gives "230 SITE ZIP command successful!
        // 3 files written; r"; ComponentReason is not used after a success.
        return success + " " + std::to_string(ResultCount) + (ResultCount == 1 ? " file" : " files") +
               " written; " + LibraryReason;
    }
    // A count of zero or below counts as a failure.
    const std::string failure = "501 Unable to fulfill the SITE " + Sub + " request!";
    const std::string& reason = LibraryReason.empty() ? ComponentReason : LibraryReason;
    return reason.empty() ? failure : failure + " " + reason;
}

std::string ShownFoldersIn(const std::string& Text, const std::vector<std::pair<std::string, std::string>>& Folders) {
    std::string shown;
    std::size_t at = 0;
    while (at < Text.size()) {
        const auto folder = std::find_if(Folders.begin(), Folders.end(), [&](const auto& entry) {
            const std::string& real = entry.first;
            // The first matching entry wins, so the order of Folders decides which of two
            // overlapping spellings is replaced; an empty real name never matches.
            return !real.empty() && StartsPath(Text, at) && Text.compare(at, real.size(), real) == 0 &&
                   EndsPath(Text, at + real.size());
        });
        if (folder == Folders.end()) {
            shown += Text[at++];
            continue;
        }
        const std::string& client = folder->second;
        shown += client;
        at += folder->first.size();
        // The client's root is "/" already: "/" + "/a.zip" would double it.
        if (!client.empty() && client.back() == '/' && at < Text.size() && Text[at] == '/') ++at;
    }
    return shown;
}
