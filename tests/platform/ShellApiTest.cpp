#include "platform/ShellApi.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

using namespace win;
using testing_support::TempFolder;
namespace fs = std::filesystem;

namespace {

constexpr FILEOP_FLAGS kSiteFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;

int Operate(UINT function, const std::string& from, const std::string& to, FILEOP_FLAGS flags) {
    SHFILEOPSTRUCT op;
    op.wFunc = function;
    op.pFrom = from + '\0' + '\0';
    op.pTo = to.empty() ? std::string() : to + '\0' + '\0';
    op.fFlags = flags;
    return SHFileOperation(&op);
}

// Windows paths written with forward slashes, as the SITE commands hand them over.
std::string Forward(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

class ShellFileOperationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.Made());
        fs::create_directories(m_folder.Posix("src/deep/deeper"));
        fs::create_directory(m_folder.Posix("dst"));
        m_folder.WriteFile("a.txt", "alpha");
        m_folder.WriteFile("src/one.txt", "one");
        m_folder.WriteFile("src/deep/deeper/two.txt", "two");
    }

    TempFolder m_folder;
};

TEST_F(ShellFileOperationTest, CopyMakesANewFileAndReplacesOnlyWithoutConfirmation) {
    EXPECT_EQ(Operate(FO_COPY, Forward(m_folder.Windows("a.txt")), Forward(m_folder.Windows("new/b.txt")), kSiteFlags), 0);
    EXPECT_EQ(m_folder.ReadFile("new/b.txt"), "alpha");
    EXPECT_EQ(m_folder.ReadFile("a.txt"), "alpha");

    m_folder.WriteFile("c.txt", "old");
    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("a.txt"), m_folder.Windows("c.txt"), FOF_SILENT),
              static_cast<int>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(m_folder.ReadFile("c.txt"), "old");
    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("a.txt"), m_folder.Windows("c.txt"), kSiteFlags), 0);
    EXPECT_EQ(m_folder.ReadFile("c.txt"), "alpha");

    // A missing target folder is made only when a flag says so.
    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("a.txt"), m_folder.Windows("none/d.txt"), FOF_SILENT),
              static_cast<int>(ERROR_PATH_NOT_FOUND));
}

TEST_F(ShellFileOperationTest, CopyOfAFolderTakesEverythingIntoAnExistingFolder) {
    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("src"), m_folder.Windows("dst"), kSiteFlags), 0);
    EXPECT_EQ(m_folder.ReadFile("dst/src/one.txt"), "one");
    EXPECT_EQ(m_folder.ReadFile("dst/src/deep/deeper/two.txt"), "two");
    EXPECT_EQ(m_folder.ReadFile("src/one.txt"), "one");

    // Into itself would never end.
    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("src"), m_folder.Windows("src\\deep"), kSiteFlags),
              static_cast<int>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(fs::exists(m_folder.Posix("src/deep/src")));
}

TEST_F(ShellFileOperationTest, CopyNeverEmptiesAFileOntoItself) {
    EXPECT_NE(Operate(FO_COPY, m_folder.Windows("a.txt"), Forward(m_folder.Windows("a.txt")), kSiteFlags), 0);
    EXPECT_EQ(m_folder.ReadFile("a.txt"), "alpha");
}

// A long copy is followed block by block, and stopped between two: the file it was
// writing goes, also one that it was replacing (its old content is gone already).
TEST_F(ShellFileOperationTest, ACopyStoppedByItsProgressRoutineLeavesNoUnfinishedFile) {
    const std::string big(200 * 1024, 'b');
    m_folder.WriteFile("big.bin", big);
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
        if (replacing) m_folder.WriteFile("dst/big.bin", "old");
        std::vector<std::uint64_t> asked;
        SHFILEOPSTRUCT op;
        op.wFunc = FO_COPY;
        op.pFrom = m_folder.Windows("big.bin");
        op.pTo = m_folder.Windows("dst\\big.bin");
        op.fFlags = kSiteFlags;
        op.lpProgressRoutine = [&](std::uint64_t size, std::uint64_t copied) {
            EXPECT_EQ(size, big.size());
            asked.push_back(copied);
            return copied > 0 ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
        };
        EXPECT_EQ(SHFileOperation(&op), static_cast<int>(ERROR_CANCELLED));
        EXPECT_TRUE(op.fAnyOperationsAborted);
        ASSERT_EQ(asked.size(), 2u) << "before the first block and after it";
        EXPECT_GT(asked[1], 0u);
        EXPECT_LT(asked[1], big.size());
        EXPECT_FALSE(fs::exists(m_folder.Posix("dst/big.bin")));
        EXPECT_EQ(m_folder.ReadFile("big.bin"), big);
    }
}

