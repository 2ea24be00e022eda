/*
 * Tests the mapping between drive-letter paths and POSIX paths: drive C, a rootless path and any
 * letter case map onto "/", a relative path stays relative, and a drive with no root gives "". The
 * second test gives D a root with SetDriveRoot, checks both directions and ".." at that root, then
 * takes the root away so D is unmapped again.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

using namespace win;

namespace {

struct PathCase {
    const char* windows;
    const char* posix;
};

TEST(PathsTest, DriveCIsTheRoot) {
    const PathCase cases[] = {
        {"C:\\srv\\ftp\\", "/srv/ftp/"},
        {"c:\\srv\\ftp", "/srv/ftp"},
        {"C:\\", "/"},
        {"C:", "/"},
        {"\\tmp\\x", "/tmp/x"},
        {"C:/mixed\\Case", "/mixed/Case"},
        {"relative\\dir", "relative/dir"},
        {"Q:\\nowhere", ""},
    };
    for (const PathCase& c : cases) EXPECT_EQ(ToPosixPath(c.windows), c.posix) << c.windows;
}

TEST(PathsTest, OtherDrivesMapToTheirRootsBothWays) {
    SetDriveRoot('D', "/mnt/data/");
    EXPECT_EQ(ToPosixPath("D:\\pub\\a.txt"), "/mnt/data/pub/a.txt");
    EXPECT_EQ(ToWindowsPath("/mnt/data/pub/a.txt"), "D:\\pub\\a.txt");
    EXPECT_EQ(ToWindowsPath("/mnt/data"), "D:\\");
    // "/mnt/database" starts with the text "/mnt/data" but is not inside that folder, so it falls
    // back to drive C.
    EXPECT_EQ(ToWindowsPath("/mnt/database"), "C:\\mnt\\database");
    EXPECT_EQ(ToWindowsPath("/srv/ftp"), "C:\\srv\\ftp");
    // ".." stops at the drive's root, as it does on the drive itself.
    EXPECT_EQ(ToPosixPath("D:\\..\\..\\etc\\passwd"), "/mnt/data/etc/passwd");
    EXPECT_EQ(ToPosixPath("D:\\pub\\.\\in\\..\\x\\"), "/mnt/data/pub/x/");
    EXPECT_EQ(ToPosixPath("C:\\a\\..\\.."), "/");
    SetDriveRoot('D', "");
    EXPECT_EQ(ToPosixPath("D:\\pub"), "");
}

}  // namespace
