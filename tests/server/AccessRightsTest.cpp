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

TEST(AccessRightsTest, DotSegments) {
    struct Case {
        std::string path, result;
    } cases[] = {
        {"C:\\ftp\\bob\\a.txt", "C:\\ftp\\bob\\a.txt"},       // nothing to do: unchanged
        {"C:\\ftp\\bob\\..\\ann\\x", "C:\\ftp\\ann\\x"},
        {"C:\\ftp\\bob\\..\\", "C:\\ftp\\"},
        {"C:\\ftp\\bob\\..", "C:\\ftp\\"},
        {"C:\\ftp\\.\\bob", "C:\\ftp\\bob"},
        {"C:\\ftp\\bob\\../../etc/passwd", "C:\\etc/passwd"},  // both separators count
        {"C:\\..\\..\\x", "C:\\x"},                             // never above the root
        {"C:\\ftp\\..", "C:\\"},
        {"/ftp/bob/../x", "/ftp/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(WithoutDotSegments(c.path), c.result) << c.path;
}

TEST(AccessRightsTest, PathWithinAFolder) {
    struct Case {
        std::string path, folder;
        bool within;
    } cases[] = {
        {"C:\\ftp\\bob\\a.txt", "C:\\ftp\\bob", true},
        {"C:\\ftp\\bob\\", "C:\\ftp\\bob", true},
        {"C:\\ftp\\bob", "C:\\ftp\\bob\\", true},
        {"c:\\ftp\\bob\\a", "C:\\ftp\\bob", true},       // drive letters have no case
        {"C:\\FTP\\BOB\\a", "C:\\ftp\\bob", false},      // names do
        {"C:\\ftp\\bobby\\a", "C:\\ftp\\bob", false},    // a longer name is another folder
        {"C:\\ftp\\bob\\..\\ann\\a", "C:\\ftp\\bob", false},
        {"C:\\ftp\\bob\\sub\\..\\a", "C:\\ftp\\bob", true},
        // Either separator, and a doubled one (a SITE path after the current folder).
        {"C:/ftp/bob/a", "C:\\ftp\\bob", true},
        {"C:\\ftp\\bob\\/a", "C:\\ftp\\bob", true},
        {"C:\\ftp//bob", "C:/ftp/bob/", true},
        {"C:/ftp/bobby/a", "C:\\ftp\\bob", false},
        {"C:/ftp//bob/../ann/a", "C:\\ftp\\bob", false},
        {"C:\\anything", "C:\\", true},
        {"C:\\x", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PathWithin(c.path, c.folder), c.within) << c.path << " in " << c.folder;
    EXPECT_TRUE(IsInVirtualFolders(" | C:\\pub |C:\\data", "C:\\data\\x"));
    EXPECT_FALSE(IsInVirtualFolders("C:\\pub|", "C:\\public\\x"));
    EXPECT_TRUE(SameFolder("c:\\ftp\\bob", "C:\\ftp\\bob"));
    EXPECT_FALSE(SameFolder("C:\\ftp\\Bob", "C:\\ftp\\bob"));
    EXPECT_TRUE(SameFolder("C:/ftp//bob", "C:\\ftp\\bob"));
    EXPECT_TRUE(SameFolder("C:\\ftp\\bob\\", "C:\\ftp\\bob"));
    EXPECT_TRUE(SameFolder("C:\\", "C:"));
    EXPECT_FALSE(SameFolder("C:\\ftp\\bob\\", "C:\\ftp\\bobby"));
}

// One access decided for the account whose home is C:\ftp\bob.
struct DecisionCase {
    std::string rights, path;
    TAccessKind kind;
    TAccessMode access;
    bool allowed;
};

void ExpectDecisions(const std::string& folders, const std::string& folderRights,
                     const std::vector<DecisionCase>& cases) {
    for (const DecisionCase& c : cases)
        EXPECT_EQ(DecideAccess(c.rights, true, "C:\\ftp\\bob", folders, folderRights, c.path, c.kind, c.access),
                  c.allowed)
            << c.rights << " " << c.path << " kind " << c.kind << " access " << c.access;
}

TEST(AccessRightsTest, DecisionTable) {
    const std::string virtuals = "C:\\pub";
    ExpectDecisions(virtuals, "rwxrw", {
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
    EXPECT_FALSE(DecideAccess("rwx---rw--", false, "", virtuals, "rwxrw", "C:\\ftp\\bob\\a", akFile, amRead));
    EXPECT_TRUE(DecideAccess("---r----r-", false, "", virtuals, "rwxrw", "C:\\pub\\a", akFile, amRead));
}

// A virtual folder's own rights narrow what the account may do there: both the account's
// other-folder position and the folder's letter must grant the access.
TEST(AccessRightsTest, AVirtualFoldersOwnRightsNarrowTheAccountsRights) {
    const std::string all = "rwxrwxrwrw";
    // A read-only folder, a drop box and a folder whose rights field is missing.
    ExpectDecisions("C:\\pub|C:\\drop|C:\\bare", "r--r-|-w--w|", {
        {all, "C:\\pub\\", akDirectory, amRead, true},
        {all, "C:\\pub\\a.txt", akFile, amRead, true},
        {all, "C:\\pub\\a.txt", akFile, amWrite, false},
        {all, "C:\\pub\\new", akDirectory, amWrite, false},
        {all, "C:\\pub\\run", akFile, amExecute, false},
        {all, "C:\\drop\\", akDirectory, amRead, false},
        {all, "C:\\drop\\a.txt", akFile, amRead, false},
        {all, "C:\\drop\\a.txt", akFile, amWrite, true},
        {all, "C:\\drop\\new", akDirectory, amWrite, true},
        {all, "C:\\bare\\a.txt", akFile, amRead, false},
        // The folder's letter alone grants nothing.
        {"rwxrwxrw--", "C:\\drop\\a.txt", akFile, amWrite, false},
        {"rwx---rwrw", "C:\\pub\\", akDirectory, amRead, false},
        // The home folder keeps its own rights.
        {all, "C:\\ftp\\bob\\a.txt", akFile, amWrite, true},
    });
    // A folder named twice: either line that grants the access allows it.
    EXPECT_TRUE(VirtualFolderGrants("C:\\x|C:\\x\\sub", "r----|-w--w", "C:\\x\\sub\\a", akFile, amWrite));
    EXPECT_FALSE(VirtualFolderGrants("C:\\x|C:\\x\\sub", "r----|-w--w", "C:\\x\\a", akFile, amWrite));
}

}  // namespace
