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

// One access decided where it lies among the account's folders (the engine's
// ClientPaths.h finds the folder of a path).
struct DecisionCase {
    std::string rights;
    TRightsPlace where;
    TAccessKind kind;
    TAccessMode access;
    bool allowed;
};

void ExpectDecisions(const std::vector<DecisionCase>& cases) {
    for (const DecisionCase& c : cases)
        EXPECT_EQ(DecideAccess(c.rights, true, c.where, c.kind, c.access), c.allowed)
            << c.rights << " place " << c.where << " kind " << c.kind << " access " << c.access;
}

TEST(AccessRightsTest, DecisionTable) {
    ExpectDecisions({
        // Home rights only: everything at home, nothing elsewhere.
        {"rwx---rw--", rpHome, akDirectory, amRead, true},
        {"rwx---rw--", rpHome, akDirectory, amWrite, true},
        {"rwx---rw--", rpHome, akFile, amRead, true},
        {"rwx---rw--", rpHome, akFile, amWrite, true},
        {"rwx---rw--", rpHome, akFile, amExecute, true},
        {"rwx---rw--", rpOther, akFile, amRead, false},
        {"rwx---rw--", rpNone, akDirectory, amRead, false},
        {"rwx---rw--", rpHome, akDirectory, amExecute, false},
        // Other-folder rights: the virtual folders only.
        {"---r----r-", rpOther, akDirectory, amRead, true},
        {"---r----r-", rpOther, akFile, amRead, true},
        {"---r----r-", rpOther, akFile, amWrite, false},
        {"---r----r-", rpHome, akFile, amRead, false},
        // Home write whatever position 10 says; the letters are exact.
        {"-------w-w", rpHome, akFile, amWrite, true},
        {"-------w--", rpHome, akFile, amWrite, true},
        {"------RW--", rpHome, akFile, amRead, false},
        {"", rpHome, akFile, amRead, false},
        // Outside the account's folders nothing, whatever the rights.
        {"rwxrwxrwrw", rpNone, akFile, amRead, false},
        {"rwxrwxrwrw", rpNone, akDirectory, amWrite, false},
    });
    // An account line that is gone grants nothing at home, the virtual folders stay.
    EXPECT_FALSE(DecideAccess("rwx---rw--", false, rpHome, akFile, amRead));
    EXPECT_TRUE(DecideAccess("---r----r-", false, rpOther, akFile, amRead));
}

// A virtual folder is read with the account's rights for other folders: the rights
// stored with the folder in the ".dir" file (which the user dialog does not show) take
// nothing away and give nothing. The session keeps no such rights to pass in.
TEST(AccessRightsTest, AVirtualFolderTakesTheAccountsRightsForOtherFolders) {
    ExpectDecisions({
        {"rwxrwxrwrw", rpOther, akDirectory, amRead, true},
        {"rwxrwxrwrw", rpOther, akFile, amRead, true},
        {"rwxrwxrwrw", rpOther, akFile, amWrite, true},
        {"rwxrwxrwrw", rpOther, akDirectory, amWrite, true},
        {"rwxrwxrwrw", rpOther, akFile, amExecute, true},
        {"---r-----w", rpOther, akDirectory, amRead, true},
        {"---r-----w", rpOther, akFile, amRead, false},
        {"---r-----w", rpOther, akFile, amWrite, true},
        {"---r-----w", rpOther, akDirectory, amWrite, false},
    });
}

}  // namespace
