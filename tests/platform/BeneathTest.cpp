/*
 * Checks that every open made through a held folder stays inside it. Symbolic links are followed
 * only while their target stays beneath the folder. Climbs by "..", absolute links and /proc links
 * that lead out give ERROR_ACCESS_DENIED. The fixture builds served/ with folders, links that stay
 * in and links that lead out, next to an outside/ folder, and opens served/ once as m_folder. Each
 * test then reaches files only through that handle, by Read, OpenBeneath, EntryBeneath (a held
 * parent plus one name) or the Beneath search and create calls. Each test runs under both
 * resolution modes picked by the bool parameter.
 */
#include "platform/Beneath.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "tests/support/TempFolder.h"

using namespace win;
using testing_support::TempFolder;

namespace {

// Every case runs twice: resolved by the kernel's confinement, and by the step-by-step
// walk that kernels without openat2 get.
class BeneathTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Set before the folder is opened, so every call in the test, the folder's own opening
        // included, runs under the chosen mode.
        ForceBeneathWalk(GetParam());
        // Every later step writes into the temporary folder, so without it the test stops here.
        ASSERT_TRUE(m_disk.Made());
        // served/ is the account folder; outside/ lies beside it.
        for (const char* folder : {"served", "served/sub", "served/sub/deep", "outside"})
            std::filesystem::create_directory(m_disk.Posix(folder));
        m_disk.WriteFile("served/a.txt", "inside");
        m_disk.WriteFile("served/sub/deep/d.txt", "deep");
        m_disk.WriteFile("outside/secret.txt", "secret");
        // The link is relative and resolves to served/sub/deep, so following it stays beneath the
        // folder.
        Link("served/rel-in", "sub/deep");
        // The path is absolute, but it names a place inside served/, so it must still count as
        // beneath.
        Link("served/abs-in", m_disk.Posix("served/sub"));
        // Resolved from sub/, the ".." reaches served/a.txt, which is still inside.
        Link("served/sub/up-in", "../a.txt");
        Link("served/abs-out", m_disk.Posix("outside"));
        // The link climbs out of served/ and reaches a file that only outside/ holds.
        Link("served/rel-out", "../outside/secret.txt");
        // The link leads to the system root through the process's /proc entry, a route that must
        // be refused like any other way out.
        Link("served/proc", "/proc/self/root/etc");
        m_folder = BeneathFolder::Open(m_disk.Windows("served"));
        ASSERT_TRUE(m_folder);
    }
    // ForceBeneathWalk is called without an object, so its setting outlives the fixture and is put
    // back for the tests that follow.
    void TearDown() override { ForceBeneathWalk(false); }

    void Link(const std::string& name, const std::string& target) {
        // An ASSERT in a void helper only returns from the helper, so the failure is recorded with
        // the link's name and the test goes on.
        ASSERT_EQ(::symlink(target.c_str(), m_disk.Posix(name).c_str()), 0) << name;
    }

    // What the file opened beneath the folder holds, or "error <n>".
    std::string Read(const std::string& relative) {
        const int fd = OpenBeneath(*m_folder, relative, O_RDONLY);
        // The Windows-style code set by the failed open becomes text, so each case can compare its
        // expectation as a single string, such as kDenied.
        if (fd < 0) return "error " + std::to_string(GetLastError());
        char buffer[64];
        // 64 bytes holds every fixture file, the longest being "inside" at 6 bytes.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        // A failed read (-1) and an empty file both give an empty string rather than a negative
        // length.
        return std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    }

    TempFolder m_disk;
    FolderRef m_folder;
};

// This is what Read returns for every attempt that would leave the folder.
const std::string kDenied = "error " + std::to_string(ERROR_ACCESS_DENIED);

