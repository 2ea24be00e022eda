/*
 * Checks how a SITE command's parameters are taken apart and answered: the upper-cased sub-command
 * and trimmed rest, the position that sub-command checks in a permission mask, the password-hiding
 * form written to the log, quoted tokens, the FIL:/DIR:/LST: arguments of an archive command with
 * their refusals raised as ESiteReply, the reply an archive command ends with, and folder names
 * rewritten as the client sees them. SplitSiteLine feeds SiteCommandIndex, whose result is the
 * position SiteCommandPermitted reads; the archive parser, ArchiveReply and ShownFoldersIn are
 * checked each on its own.
 */
#include "server/SiteArguments.h"
#include "server/SiteReply.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/SysUtils.h"

namespace {

TEST(SiteLineTest, SubCommandRestAndTheMaskPositionOfUnknownNames) {
    struct Case {
        const char* params;
        const char* sub;
        const char* rest;
        int index;
    };
    // Leading blanks are skipped before the sub-command, so the blank position of "  FOO x" is
    // still 4; a name with no blank maps to its length plus one ("FOOBAR" gives 7, "" gives 1).
    const Case cases[] = {
        {"COPY a b", "COPY", "a b", scCopy},
        {"copy   a b  ", "COPY", "a b", scCopy},
        {"HELP", "HELP", "", scList},
        {"site", "SITE", "", scList},
        {"PASSWD new secret ", "PASSWD", "new secret", scPasswd},
        {"FOO x", "FOO", "x", 4},        // the blank after FOO is at position 4
        {"FOOBAR", "FOOBAR", "", 7},     // no blank: length + 1
        {"", "", "", 1},
        {"  COPY a", "COPY", "a", scCopy},  // "SITE   COPY a" is a copy too
        {"  FOO x", "FOO", "x", 4},
    };
    for (const Case& c : cases) {
        TSiteLine line = SplitSiteLine(c.params);
        EXPECT_EQ(line.Sub, c.sub) << c.params;
        EXPECT_EQ(line.Rest, c.rest) << c.params;
        // For a known name the index is its fixed position, whatever the blank position.
        EXPECT_EQ(SiteCommandIndex(line.Sub, line.BlankPosition), c.index) << c.params;
    }
}

TEST(SiteLineTest, TheMaskPermitsByPositionAndAnEmptyMaskIsTenZeros) {
    // A command is permitted only when the mask, trimmed, has '1' at its position; position 11
    // (scPasswd) is the last character of " 00000000001 ".
    EXPECT_TRUE(SiteCommandPermitted("10000000000", scList));
    EXPECT_FALSE(SiteCommandPermitted("10000000000", scCopy));
    EXPECT_TRUE(SiteCommandPermitted(" 00000000001 ", scPasswd));
    EXPECT_FALSE(SiteCommandPermitted("", scList));
    // A blank mask trims to empty and is read as ten zeros, so position 11 is past its end and
    // refused.
    EXPECT_FALSE(SiteCommandPermitted("   ", scPasswd));         // past the ten default zeros
    EXPECT_FALSE(SiteCommandPermitted("1111111111", scPasswd));  // position 11 past the end
    // Only '1' permits; a dash does not.
    EXPECT_FALSE(SiteCommandPermitted("----------", scList));
    // Positions outside the mask, such as 11 on a ten-character default or -1, are refused.
    EXPECT_FALSE(SiteCommandPermitted("11111111111", 11));
    EXPECT_FALSE(SiteCommandPermitted("11111111111", -1));
}

// PASS hides its whole parameter as eight asterisks, unless it is empty; SITE and HELP keep the
// PASSWD sub-command as typed, with its leading blanks, and replace everything after it with one
// blank and eight asterisks; PASSWD alone is kept; USER is logged as is.
TEST(SiteLineTest, TheLogShowsNoPassword) {
    struct Case {
        std::string keyword, params, shown;
    } cases[] = {
        {"PASS", "secret", "********"},
        {"PASS", "", ""},
        {"SITE", "PASSWD new pass", "PASSWD ********"},
        {"site", "passwd  x", "passwd ********"},
        {"HELP", "PASSWD x", "PASSWD ********"},
        {"SITE", "PASSWD", "PASSWD"},
        {"SITE", "  PASSWD x", "  PASSWD ********"},
        {"SITE", "COPY a b", "COPY a b"},
        {"USER", "PASSWD x", "PASSWD x"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoggedParams(c.keyword, c.params), c.shown) << c.keyword << " " << c.params;
}

// TakeSiteToken removes one token from the front of the string and returns it: a quoted token
// keeps its inner blanks, an unclosed quote runs to the end, and an empty string gives "".
TEST(SiteTokenTest, WordsAndQuotedNames) {
    struct Case {
        const char* arguments;
        std::vector<std::string> tokens;  // the first tokens taken in turn
        const char* left;
    };
    const Case cases[] = {
        {"a.txt b.txt", {"a.txt", "b.txt"}, ""},
        {"  a.txt   b.txt  extra words", {"a.txt", "b.txt"}, "extra words"},
        {"\"my file.txt\" b.txt", {"my file.txt", "b.txt"}, ""},
        {"\"  padded  \"next", {"  padded  ", "next"}, ""},
        {"\" dup.txt\" \"dup.txt \"", {" dup.txt", "dup.txt "}, ""},
        {"\"unclosed name", {"unclosed name", ""}, ""},
        {"one", {"one", ""}, ""},
        {"", {"", ""}, ""},
        {"a\"b c", {"a\"b", "c"}, ""},  // a quote inside a word is part of it
    };
    for (const Case& c : cases) {
        std::string arguments = c.arguments;
        for (const std::string& expected : c.tokens) EXPECT_EQ(TakeSiteToken(arguments), expected) << c.arguments;
        // What is left after the tokens are taken is compared once trimmed.
        EXPECT_EQ(Trim(arguments), c.left) << c.arguments;
    }
}

TEST(SiteArchiveArgumentsTest, TheThreePartsAndWhatIsMissing) {
    // DIR has its backslashes turned to slashes and a trailing slash added; LST keeps its inner
    // blanks and comma.
    TSiteArchiveArguments arguments = ParseSiteArchiveArguments(" FIL:a.zip DIR:C:\\data LST:x.txt, y.txt");
    EXPECT_EQ(arguments.Zip, "a.zip");
    EXPECT_EQ(arguments.Dir, "C:/data/");
    EXPECT_EQ(arguments.List, "x.txt, y.txt");

    // Blanks after each colon are skipped, and an empty LST is accepted.
    arguments = ParseSiteArchiveArguments("FIL: sub/b.zip DIR: pub/ LST:");
    EXPECT_EQ(arguments.Zip, "sub/b.zip");
    EXPECT_EQ(arguments.Dir, "pub/");
    EXPECT_EQ(arguments.List, "");

    struct Refusal {
        const char* rest;
        const char* message;
    };
    // Labels are case-sensitive and must come in the order FIL, DIR, LST; the refusal names the
    // first label missing from its place.
    const Refusal refusals[] = {
        {"", "550 Wrong parameters...(FIL)"},
        {"fil:a.zip DIR:x LST:y", "550 Wrong parameters...(FIL)"},
        {"DIR:x FIL:a.zip LST:y", "550 Wrong parameters...(FIL)"},
        {"FIL:a.zip LST:y", "550 Wrong parameters...(DIR)"},
        {"FIL:a.zip DIR:x", "550 Wrong parameters...(LST)"},
        {"FIL:a.zip LST:y DIR:x", "550 Wrong parameters...(LST)"},
    };
    // A parse that does not throw fails the case; a throw is checked by its reply text.
    for (const Refusal& r : refusals) {
        try {
            ParseSiteArchiveArguments(r.rest);
            ADD_FAILURE() << r.rest;
        } catch (const ESiteReply& e) {
            EXPECT_EQ(e.Message(), r.message) << r.rest;
        }
    }
}

// A success says what was written when something went wrong on the way; a failure
// gives the first reason, the library's before the component's.
TEST(SiteArchiveReplyTest, SuccessWithWhatWasWrittenOrTheFirstReason) {
    struct Case {
        int count;
        const char* library;
        const char* component;
        const char* reply;
    };
    const Case cases[] = {
        {3, "", "", "230 SITE ZIP command successful!"},
        // The entry list of a large archive cannot be read: still a success.
        {1, "", "No valid zip entries found", "230 SITE ZIP command successful!"},
        {1, "Refused, over the limit: b.bin", "", "230 SITE ZIP command successful! 1 file written; Refused, over the limit: b.bin"},
        {8, "Refused, over the limit: i.bin", "", "230 SITE ZIP command successful! 8 files written; Refused, over the limit: i.bin"},
        {0, "File not found: /a.txt", "No valid zip entries found", "501 Unable to fulfill the SITE ZIP request! File not found: /a.txt"},
        {0, "", "Error - no zip file specified", "501 Unable to fulfill the SITE ZIP request! Error - no zip file specified"},
        {0, "", "", "501 Unable to fulfill the SITE ZIP request!"},
    };
    // A count above zero gives a 230; only a library reason is added then, with "file" or "files"
    // by the count. A count of zero gives a 501 with the library reason, else the component
    // reason, else nothing.
    for (const Case& c : cases) EXPECT_EQ(ArchiveReply("ZIP", c.count, c.library, c.component), c.reply) << c.reply;
}

// The folders of an archive command named as the client sees them, each once: with drive
// C: at the file system's root (as it is by default) the POSIX spelling of a folder lies
// inside its Windows spelling, and a name put in is not replaced again.
TEST(SiteArchiveReplyTest, FoldersInATextAreNamedOnceAsTheClientSeesThem) {
    // Each pair maps a folder's real spelling to the spelling the client is shown; here the POSIX
    // spelling maps to the Windows one, which maps to itself.
    const std::vector<std::pair<std::string, std::string>> atRoot = {
        {"C:/srv/ftp/out", "C:/srv/ftp/out"}, {"/srv/ftp/out", "C:/srv/ftp/out"},
        {"C:/srv/ftp", "C:/srv/ftp"},         {"/srv/ftp", "C:/srv/ftp"},
    };
    // The account's home, in either spelling, is shown as "/".
    const std::vector<std::pair<std::string, std::string>> homeAsRoot = {
        {"/tmp/d/homes/hal/sub/x", "/sub/x"}, {"C:/homes/hal/sub/x", "/sub/x"},
        {"/tmp/d/homes/hal", "/"},            {"C:/homes/hal", "/"},
    };
    struct Case {
        const std::vector<std::pair<std::string, std::string>>& folders;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {atRoot, "Error - extraction directory not found: C:/srv/ftp/out",
         "Error - extraction directory not found: C:/srv/ftp/out"},
        {atRoot, "Cannot open zip archive: /srv/ftp/a.zip", "Cannot open zip archive: C:/srv/ftp/a.zip"},
        {atRoot, "File not found: C:/srv/ftp/out/x.txt, /srv/ftp/y.txt",
         "File not found: C:/srv/ftp/out/x.txt, C:/srv/ftp/y.txt"},
        {homeAsRoot, "Error - extraction directory not found: C:/homes/hal/sub/x",
         "Error - extraction directory not found: /sub/x"},
        {homeAsRoot, "Cannot open zip archive: /tmp/d/homes/hal/a.zip", "Cannot open zip archive: /a.zip"},
        {homeAsRoot, "\"C:/homes/hal\" (/tmp/d/homes/hal/sub/x)", "\"/\" (/sub/x)"},
        // Only whole paths: another folder that begins with the same letters stays.
        {homeAsRoot, "Cannot write C:/homes/hal2/a and /tmp/d/homes/hal/sub/xy",
         "Cannot write C:/homes/hal2/a and /sub/xy"},
    };
    // "/srv/ftp/a.zip" becomes "C:/srv/ftp/a.zip", while "C:/srv/ftp/out/x.txt" is left alone,
    // because the "/srv/ftp" found inside it is part of a path already named. "C:/homes/hal2" is
    // not rewritten, since the match must end at a whole folder name.
    for (const Case& c : cases) EXPECT_EQ(ShownFoldersIn(c.text, c.folders), c.shown) << c.text;
}

}  // namespace