TEST_F(ShellFileOperationTest, WildcardSourcesGoIntoTheTargetFolder) {
    m_folder.WriteFile("b.txt", "beta");
    m_folder.WriteFile("c.log", "gamma");
    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("*.txt"), m_folder.Windows("dst"), kSiteFlags), 0);
    EXPECT_EQ(m_folder.ReadFile("dst/a.txt"), "alpha");
    EXPECT_EQ(m_folder.ReadFile("dst/b.txt"), "beta");
    EXPECT_FALSE(fs::exists(m_folder.Posix("dst/c.log")));
    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("*.none"), m_folder.Windows("dst"), kSiteFlags),
              static_cast<int>(ERROR_FILE_NOT_FOUND));
}

TEST_F(ShellFileOperationTest, MoveAcrossFoldersAndRenameInPlace) {
    EXPECT_EQ(Operate(FO_MOVE, Forward(m_folder.Windows("a.txt")), Forward(m_folder.Windows("dst")), kSiteFlags), 0);
    EXPECT_FALSE(fs::exists(m_folder.Posix("a.txt")));
    EXPECT_EQ(m_folder.ReadFile("dst/a.txt"), "alpha");

    EXPECT_EQ(Operate(FO_RENAME, m_folder.Windows("dst\\a.txt"), m_folder.Windows("dst\\z.txt"), kSiteFlags), 0);
    EXPECT_EQ(m_folder.ReadFile("dst/z.txt"), "alpha");

    // A rename never replaces, whatever the flags.
    m_folder.WriteFile("dst/y.txt", "keep");
    EXPECT_EQ(Operate(FO_RENAME, m_folder.Windows("dst\\z.txt"), m_folder.Windows("dst\\y.txt"), kSiteFlags),
              static_cast<int>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(m_folder.ReadFile("dst/y.txt"), "keep");

    // A folder onto an existing folder is merged.
    fs::create_directories(m_folder.Posix("dst/src/deep"));
    m_folder.WriteFile("dst/src/other.txt", "other");
    EXPECT_EQ(Operate(FO_MOVE, m_folder.Windows("src"), m_folder.Windows("dst"), kSiteFlags), 0);
    EXPECT_FALSE(fs::exists(m_folder.Posix("src")));
    EXPECT_EQ(m_folder.ReadFile("dst/src/one.txt"), "one");
    EXPECT_EQ(m_folder.ReadFile("dst/src/other.txt"), "other");
    EXPECT_EQ(m_folder.ReadFile("dst/src/deep/deeper/two.txt"), "two");

    EXPECT_EQ(Operate(FO_MOVE, m_folder.Windows("gone.txt"), m_folder.Windows("dst"), kSiteFlags),
              static_cast<int>(ERROR_FILE_NOT_FOUND));
}

// A new folder on another file system than the test's folder (POSIX path), or "" when
// there is none to write to.
std::string FolderOnAnotherFileSystem(const TempFolder& folder) {
    const char* shm = "/dev/shm";
    struct stat here;
    struct stat there;
    if (::stat(shm, &there) != 0 || ::stat(folder.Posix().c_str(), &here) != 0 || here.st_dev == there.st_dev ||
        ::access(shm, W_OK) != 0)
        return std::string();
    char pattern[] = "/dev/shm/vantor-shell-XXXXXX";
    return ::mkdtemp(pattern) ? std::string(pattern) : std::string();
}

TEST_F(ShellFileOperationTest, MoveToAnotherFileSystemCopiesThenDeletes) {
    const std::string other = FolderOnAnotherFileSystem(m_folder);
    if (other.empty()) GTEST_SKIP() << "no second writable file system";

    EXPECT_EQ(Operate(FO_MOVE, m_folder.Windows("src"), ToWindowsPath(other), kSiteFlags), 0);
    EXPECT_EQ(Operate(FO_MOVE, m_folder.Windows("a.txt"), ToWindowsPath(other + "/b.txt"), kSiteFlags), 0);
    EXPECT_FALSE(fs::exists(m_folder.Posix("src")));
    EXPECT_FALSE(fs::exists(m_folder.Posix("a.txt")));
    EXPECT_TRUE(fs::exists(other + "/src/deep/deeper/two.txt"));
    EXPECT_TRUE(fs::exists(other + "/b.txt"));
    fs::remove_all(other);
}

// SITE RENAME to a drive on another file system: the file goes to its new name in one
// step; a file of that name is never replaced, and the refused rename moves nothing.
TEST_F(ShellFileOperationTest, RenameToAnotherFileSystemWritesTheNewNameAndNeverReplaces) {
    const std::string other = FolderOnAnotherFileSystem(m_folder);
    if (other.empty()) GTEST_SKIP() << "no second writable file system";
    {
        std::ofstream taken(other + "/taken.txt");
        taken << "taken";
    }
    const auto read = [](const std::string& path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_EQ(Operate(FO_RENAME, Forward(m_folder.Windows("a.txt")), ToWindowsPath(other + "/taken.txt"), kSiteFlags),
              static_cast<int>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(m_folder.ReadFile("a.txt"), "alpha");
    EXPECT_EQ(read(other + "/taken.txt"), "taken");
    EXPECT_EQ(Operate(FO_RENAME, Forward(m_folder.Windows("a.txt")), ToWindowsPath(other + "/new.txt"), kSiteFlags), 0);
    EXPECT_FALSE(fs::exists(m_folder.Posix("a.txt")));
    EXPECT_EQ(read(other + "/new.txt"), "alpha");
    EXPECT_EQ(Operate(FO_RENAME, m_folder.Windows("src"), ToWindowsPath(other + "/moved"), kSiteFlags), 0);
    EXPECT_EQ(read(other + "/moved/deep/deeper/two.txt"), "two");
    EXPECT_FALSE(fs::exists(m_folder.Posix("src")));
    EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 3);
    fs::remove_all(other);
}

// A link named as the source is followed; one met inside a folder or matched by a
// wildcard is copied as the link it is, and none met among the targets is written
// through: a copy reads and writes nothing outside the folders it was given.
TEST_F(ShellFileOperationTest, ACopyFollowsOnlyTheLinksItWasGiven) {
    fs::create_directory(m_folder.Posix("outside"));
    m_folder.WriteFile("outside/secret.txt", "secret");
    fs::create_directory_symlink(m_folder.Posix("outside"), m_folder.Posix("src/esc"));
    fs::create_symlink(m_folder.Posix("outside/secret.txt"), m_folder.Posix("src/esc.txt"));
    fs::create_symlink(m_folder.Posix("a.txt"), m_folder.Posix("named.txt"));

    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("named.txt"), m_folder.Windows("dst/named.txt"), kSiteFlags), 0);
    EXPECT_FALSE(fs::is_symlink(m_folder.Posix("dst/named.txt")));
    EXPECT_EQ(m_folder.ReadFile("dst/named.txt"), "alpha");
    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("src"), m_folder.Windows("dst/tree"), kSiteFlags), 0);
    EXPECT_EQ(m_folder.ReadFile("dst/tree/one.txt"), "one");
    EXPECT_TRUE(fs::is_symlink(m_folder.Posix("dst/tree/esc")));
    EXPECT_EQ(fs::read_symlink(m_folder.Posix("dst/tree/esc")), m_folder.Posix("outside"));
    EXPECT_TRUE(fs::is_symlink(m_folder.Posix("dst/tree/esc.txt")));
    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("src\\esc*"), m_folder.Windows("dst/matched"), kSiteFlags), 0);
    EXPECT_TRUE(fs::is_symlink(m_folder.Posix("dst/matched/esc")));
    EXPECT_TRUE(fs::is_symlink(m_folder.Posix("dst/matched/esc.txt")));

    // Copied or moved again onto the tree, the links in it are in the way.
    fs::create_directory_symlink(m_folder.Posix("outside"), m_folder.Posix("dst/src"));
    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("src"), m_folder.Windows("dst"), kSiteFlags),
              static_cast<int>(ERROR_ALREADY_EXISTS));
    fs::create_directory(m_folder.Posix("over"));
    m_folder.WriteFile("over/esc.txt", "planted");
    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("over\\*"), m_folder.Windows("dst/tree"), kSiteFlags),
              static_cast<int>(ERROR_ALREADY_EXISTS));
    fs::create_directories(m_folder.Posix("merge/esc"));
    m_folder.WriteFile("merge/esc/planted.txt", "planted");
    EXPECT_EQ(Operate(FO_MOVE, m_folder.Windows("merge\\*"), m_folder.Windows("dst/tree"), kSiteFlags),
              static_cast<int>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(m_folder.ReadFile("outside/secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(m_folder.Posix("outside/planted.txt")));
}

TEST_F(ShellFileOperationTest, PermanentDeleteRemovesALinkNotItsTarget) {
    fs::create_directory_symlink(m_folder.Posix("dst"), m_folder.Posix("src/link"));
    m_folder.WriteFile("dst/kept.txt", "kept");
    EXPECT_EQ(Operate(FO_DELETE, m_folder.Windows("src"), "", FOF_SILENT | FOF_NOCONFIRMATION), 0);
    EXPECT_FALSE(fs::exists(m_folder.Posix("src")));
    EXPECT_EQ(m_folder.ReadFile("dst/kept.txt"), "kept");
    EXPECT_EQ(Operate(FO_DELETE, m_folder.Windows("src"), "", FOF_SILENT), static_cast<int>(ERROR_FILE_NOT_FOUND));
}

class TrashTest : public ShellFileOperationTest {
protected:
    void SetUp() override {
        ShellFileOperationTest::SetUp();
        m_dataHome.emplace("XDG_DATA_HOME", m_folder.Posix("data"));
    }

    std::optional<testing_support::ScopedEnvironment> m_dataHome;
};

TEST_F(TrashTest, DeleteWithUndoPutsTheEntryAndItsRecordInTheTrash) {
    m_folder.WriteFile("odd name%.txt", "first");
    EXPECT_EQ(Operate(FO_DELETE, Forward(m_folder.Windows("odd name%.txt")), "", FOF_SILENT | FOF_NOCONFIRMATION |
                                                                                FOF_ALLOWUNDO),
              0);
    EXPECT_FALSE(fs::exists(m_folder.Posix("odd name%.txt")));
    EXPECT_EQ(m_folder.ReadFile("data/Trash/files/odd name%.txt"), "first");
    std::string info = m_folder.ReadFile("data/Trash/info/odd name%.txt.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + m_folder.Posix("odd%20name%25.txt") + "\nDeletionDate=", 0), 0u)
        << info;
    EXPECT_EQ(info.size(), std::string("[Trash Info]\nPath=\nDeletionDate=2024-01-01T00:00:00\n").size() +
                               m_folder.Posix("odd%20name%25.txt").size());

    // The same name again gets a name of its own; the first stays.
    m_folder.WriteFile("odd name%.txt", "second");
    EXPECT_EQ(Operate(FO_DELETE, m_folder.Windows("odd name%.txt"), "", FOF_SILENT | FOF_ALLOWUNDO), 0);
    EXPECT_EQ(m_folder.ReadFile("data/Trash/files/odd name%.txt"), "first");
    EXPECT_EQ(m_folder.ReadFile("data/Trash/files/odd name%.txt.2"), "second");
    EXPECT_TRUE(fs::exists(m_folder.Posix("data/Trash/info/odd name%.txt.2.trashinfo")));

    // A folder goes whole.
    EXPECT_EQ(Operate(FO_DELETE, m_folder.Windows("src"), "", FOF_SILENT | FOF_ALLOWUNDO), 0);
    EXPECT_EQ(m_folder.ReadFile("data/Trash/files/src/deep/deeper/two.txt"), "two");
}

TEST_F(TrashTest, WithoutATrashTheDeleteIsPermanent) {
    m_dataHome->Set(std::nullopt);
    testing_support::ScopedEnvironment noHome("HOME", std::nullopt);
    EXPECT_EQ(Operate(FO_DELETE, m_folder.Windows("a.txt"), "", FOF_SILENT | FOF_ALLOWUNDO), 0);
    EXPECT_FALSE(fs::exists(m_folder.Posix("a.txt")));
}

// What SITE COPY, RENAME and DELETE do to a file that a transfer holds, or to a folder
// with such a file inside: nothing, not even half of it.
TEST_F(TrashTest, AHeldFileStaysWhereItIsAndAsItIs) {
    m_folder.WriteFile("src/held.bin", "held");
    HANDLE held = CreateFile(m_folder.Windows("src\\held.bin"), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    struct Case {
        const char* what;
        UINT function;
        const char* from;
        const char* to;
        FILEOP_FLAGS flags;
    };
    const Case cases[] = {
        {"copy onto", FO_COPY, "a.txt", "src/held.bin", kSiteFlags},
        {"move onto", FO_MOVE, "a.txt", "src/held.bin", kSiteFlags},
        {"rename", FO_RENAME, "src/held.bin", "src/other.bin", kSiteFlags},
        {"delete", FO_DELETE, "src/held.bin", "", FOF_SILENT | FOF_NOCONFIRMATION},
        {"delete to the trash", FO_DELETE, "src/held.bin", "", FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO},
        {"move its folder", FO_MOVE, "src", "dst", kSiteFlags},
        {"rename its folder", FO_RENAME, "src", "renamed", kSiteFlags},
        {"delete its folder", FO_DELETE, "src", "", FOF_SILENT | FOF_NOCONFIRMATION},
        {"delete its folder to the trash", FO_DELETE, "src", "", FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO},
    };
    for (const Case& c : cases) {
        const std::string to = *c.to ? m_folder.Windows(c.to) : std::string();
        EXPECT_EQ(Operate(c.function, m_folder.Windows(c.from), to, c.flags), static_cast<int>(ERROR_SHARING_VIOLATION))
            << c.what;
        EXPECT_EQ(m_folder.ReadFile("src/held.bin"), "held") << c.what;
        EXPECT_EQ(m_folder.ReadFile("src/one.txt"), "one") << c.what;
        EXPECT_EQ(m_folder.ReadFile("a.txt"), "alpha") << c.what;
    }
    CloseHandle(held);
    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("a.txt"), m_folder.Windows("src/held.bin"), kSiteFlags), 0);
    EXPECT_EQ(m_folder.ReadFile("src/held.bin"), "alpha");
    EXPECT_EQ(Operate(FO_DELETE, m_folder.Windows("src"), "", FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO), 0);
}

TEST_F(TrashTest, AReadOnlyFileIsNeitherReplacedNorDeleted) {
    m_folder.WriteFile("ro.txt", "fixed");
    fs::permissions(m_folder.Posix("ro.txt"), fs::perms(0444));
    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("a.txt"), m_folder.Windows("ro.txt"), kSiteFlags),
              static_cast<int>(ERROR_ACCESS_DENIED));
    for (FILEOP_FLAGS flags : {FOF_SILENT | FOF_NOCONFIRMATION, FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO})
        EXPECT_EQ(Operate(FO_DELETE, m_folder.Windows("ro.txt"), "", flags), static_cast<int>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(m_folder.ReadFile("ro.txt"), "fixed");
    // A link to it goes, as a file of its own.
    fs::create_symlink(m_folder.Posix("ro.txt"), m_folder.Posix("link.txt"));
    EXPECT_EQ(Operate(FO_DELETE, m_folder.Windows("link.txt"), "", FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO), 0);
    EXPECT_EQ(m_folder.ReadFile("ro.txt"), "fixed");
    // It may still be copied, and moved or renamed.
    EXPECT_EQ(Operate(FO_COPY, m_folder.Windows("ro.txt"), m_folder.Windows("copy.txt"), kSiteFlags), 0);
    EXPECT_EQ(Operate(FO_RENAME, m_folder.Windows("ro.txt"), m_folder.Windows("renamed.txt"), kSiteFlags), 0);
    EXPECT_EQ(m_folder.ReadFile("renamed.txt"), "fixed");
}

TEST(ShellFileOperationArgumentsTest, BadRequestsAreRefused) {
    SHFILEOPSTRUCT op;
    op.wFunc = FO_COPY;
    EXPECT_EQ(SHFileOperation(&op), static_cast<int>(ERROR_INVALID_PARAMETER));  // no source
    op.pFrom = std::string("/tmp\0\0", 6);
    EXPECT_EQ(SHFileOperation(&op), static_cast<int>(ERROR_INVALID_PARAMETER));  // no target
    op.wFunc = 9;
    EXPECT_EQ(SHFileOperation(&op), static_cast<int>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SHFileOperation(nullptr), static_cast<int>(ERROR_INVALID_PARAMETER));
}

// ---- Trees beneath folders held open ----------------------------------------------

// A served folder held open, a tree in it and a folder outside it. Another local user who
// may write in the served folder swaps one of its folders for a link to the outside while
// an operation walks the tree: here at a chosen step of the copy, from its progress routine.
// Every case runs with the kernel's confinement and with the walk of kernels without it.
class ShellBeneathTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ForceBeneathWalk(GetParam());
        ASSERT_TRUE(m_folder.Made());
        fs::create_directories(m_folder.Posix("served/src/a"));
        fs::create_directories(m_folder.Posix("served/src/b"));
        fs::create_directories(m_folder.Posix("outside/b"));
        m_folder.WriteFile("served/src/a/big.bin", m_big);
        m_folder.WriteFile("served/src/b/small.txt", "small");
        m_folder.WriteFile("outside/secret.txt", "secret");
        m_folder.WriteFile("outside/b/secret.txt", "secret");
        m_served = BeneathFolder::Open(m_folder.Windows("served"));
        ASSERT_TRUE(m_served);
    }
    void TearDown() override { ForceBeneathWalk(false); }

    // The folder at relative (in the served folder) goes to relative + ".moved", and a
    // link to the outside takes its name, as the other user's rename would do it.
    void SwapForLink(const std::string& relative) {
        fs::rename(m_folder.Posix("served/" + relative), m_folder.Posix("served/" + relative + ".moved"));
        fs::create_directory_symlink(m_folder.Posix("outside"), m_folder.Posix("served/" + relative));
    }

    int Run(UINT function, const std::string& from, const std::string& to, const LPPROGRESS_ROUTINE& progress = {}) {
        SHFILEOPBENEATH op;
        op.wFunc = function;
        op.pFrom = {{m_served, from}};
        if (!to.empty()) op.pTo = {m_served, to};
        op.fFlags = kSiteFlags;
        op.lpProgressRoutine = progress;
        return SHFileOperationBeneath(&op);
    }

    // Everything in the outside folder, by path relative to it.
    std::set<std::string> Outside() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_folder.Posix("outside")))
            names.insert(fs::relative(entry.path(), m_folder.Posix("outside")).string());
        return names;
    }

    // Swaps the folder at relative once the copy is half way through its first file.
    LPPROGRESS_ROUTINE SwapHalfWay(const std::string& relative) {
        return [this, relative, swapped = false](std::uint64_t size, std::uint64_t copied) mutable {
            if (!swapped && copied > 0 && copied < size) {
                SwapForLink(relative);
                swapped = true;
            }
            return PROGRESS_CONTINUE;
        };
    }

    const std::set<std::string> m_outside{"b", "b/secret.txt", "secret.txt"};
    const std::string m_big = std::string(300 * 1024, 'a');
    TempFolder m_folder;
    FolderRef m_served;
};