TEST_P(BeneathTest, LinksAreFollowedOnlyWhileTheyStayBeneathTheFolder) {
    const struct {
        const char* relative;
        std::string reads;
    } cases[] = {
        {"a.txt", "inside"},
        {"\\sub\\deep\\d.txt", "deep"},
        {"sub/../a.txt", "inside"},
        {"rel-in/d.txt", "deep"},
        {"abs-in/deep/d.txt", "deep"},
        {"sub/up-in", "inside"},
        {"abs-out/secret.txt", kDenied},
        {"rel-out", kDenied},
        {"../outside/secret.txt", kDenied},
        {"sub/../../outside/secret.txt", kDenied},
        {"proc/hostname", kDenied},
        {"missing.txt", "error " + std::to_string(ERROR_FILE_NOT_FOUND)},
        {"nowhere/missing.txt", "error " + std::to_string(ERROR_PATH_NOT_FOUND)},
    };
    // Backslashes count as separators, and a leading one does not reach the disk's root:
    // "\sub\deep\d.txt" reads "deep" from served/sub/deep. A final name that is missing gives
    // FILE_NOT_FOUND. A missing folder on the way ("nowhere") gives PATH_NOT_FOUND.
    for (const auto& each : cases) EXPECT_EQ(Read(each.relative), each.reads) << each.relative;
    // The 7 bytes are "a.txt", a NUL and "x". The name is refused as invalid rather than cut at
    // the NUL and used to open a.txt.
    EXPECT_EQ(OpenBeneath(*m_folder, std::string("a.txt\0x", 7), O_RDONLY), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_P(BeneathTest, ALinkAsTheLastStepIsItselfUnderNoFollow) {
    // O_PATH with O_NOFOLLOW opens the final link itself, so even a link leading out can be
    // examined, and fstat reports a link rather than outside/.
    const int fd = OpenBeneath(*m_folder, "abs-out", O_PATH | O_NOFOLLOW);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ::close(fd);
}

TEST_P(BeneathTest, AMadeFileLandsBeneathTheFolderAndNeverThroughALinkOut) {
    const int made = OpenBeneath(*m_folder, "sub/new.txt", O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(made, 0);
    ::close(made);
    EXPECT_TRUE(std::filesystem::exists(m_disk.Posix("served/sub/new.txt")));
    // A create through a link that leads out fails before anything is made, as the next check
    // shows.
    EXPECT_EQ(OpenBeneath(*m_folder, "abs-out/planted.txt", O_WRONLY | O_CREAT, 0600), -1);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(std::filesystem::exists(m_disk.Posix("outside/planted.txt")));
}

TEST_P(BeneathTest, TheFolderHeldStaysTheSameWhateverIsPutInItsPlace) {
    // The held folder is the renamed directory. The link now standing at served/ points at
    // outside/, which is not followed: a.txt still reads "inside", and secret.txt, which only
    // outside/ holds, is not found.
    std::filesystem::rename(m_disk.Posix("served"), m_disk.Posix("moved"));
    Link("served", m_disk.Posix("outside"));
    EXPECT_EQ(Read("a.txt"), "inside");
    EXPECT_EQ(Read("secret.txt"), "error " + std::to_string(ERROR_FILE_NOT_FOUND));
}

TEST_P(BeneathTest, TheEntryCallsActOnTheNameInTheFolderHeld) {
    EntryBeneath link;
    // Open resolves the parent folder and keeps the last step as a plain name, so "abs-out" names
    // the link and does not follow it.
    ASSERT_TRUE(link.Open(*m_folder, "abs-out"));
    EXPECT_EQ(link.Name(), "abs-out");
    EXPECT_EQ(IsSymbolicLinkAt(link.Parent(), link.Name()), 1);
    // Deleting a link takes the link, never what it leads to.
    EXPECT_TRUE(DeleteFileAt(link.Parent(), link.Name()));
    EXPECT_TRUE(std::filesystem::exists(m_disk.Posix("outside/secret.txt")));

    EntryBeneath made;
    // Opening succeeds for a name that does not exist yet, as long as its parent does, so the
    // entry can be used to create it.
    ASSERT_TRUE(made.Open(*m_folder, "sub/made"));
    EXPECT_TRUE(CreateDirectoryAt(made.Parent(), made.Name()));
    EXPECT_TRUE(std::filesystem::is_directory(m_disk.Posix("served/sub/made")));
    EXPECT_TRUE(RemoveDirectoryAt(made.Parent(), made.Name()));

    EntryBeneath from, to;
    ASSERT_TRUE(from.Open(*m_folder, "a.txt"));
    ASSERT_TRUE(to.Open(*m_folder, "sub/deep/d.txt"));
    // MoveFileAt does not replace an existing target, so d.txt stays and the move is refused with
    // ERROR_ALREADY_EXISTS.
    EXPECT_FALSE(MoveFileAt(from.Parent(), from.Name(), to.Parent(), to.Name()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The same entry is opened again to point at a new name. The move then succeeds and a.txt's
    // text lands in sub/b.txt.
    ASSERT_TRUE(to.Open(*m_folder, "sub/b.txt"));
    EXPECT_TRUE(MoveFileAt(from.Parent(), from.Name(), to.Parent(), to.Name()));
    EXPECT_EQ(m_disk.ReadFile("served/sub/b.txt"), "inside");

    // Names are one step of their folder.
    for (const char* name : {"", ".", "..", "sub/b.txt", "sub\\b.txt"}) {
        // A name must be one step: empty, dot names and names with either separator are refused
        // before any deletion happens.
        EXPECT_FALSE(DeleteFileAt(to.Parent(), name)) << name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME) << name;
    }
    EntryBeneath none;
    // A last step of ".." would leave its parent, so it is refused as access denied, not as an
    // invalid name.
    EXPECT_FALSE(none.Open(*m_folder, "sub/.."));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The parent "proc" leads out of the folder, so the entry itself cannot be opened.
    EXPECT_FALSE(none.Open(*m_folder, "proc/hostname"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_P(BeneathTest, ACopyBetweenEntriesRefusesLinks) {
    EntryBeneath link, target, file;
    ASSERT_TRUE(link.Open(*m_folder, "rel-out"));
    ASSERT_TRUE(target.Open(*m_folder, "copy.txt"));
    // The source is a link that leads out, so nothing is read through it and no copy.txt is made.
    EXPECT_FALSE(CopyFileAt(link.Parent(), link.Name(), target.Parent(), target.Name(), nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(std::filesystem::exists(m_disk.Posix("served/copy.txt")));
    ASSERT_TRUE(file.Open(*m_folder, "a.txt"));
    // The last argument 0 lets a copy replace an existing target. The target here is the link, and
    // the outside file behind it keeps "secret".
    EXPECT_FALSE(CopyFileAt(file.Parent(), file.Name(), link.Parent(), link.Name(), nullptr, 0));
    EXPECT_EQ(m_disk.ReadFile("outside/secret.txt"), "secret");
    EXPECT_TRUE(CopyFileAt(file.Parent(), file.Name(), target.Parent(), target.Name(), nullptr, 0));
    EXPECT_EQ(m_disk.ReadFile("served/copy.txt"), "inside");
}

TEST_P(BeneathTest, AFileOpenedBeneathKeepsTheShareModes) {
    // The first handle shares nothing and is opened through the link rel-in.
    const HANDLE held = CreateFileBeneath(*m_folder, "rel-in/d.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The same file reached by its plain path is still refused: sharing is checked per file, not
    // per path.
    EXPECT_EQ(CreateFileBeneath(*m_folder, "sub/deep/d.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(CloseHandle(held));
    EXPECT_EQ(CreateFileBeneath(*m_folder, "abs-out/secret.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // CREATE_NEW on a name that exists fails with ERROR_FILE_EXISTS rather than opening the file.
    EXPECT_EQ(CreateFileBeneath(*m_folder, "a.txt", GENERIC_READ, FILE_SHARE_READ, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

TEST_P(BeneathTest, ASearchBeneathDescribesALinkOutAsTheLinkItself) {
    WIN32_FIND_DATA data;
    const HANDLE find = FindFirstFileBeneath(*m_folder, "*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::map<std::string, WIN32_FIND_DATA> found;
    // The first entry is already in data, so it is stored before FindNextFile is asked for more.
    do found[data.cFileName] = data;
    while (FindNextFile(find, &data));
    FindClose(find);
    ASSERT_TRUE(found.count("rel-out") && found.count("abs-in") && found.count("."));
    // The outside file's size is not told through the link; a link inside is its folder.
    EXPECT_EQ(found["rel-out"].FileSize(), 0u);
    EXPECT_EQ(found["rel-out"].dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE, 0u);
    EXPECT_NE(found["abs-in"].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // A search pattern whose folder lies outside is refused at the first call.
    EXPECT_EQ(FindFirstFileBeneath(*m_folder, "abs-out/*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    const HANDLE one = FindFirstFileBeneath(*m_folder, "sub/deep/d.txt", &data);
    ASSERT_NE(one, INVALID_HANDLE_VALUE);
    // A pattern naming one file finds just that file, whose size is the 4 bytes of "deep".
    EXPECT_EQ(data.FileSize(), 4u);
    FindClose(one);
}

// A local user swaps a folder on the way and a link to outside, back and forth, while
// the folder's files are opened beneath it: no open ever reaches the outside file.
TEST_P(BeneathTest, AFolderSwappedForALinkMeanwhileNeverLeadsOut) {
    std::filesystem::create_directory(m_disk.Posix("served/r"));
    m_disk.WriteFile("served/r/secret.txt", "inside");
    Link("served/swap", m_disk.Posix("outside"));
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // RENAME_EXCHANGE swaps the two names in one step, so at any moment one of them is the
        // real folder and the other the link to outside/.
        const std::string a = m_disk.Posix("served/r"), b = m_disk.Posix("served/swap");
        while (!stop) ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    });
    int inside = 0;
    // Each read may land on either state. An error is acceptable, but reading "secret" would mean
    // the open went outside.
    for (int attempt = 0; attempt < 20000; ++attempt) {
        const std::string read = Read("r/secret.txt");
        ASSERT_NE(read, "secret") << "attempt " << attempt;
        // Counting the reads that succeeded shows that the race really let some opens through the
        // real folder, so the test did not pass by failing every read.
        inside += read == "inside";
    }
    stop = true;
    swapper.join();
    EXPECT_GT(inside, 0);
}

// The parameter false runs the suite under the name Kernel, and true under the name Walk.
INSTANTIATE_TEST_SUITE_P(KernelAndWalk, BeneathTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Walk" : "Kernel"; });

}  // namespace
