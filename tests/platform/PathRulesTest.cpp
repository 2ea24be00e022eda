// The rulebook of paths: spellings, the folder a path lies in, and real paths with their
// links followed. How every layer's confinement applies it is the table of
// tests/server/ConfinementTest.cpp.
#include "platform/PathRules.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Paths.h"
#include "tests/support/TempFolder.h"

using namespace win;
using testing_support::TempFolder;
namespace fs = std::filesystem;

namespace {

TEST(PathRulesTest, Spellings) {
    EXPECT_EQ(ExtractFileDrive("c:\\a"), "c:");
    EXPECT_EQ(ExtractFileDrive("\\\\srv\\share\\a"), "\\\\srv\\share");
    EXPECT_EQ(ExtractFileDrive("//srv/share"), "//srv/share");
    EXPECT_EQ(ExtractFileDrive("\\a"), "");
    EXPECT_FALSE(HasDriveLetter("1:\\a"));
    EXPECT_EQ(WithOneSeparatorKind("C:/ftp//a\\\\b/"), "C:\\ftp\\a\\b\\");
    EXPECT_EQ(BackSlashes("C:/a/b"), "C:\\a\\b");
    EXPECT_EQ(ForwardSlashes("C:\\a\\b"), "C:/a/b");
    // One meaning: closing separators go, but never the root's.
    const std::pair<const char*, const char*> trailing[] = {
        {"C:\\a\\\\", "C:\\a"}, {"C:\\", "C:\\"}, {"C:\\\\", "C:\\"}, {"\\", "\\"}, {"//", "/"}, {"a/", "a"}, {"", ""},
    };
    for (const auto& [path, result] : trailing) EXPECT_EQ(WithoutTrailingSeparators(path), result) << path;
}

TEST(PathRulesTest, DotSteps) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\ftp\\bob\\a.txt", "C:\\ftp\\bob\\a.txt"},  // nothing to do: unchanged
        {"C:\\ftp\\bob\\..\\ann\\x", "C:\\ftp\\ann\\x"},
        {"C:\\ftp\\bob\\..\\", "C:\\ftp\\"},
        {"C:\\ftp\\bob\\..", "C:\\ftp\\"},
        {"C:\\ftp\\.\\bob", "C:\\ftp\\bob"},
        {"C:\\ftp\\bob\\.", "C:\\ftp\\bob\\"},
        {"C:\\ftp\\bob\\../../etc/passwd", "C:\\etc/passwd"},  // both separators count
        {"C:\\..\\..\\x", "C:\\x"},                              // never above the root
        {"C:\\ftp\\..", "C:\\"},
        {"/ftp/bob/../x", "/ftp/x"},
        {"\\<pub>\\..\\..\\a", "\\a"},
        {"...\\a", "...\\a"},  // a name, not a step
    };
    for (const auto& [path, result] : cases) EXPECT_EQ(WithoutDotSteps(path), result) << path;
}