// The folder "b" is found, then turns into a link while "a" is copied: the copy stops
// there, reads nothing outside and writes nothing there.
TEST_P(ShellBeneathTest, ASourceFolderSwappedForALinkMidCopyStopsTheCopy) {
    EXPECT_EQ(Run(FO_COPY, "src", "tree", SwapHalfWay("src/b")), static_cast<int>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(m_folder.ReadFile("served/tree/a/big.bin"), m_big);
    EXPECT_FALSE(fs::exists(m_folder.Posix("served/tree/b/secret.txt")));
    EXPECT_FALSE(fs::is_symlink(m_folder.Posix("served/tree/b")));
    EXPECT_EQ(Outside(), m_outside);
}

// The target's folders are held as the copy makes them: one swapped for a link while it is
// written into still gets the rest of the copy, and the outside gets nothing.
TEST_P(ShellBeneathTest, ATargetFolderSwappedForALinkMidCopyIsWrittenWhereItWent) {
    for (const std::string swapped : {"tree/a", "tree"}) {
        SCOPED_TRACE(swapped);
        EXPECT_EQ(Run(FO_COPY, "src", "tree", SwapHalfWay(swapped)), 0);
        const std::string moved = "served/" + swapped + ".moved";
        const std::string tree = swapped == "tree" ? moved : "served/tree";
        EXPECT_EQ(m_folder.ReadFile(swapped == "tree" ? moved + "/a/big.bin" : moved + "/big.bin"), m_big);
        EXPECT_EQ(m_folder.ReadFile(tree + "/b/small.txt"), "small");
        EXPECT_EQ(Outside(), m_outside);
        fs::remove_all(m_folder.Posix("served/tree"));
        fs::remove_all(m_folder.Posix("served/tree.moved"));
    }
}

// What a path names beneath the folder, a link that leads out of it included, is all the
// operation reaches: a named source, target or folder on the way that leads out fails.
TEST_P(ShellBeneathTest, ANamedPathThatLeadsOutFailsEveryOperation) {
    fs::create_directory_symlink(m_folder.Posix("outside"), m_folder.Posix("served/esc"));
    struct Case {
        UINT function;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {FO_COPY, "esc/secret.txt", "copy.txt"}, {FO_COPY, "esc", "copy"},      {FO_COPY, "esc/*", "copies"},
        {FO_COPY, "src", "esc/made"},            {FO_COPY, "src/b/*", "esc/b"}, {FO_MOVE, "src/b", "esc/b2"},
        {FO_RENAME, "esc/secret.txt", "got.txt"}, {FO_DELETE, "esc/secret.txt", ""}, {FO_DELETE, "esc/b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_NE(Run(c.function, c.from, c.to), 0);
        EXPECT_EQ(Outside(), m_outside);
        EXPECT_EQ(m_folder.ReadFile("outside/secret.txt"), "secret");
    }
    EXPECT_FALSE(fs::exists(m_folder.Posix("served/copy.txt")));
    EXPECT_FALSE(fs::exists(m_folder.Posix("served/got.txt")));
    // The tree itself is still copied, moved and deleted as before.
    EXPECT_EQ(Run(FO_COPY, "src", "copy"), 0);
    EXPECT_EQ(m_folder.ReadFile("served/copy/b/small.txt"), "small");
    EXPECT_EQ(Run(FO_MOVE, "copy/b", "moved"), 0);
    EXPECT_EQ(m_folder.ReadFile("served/moved/small.txt"), "small");
    EXPECT_EQ(Run(FO_DELETE, "copy", ""), 0);
    EXPECT_FALSE(fs::exists(m_folder.Posix("served/copy")));
}

// The free-space check weighs what the copy would write: files by their sizes, folders
// with everything in them, the links inside by nothing.
TEST_P(ShellBeneathTest, TheBytesToCopyAreWhatTheCopyWrites) {
    fs::create_directory_symlink(m_folder.Posix("outside"), m_folder.Posix("served/src/esc"));
    EXPECT_EQ(ShellBytesToCopy({m_served, "src"}), m_big.size() + 5);
    EXPECT_EQ(ShellBytesToCopy({m_served, "src/*"}), m_big.size() + 5);
    EXPECT_EQ(ShellBytesToCopy({m_served, "src/b/small.txt"}), 5u);
    EXPECT_EQ(ShellBytesToCopy({m_served, "src/esc"}), 0u);
}

INSTANTIATE_TEST_SUITE_P(KernelAndWalk, ShellBeneathTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Walk" : "Kernel"; });

// ---- Program start ---------------------------------------------------------------

class WinExecTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Made()); }

    std::string Script(const std::string& name, const std::string& body, mode_t mode = 0755) {
        m_folder.WriteFile(name, "#!/bin/sh\n" + body);
        ::chmod(m_folder.Posix(name).c_str(), mode);
        return m_folder.Windows(name);
    }

    TempFolder m_folder;
};

