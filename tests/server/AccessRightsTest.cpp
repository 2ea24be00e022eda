// The access decision: the rights positions, and whether a path lies in the home folder
// or a virtual folder, including the paths that must not get in (another case, a longer
// name with the same beginning, ".." steps, the other separator).
#include "server/AccessRights.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(AccessRightsTest, PositionsOfEachAccess) {
    struct Case {
        TAccessKind kind;
        TAccessMode access;
        int home, other;
        char letter;
    } cases[] = {{akDirectory, amRead, 1, 4, 'r'}, {akDirectory, amWrite, 2, 5, 'w'}, {akFile, amExecute, 3, 6, 'x'},
                 {akFile, amRead, 7, 9, 'r'},      {akFile, amWrite, 8, 10, 'w'}};
    for (const Case& c : cases) {
        TRightPositions at;
        ASSERT_TRUE(RightPositions(c.kind, c.access, at));
        EXPECT_EQ(at.Home, c.home);
        EXPECT_EQ(at.Other, c.other);
        EXPECT_EQ(at.Letter, c.letter);
    }
    TRightPositions at;
    EXPECT_FALSE(RightPositions(akDirectory, amExecute, at));
    EXPECT_TRUE(HasRight("r", 1, 'r'));
    EXPECT_FALSE(HasRight("R", 1, 'r'));
    EXPECT_FALSE(HasRight("r", 2, 'r'));
}

TEST(AccessRightsTest, VirtualFolderLists) {
    EXPECT_TRUE(IsInVirtualFolders(" | C:\\pub |C:\\data", "C:\\data\\x"));
    EXPECT_FALSE(IsInVirtualFolders("C:\\pub|", "C:\\public\\x"));
    EXPECT_FALSE(IsInVirtualFolders("", "C:\\pub\\x"));
}

// One access decided for the account whose home is C:\ftp\bob.
struct DecisionCase {
    std::string rights, path;
    TAccessKind kind;
    TAccessMode access;
    bool allowed;
};

void ExpectDecisions(const std::string& folders, const std::vector<DecisionCase>& cases) {
    for (const DecisionCase& c : cases)
        EXPECT_EQ(DecideAccess(c.rights, true, "C:\\ftp\\bob", folders, c.path, c.kind, c.access), c.allowed)
            << c.rights << " " << c.path << " kind " << c.kind << " access " << c.access;
}

TEST(AccessRightsTest, DecisionTable) {
    const std::string virtuals = "C:\\pub";
    ExpectDecisions(virtuals, {
        // Home rights only: everything at home, nothing elsewhere.
        {"rwx---rw--", "C:\\ftp\\bob\\", akDirectory, amRead, true},
        {"rwx---rw--", "C:\\ftp\\bob\\new", akDirectory, amWrite, true},
        {"rwx---rw--", "C:\\ftp\\bob\\a.txt", akFile, amRead, true},
        {"rwx---rw--", "C:\\ftp\\bob\\a.txt", akFile, amWrite, true},
        {"rwx---rw--", "C:\\ftp\\bob\\run", akFile, amExecute, true},
        {"rwx---rw--", "C:\\pub\\a.txt", akFile, amRead, false},
        {"rwx---rw--", "C:\\ftp\\", akDirectory, amRead, false},
        {"rwx---rw--", "C:\\ftp\\bob", akDirectory, amExecute, false},
        // Other-folder rights: the virtual folder only.
        {"---r----r-", "C:\\pub\\", akDirectory, amRead, true},
        {"---r----r-", "C:\\pub\\a.txt", akFile, amRead, true},
        {"---r----r-", "C:\\pub\\a.txt", akFile, amWrite, false},
        {"---r----r-", "C:\\ftp\\bob\\a.txt", akFile, amRead, false},
        // Home write whatever position 10 says; the letters are exact.
        {"-------w-w", "C:\\ftp\\bob\\a.txt", akFile, amWrite, true},
        {"-------w--", "C:\\ftp\\bob\\a.txt", akFile, amWrite, true},
        {"------RW--", "C:\\ftp\\bob\\a.txt", akFile, amRead, false},
        {"", "C:\\ftp\\bob\\a.txt", akFile, amRead, false},
        // Paths that only look as if they were inside.
        {"rwx---rw--", "C:\\FTP\\BOB\\a.txt", akFile, amRead, false},
        {"rwx---rw--", "C:\\ftp\\bobby\\a.txt", akFile, amRead, false},
        {"rwx---rw--", "C:\\ftp\\bob\\..\\ann\\a.txt", akFile, amRead, false},
        {"---r----r-", "C:\\pub\\..\\etc\\passwd", akFile, amRead, false},
        {"---r----r-", "C:\\PUB\\a.txt", akFile, amRead, false},
        // SITE paths: '/' and a doubled separator after the current folder.
        {"rwx---rw--", "C:/ftp/bob//a.txt", akFile, amWrite, true},
        {"---r----r-", "C:/pub//a.txt", akFile, amRead, true},
        {"rwx---rw--", "C:/ftp/bob//../ann/a.txt", akFile, amRead, false},
    });
    // An account line that is gone grants nothing at home, the virtual folders stay.
    EXPECT_FALSE(DecideAccess("rwx---rw--", false, "", virtuals, "C:\\ftp\\bob\\a", akFile, amRead));
    EXPECT_TRUE(DecideAccess("---r----r-", false, "", virtuals, "C:\\pub\\a", akFile, amRead));
}

// A virtual folder is read with the account's rights for other folders: the rights
// stored with the folder in the ".dir" file (which the user dialog does not show) take
// nothing away and give nothing. The session keeps no such rights to pass in.
TEST(AccessRightsTest, AVirtualFolderTakesTheAccountsRightsForOtherFolders) {
    ExpectDecisions("C:\\pub|C:\\drop", {
        {"rwxrwxrwrw", "C:\\pub\\", akDirectory, amRead, true},
        {"rwxrwxrwrw", "C:\\pub\\a.txt", akFile, amRead, true},
        {"rwxrwxrwrw", "C:\\drop\\a.txt", akFile, amWrite, true},
        {"rwxrwxrwrw", "C:\\drop\\new", akDirectory, amWrite, true},
        {"rwxrwxrwrw", "C:\\pub\\run", akFile, amExecute, true},
        {"---r-----w", "C:\\pub\\", akDirectory, amRead, true},
        {"---r-----w", "C:\\pub\\a.txt", akFile, amRead, false},
        {"---r-----w", "C:\\drop\\a.txt", akFile, amWrite, true},
        {"---r-----w", "C:\\drop\\new", akDirectory, amWrite, false},
    });
}

}  // namespace