TEST(PathRulesTest, WithinAFolder) {
    struct Case {
        std::string path, folder;
        bool within;
    } cases[] = {
        {"C:\\ftp\\bob\\a.txt", "C:\\ftp\\bob", true},
        {"C:\\ftp\\bob\\", "C:\\ftp\\bob", true},
        {"C:\\ftp\\bob", "C:\\ftp\\bob\\", true},
        {"c:\\ftp\\bob\\a", "C:\\ftp\\bob", true},     // drive letters have no case
        {"C:\\FTP\\BOB\\a", "C:\\ftp\\bob", false},    // names do
        {"C:\\ftp\\bobby\\a", "C:\\ftp\\bob", false},  // a longer name is another folder
        {"C:\\ftp\\bob\\..\\ann\\a", "C:\\ftp\\bob", false},
        {"C:\\ftp\\bob\\sub\\..\\a", "C:\\ftp\\bob", true},
        // Either separator, and a doubled one (a SITE path after the current folder).
        {"C:/ftp/bob/a", "C:\\ftp\\bob", true},
        {"C:\\ftp\\bob\\/a", "C:\\ftp\\bob", true},
        {"C:\\ftp//bob", "C:/ftp/bob/", true},
        {"C:/ftp/bobby/a", "C:\\ftp\\bob", false},
        {"C:/ftp//bob/../ann/a", "C:\\ftp\\bob", false},
        {"C:\\anything", "C:\\", true},
        {"C:\\anything", "C:", true},
        {"D:\\anything", "C:\\", false},
        {"\\anything", "\\", true},
        {"C:\\anything", "\\", false},
        {"C:\\x", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PathWithin(c.path, c.folder), c.within) << c.path << " in " << c.folder;
    struct Pair {
        std::string a, b;
        bool result;
    };
    const Pair sameFolders[] = {
        {"c:\\ftp\\bob", "C:\\ftp\\bob", true},    {"C:\\ftp\\Bob", "C:\\ftp\\bob", false},
        {"C:/ftp//bob", "C:\\ftp\\bob", true},       {"C:\\ftp\\bob\\", "C:\\ftp\\bob", true},
        {"C:\\", "C:", true},                         {"C:\\ftp\\bob\\", "C:\\ftp\\bobby", false},
    };
    for (const Pair& c : sameFolders) EXPECT_EQ(SameFolder(c.a, c.b), c.result) << c.a << " and " << c.b;
    // Below keeps the steps as written, for a view of its own.
    std::string rest;
    EXPECT_TRUE(PathBelow("C:/ftp//bob/../x", "C:\\ftp\\bob\\", rest));
    EXPECT_EQ(rest, "\\..\\x");
    EXPECT_TRUE(PathBelow("C:\\x", "C:\\", rest));
    EXPECT_EQ(rest, "\\x");
    // Real paths have one separator: a POSIX name may hold a backslash.
    const Pair realPaths[] = {
        {"/srv/ftp/a", "/srv/ftp", true}, {"/srv/ftp", "/srv/ftp", true},   {"/a", "/", true},
        {"/srv/ftp\\x/a", "/srv/ftp", false}, {"/srv/ftpx", "/srv/ftp", false}, {"", "/", false},
    };
    for (const Pair& c : realPaths) EXPECT_EQ(PosixPathWithin(c.a, c.b), c.result) << c.a << " in " << c.b;
}

// Real paths on a fixture of links: inside, out, to nowhere, round in a loop, relative
// with "..", and a drive whose root is itself a link.
TEST(PathRulesTest, RealPathsFollowEveryLink) {
    TempFolder folder;
    ASSERT_TRUE(folder.Made());
    const std::string top = fs::canonical(folder.Posix()).string();
    fs::create_directories(top + "/home/sub");
    fs::create_directories(top + "/secret");
    fs::create_directory_symlink(top + "/home/sub", top + "/home/in");
    fs::create_directory_symlink("../secret", top + "/home/out");
    fs::create_symlink(top + "/secret/new.txt", top + "/home/dangling.txt");
    fs::create_symlink("loop2", top + "/home/loop1");
    fs::create_symlink("loop1", top + "/home/loop2");
    fs::create_directory_symlink("sub/../../secret", top + "/home/climb");
    const std::string home = folder.Windows("home");
    struct Case {
        std::string path, real;
    } cases[] = {
        {home + "\\sub\\a.txt", top + "/home/sub/a.txt"},
        {home + "\\in\\a.txt", top + "/home/sub/a.txt"},
        {home + "\\out\\s.txt", top + "/secret/s.txt"},
        {home + "\\out", top + "/secret"},
        {home + "\\dangling.txt", top + "/secret/new.txt"},
        {home + "\\climb\\x", top + "/secret/x"},
        // ".." of the text is the file calls' own: taken before the link.
        {home + "\\out\\..\\sub", top + "/home/sub"},
        {home + "\\nowhere\\x\\", top + "/home/nowhere/x"},
        {home + "\\loop1", ""},
        {"Q:\\nothing", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RealPath(c.path), c.real) << c.path;
    EXPECT_TRUE(RealPathWithin(home + "\\in\\a.txt", home));
    EXPECT_FALSE(RealPathWithin(home + "\\out\\s.txt", home));
    EXPECT_FALSE(RealPathWithin(home + "\\dangling.txt", home));
    EXPECT_TRUE(RealPathWithin(home + "\\out\\s.txt", folder.Windows("secret")));
    EXPECT_FALSE(RealPathWithin(home + "\\a", ""));

    // A drive whose root is a link: its paths are real below the link's target.
    fs::create_directory_symlink(top + "/home", top + "/drive");
    SetDriveRoot('D', top + "/drive");
    EXPECT_EQ(RealPath("D:\\in\\a.txt"), top + "/home/sub/a.txt");
    EXPECT_TRUE(RealPathWithin("D:\\in", home));
    EXPECT_FALSE(RealPathWithin("D:\\out", "D:\\"));
    SetDriveRoot('D', "");
}

}  // namespace