TEST_F(WinExecTest, FailuresGiveTheirCodesBelow32) {
    EXPECT_EQ(WinExec(m_folder.Windows("missing.sh"), SW_SHOW), 2u);
    EXPECT_EQ(WinExec(m_folder.Windows("none\\missing.sh"), SW_SHOW), 3u);
    EXPECT_EQ(WinExec(Script("plain.sh", "exit 0\n", 0644), SW_SHOW), 5u);
    EXPECT_EQ(WinExec(m_folder.Windows(""), SW_SHOW), 5u);  // a folder
    m_folder.WriteFile("garbage", std::string("\x7f" "ELF\x01\x02garbage", 12));
    ::chmod(m_folder.Posix("garbage").c_str(), 0755);
    EXPECT_EQ(WinExec(m_folder.Windows("garbage"), SW_SHOW), 11u);
    EXPECT_EQ(WinExec("", SW_SHOW), 2u);
    EXPECT_EQ(WinExec("no-such-program-anywhere", SW_SHOW), 2u);
}

TEST_F(WinExecTest, ShellCharactersAreOnlyCharactersOfTheName) {
    // No shell ever reads the line: a name with shell characters is that file or nothing.
    const std::string marker = m_folder.Posix("injected");
    EXPECT_LT(WinExec("\"" + m_folder.Windows("missing;touch " + marker) + "\"", SW_SHOW), 32u);
    EXPECT_LT(WinExec(m_folder.Windows("missing.sh") + " $(touch " + marker + ")", SW_SHOW), 32u);

    ASSERT_EQ(::mkfifo(m_folder.Posix("out").c_str(), 0600), 0);
    int reader = ::open(m_folder.Posix("out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const std::string name = "run;touch injected&$(touch injected)|`x`.sh";
    EXPECT_GT(WinExec("\"" + Script(name, "echo \"$0\" > \"" + m_folder.Posix("out") + "\"\n") + "\"", SW_SHOW), 31u);
    std::string output;
    struct pollfd wait = {reader, POLLIN, 0};
    for (int round = 0; round < 100 && output.find('\n') == std::string::npos; ++round) {
        if (::poll(&wait, 1, 100) <= 0) continue;
        char buffer[256];
        ssize_t got = ::read(reader, buffer, sizeof buffer);
        if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(reader);
    EXPECT_EQ(output, m_folder.Posix(name) + "\n");
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(WinExecTest, TheProgramRunsDetachedWithItsArgumentsAndNoDescriptorOfOurs) {
    ASSERT_EQ(::mkfifo(m_folder.Posix("out").c_str(), 0600), 0);
    int reader = ::open(m_folder.Posix("out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    int ours = ::open("/dev/null", O_RDONLY);  // inheritable, as a careless socket would be
    ASSERT_GE(ours, 0);
    fs::create_directory(m_folder.Posix("with blank"));
    std::string script = Script("with blank/run.sh",
                                "if [ -e /proc/$$/fd/" + std::to_string(ours) + " ]; then fd=leaked; else fd=closed; fi\n"
                                "echo \"$1|$2|$fd\" > \"" + m_folder.Posix("out") + "\"\n");

    // Unquoted: the path with the blank is found by trying at each blank.
    UINT result = WinExec(script + " first \"second arg\"", SW_SHOW);
    ::close(ours);
    EXPECT_GT(result, 31u);

    std::string output;
    struct pollfd wait = {reader, POLLIN, 0};
    for (int round = 0; round < 100 && output.find('\n') == std::string::npos; ++round) {
        if (::poll(&wait, 1, 100) <= 0) continue;
        char buffer[256];
        ssize_t got = ::read(reader, buffer, sizeof buffer);
        if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(reader);
    EXPECT_EQ(output, "first|second arg|closed\n");
    // The middle process was reaped and the program is not our child: nothing to wait for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
