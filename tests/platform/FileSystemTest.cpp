/*
 * Tests the Windows-style file calls over a POSIX file system. It covers pattern searches and
 * their attributes, the read-only attribute taken from permission bits, folder and file creation,
 * deletion and renames with Windows error codes, copies and whole-file replacement, handles whose
 * share modes are checked against the process's other handles, opens bound to a decided real path,
 * disk space, error texts and DOS date conversion. Each FileSystemTest starts from a fresh
 * TempFolder holding sub/, a.txt, a read-only ro.txt and the dot-named .hidden. Paths go to the
 * calls in Windows form through Windows(), and the results are checked from the POSIX side through
 * Posix() and ReadFile(). Search collects a whole search as a list, so cases can compare names and
 * attributes in the order found.
 */
#include "platform/FileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/PathRules.h"
#include "platform/Paths.h"
#include "tests/support/TempFolder.h"

using namespace win;
using testing_support::TempFolder;

namespace {

using Entries = std::vector<std::pair<std::string, DWORD>>;

// Every entry of a search, in the order found; the error that ended it in *endError.
Entries Search(const std::string& pattern, DWORD* endError = nullptr) {
    Entries entries;
    WIN32_FIND_DATA data;
    // When the first call fails there is no handle to close, so only the error is kept and the
    // list stays empty.
    HANDLE find = FindFirstFile(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) {
        if (endError) *endError = GetLastError();
        return entries;
    }
    // FindFirstFile already filled data with the first entry, so it is stored before FindNextFile
    // is called.
    do entries.emplace_back(data.cFileName, data.dwFileAttributes);
    while (FindNextFile(find, &data));
    // The error left by the FindNextFile that ended the loop. A complete listing expects
    // ERROR_NO_MORE_FILES.
    if (endError) *endError = GetLastError();
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(FindClose(find));
    return entries;
}

// Drops the attributes for the cases that compare names only.
std::vector<std::string> Names(const Entries& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.first);
    return names;
}

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.Made());
        std::filesystem::create_directory(m_folder.Posix("sub"));
        m_folder.WriteFile("a.txt", "hello");
        m_folder.WriteFile("ro.txt", "fixed");
        // Clearing every write bit is what makes ro.txt carry FILE_ATTRIBUTE_READONLY in the
        // listings below.
        std::filesystem::permissions(m_folder.Posix("ro.txt"), std::filesystem::perms(0444));
        // A name starting with a dot is listed with FILE_ATTRIBUTE_HIDDEN, as the expected list
        // shows.
        m_folder.WriteFile(".hidden", "");
    }

    TempFolder m_folder;
};

TEST_F(FileSystemTest, SearchGivesEveryEntryWithItsAttributes) {
    DWORD endError = 0;
    // "*.*" also matches names with no dot, such as sub.
    Entries entries = Search(m_folder.Windows("*.*"), &endError);
    EXPECT_EQ(endError, ERROR_NO_MORE_FILES);
    // "." and ".." come first, then the names in byte order. Files carry ARCHIVE, and folders
    // carry DIRECTORY alone.
    Entries expected = {
        {".", FILE_ATTRIBUTE_DIRECTORY},
        {"..", FILE_ATTRIBUTE_DIRECTORY},
        {".hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
        {"a.txt", FILE_ATTRIBUTE_ARCHIVE},
        {"ro.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
        {"sub", FILE_ATTRIBUTE_DIRECTORY},
    };
    EXPECT_EQ(entries, expected);

    WIN32_FIND_DATA data;
    // A pattern without wildcards finds just that file. Its size, 5, is the length of "hello".
    HANDLE find = FindFirstFile(m_folder.Windows("a.txt"), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.FileSize(), 5u);
    FindClose(find);
}

TEST_F(FileSystemTest, ReadOnlyComesFromTheWriteBits) {
    // Judged from the permission bits, so that it holds for the superuser too, for whom
    // every file is writable by access().
    // The owner's write bit decides for everyone: 0466 is read-only for the superuser too.
    const std::pair<unsigned, bool> cases[] = {{0444, true}, {0555, true}, {0644, false}, {0200, false},
                                               {0466, true}};
    for (const auto& c : cases) {
        std::filesystem::permissions(m_folder.Posix("a.txt"), std::filesystem::perms(c.first));
        // std::oct makes a failure show the mode as written above, for example 444.
        EXPECT_EQ((GetFileAttributes(m_folder.Windows("a.txt")) & FILE_ATTRIBUTE_READONLY) != 0, c.second)
            << std::oct << c.first;
    }
}

TEST_F(FileSystemTest, WildcardsMatchAsTheWindowsSearchDoesWithoutFoldingCase) {
    for (const char* name : {"b.TXT", "name", "name.ext", "name.ext.bak", "nam", "x.txt.old"})
        m_folder.WriteFile(name, "");
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    // Matching is exact in case: "*.TXT" finds only b.TXT, and "A.TXT" finds nothing. "name.*"
    // also takes "name", which has no dot. "nam?" needs a fourth character, so "nam" is left out.
    // Results come in byte order, such as b.TXT, name.ext.bak, sub for "*b*".
    const Case cases[] = {
        {"*.txt", {"a.txt", "ro.txt"}},
        {"*.TXT", {"b.TXT"}},
        {"?.txt", {"a.txt"}},
        {"name.*", {"name", "name.ext", "name.ext.bak"}},
        {"nam?", {"name"}},
        {"n*e*", {"name", "name.ext", "name.ext.bak"}},
        {"*b*", {"b.TXT", "name.ext.bak", "sub"}},
        {"name", {"name"}},
        {"sub", {"sub"}},
        {"A.TXT", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Names(Search(m_folder.Windows(c.pattern))), c.names) << c.pattern;

    std::vector<std::string> all = Names(Search(m_folder.Windows("*")));
    EXPECT_EQ(all, Names(Search(m_folder.Windows("*.*"))));
    // 6 entries from SetUp (".", "..", .hidden, a.txt, ro.txt, sub) plus the 6 written above.
    EXPECT_EQ(all.size(), 12u);
}

// '*' and '?' are allowed in names here: the pattern's wildcards match them as any
// other character, and every name matches "*" and "*.*".
TEST_F(FileSystemTest, NamesHoldingWildcardCharactersAreFoundAsAnyOther) {
    // Each of these names contains '*' or '?'. The pattern's wildcards treat those characters like
    // any other letter.
    for (const char* name : {"*abc", "**", "a*b", "?x", "*.txt"}) m_folder.WriteFile(name, "");
    // Byte order puts '*' (0x2A) before '.' (0x2E) before '?' (0x3F) before letters. That gives
    // "**", "*.txt", "*abc", then ".hidden", "?x", and "a*b" ahead of "a.txt".
    const std::vector<std::string> every = {".",   "..",  "**",    "*.txt",  "*abc", ".hidden",
                                            "?x",  "a*b", "a.txt", "ro.txt", "sub"};
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    // "*b*" finds "*abc" through its letter b, not through its '*'. "?x" finds only "?x", the one
    // two-character name ending in x.
    const Case cases[] = {
        {"*", every},
        {"*.*", every},
        {"*abc", {"*abc"}},
        {"**", every},
        {"*b*", {"*abc", "a*b", "sub"}},
        {"a*", {"a*b", "a.txt"}},
        {"?x", {"?x"}},
        {"*.txt", {"*.txt", "a.txt", "ro.txt"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Names(Search(m_folder.Windows(c.pattern))), c.names) << c.pattern;
}

TEST_F(FileSystemTest, SearchFailuresSayWhatIsMissing) {
    DWORD error = 0;
    // The folder exists but nothing matches, which gives FILE_NOT_FOUND.
    EXPECT_TRUE(Search(m_folder.Windows("*.none"), &error).empty());
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    // The folder in the pattern is missing, which gives PATH_NOT_FOUND instead.
    EXPECT_TRUE(Search(m_folder.Windows("gone\\*.*"), &error).empty());
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
    // A trailing backslash leaves an empty pattern, which matches nothing.
    EXPECT_TRUE(Search(m_folder.Windows("sub") + "\\", &error).empty());
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    // The embedded NUL makes the name invalid instead of cutting it to a.txt.
    EXPECT_TRUE(Search(m_folder.Windows("a.txt") + std::string(1, '\0') + ".lnk", &error).empty());
    EXPECT_EQ(error, ERROR_INVALID_NAME);
    WIN32_FIND_DATA data;
    // 12345 was never returned by FindFirstFile, so it is rejected as a handle.
    EXPECT_FALSE(FindNextFile(12345, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A large folder is read a run of names at a time: every entry comes once, "." and ".."
// first, each run in byte order.
TEST_F(FileSystemTest, ALargeFolderIsSearchedRunByRun) {
    // Twice the run size plus 10 gives at least three runs, the last of them partial.
    const std::size_t files = kSearchRunNames * 2 + 10;
    for (std::size_t i = 0; i < files; ++i) m_folder.WriteFile("f" + std::to_string(i), "");
    const std::vector<std::string> names = Names(Search(m_folder.Windows("*")));
    // The six extra entries are the ones SetUp leaves.
    ASSERT_EQ(names.size(), files + 6) << "with ., .., .hidden, a.txt, ro.txt and sub";
    EXPECT_EQ(names[0], ".");
    EXPECT_EQ(names[1], "..");
    // Sorting everything after the dots puts any duplicate next to its twin, where adjacent_find
    // catches it.
    std::vector<std::string> sorted(names.begin() + 2, names.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << "no entry twice";
    // Runs are taken to start right after "." and "..". With a run size of N, the slices checked
    // are [2, 2+N), [2+N, 2+2N) and so on, each expected in byte order.
    for (std::size_t run = 2; run < names.size(); run += kSearchRunNames) {
        // min keeps the last, shorter slice inside the list.
        const auto end = names.begin() + static_cast<long>(std::min(names.size(), run + kSearchRunNames));
        EXPECT_TRUE(std::is_sorted(names.begin() + static_cast<long>(run), end)) << run;
    }
}

// Long names come in shorter runs, so that what a search holds stays small: four runs'
// worth of bytes of names come in (about) four runs, not in one.
TEST_F(FileSystemTest, LongNamesComeInRunsOfBoundedBytes) {
    const std::size_t length = 200;
    // This is the number of 200-byte names that fills the byte bound, rounded up. For a bound of
    // 1000 bytes it would be (1000 + 199) / 200 = 5, so 20 files would be made.
    const std::size_t perRun = (kSearchRunBytes + length - 1) / length;
    ASSERT_LT(perRun * 4, kSearchRunNames) << "the bytes bound the runs, not the count";
    for (std::size_t i = 0; i < perRun * 4; ++i) {
        const std::string number = std::to_string(i);
        // Each name is exactly 200 bytes: 'L' padding followed by the number. For 7 that is 199
        // 'L's then "7", which keeps every name distinct.
        m_folder.WriteFile(std::string(length - number.size(), 'L') + number, "");
    }
    const std::vector<std::string> names = Names(Search(m_folder.Windows("*")));
    ASSERT_EQ(names.size(), perRun * 4 + 6);
    std::size_t runs = 1;
    // Starting at index 3 skips the comparisons that involve "." and "..". Each name that sorts
    // before its predecessor marks the start of a new run.
    for (std::size_t i = 3; i < names.size(); ++i)
        if (names[i] < names[i - 1]) ++runs;
    // A run whose names all sort after the last one's would look like one with it.
    EXPECT_GE(runs, 3u);
}

TEST_F(FileSystemTest, ADriveRootListsNoDotEntries) {
    // The drive letter T: is made to name the temporary folder.
    SetDriveRoot('T', m_folder.Posix());
    // The drive's root lists no dot entries, while a folder below it, though empty, still gives
    // "." and "..".
    EXPECT_EQ(Names(Search("T:\\*.*")), (std::vector<std::string>{".hidden", "a.txt", "ro.txt", "sub"}));
    EXPECT_EQ(Names(Search("T:\\sub\\*.*")), (std::vector<std::string>{".", ".."}));
    SetDriveRoot('T', "");
}

TEST_F(FileSystemTest, FoldersFilesAndRenamesKeepWindowsRules) {
    // Names differ in case only, so "A.txt" does not find a.txt.
    EXPECT_EQ(GetFileAttributes(m_folder.Windows("A.txt")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // With a trailing backslash the folder's attributes are still returned, unlike a search, which
    // treats a trailing backslash as an empty pattern.
    EXPECT_EQ(GetFileAttributes(m_folder.Windows("sub") + "\\"), FILE_ATTRIBUTE_DIRECTORY);

    EXPECT_TRUE(CreateDirectory(m_folder.Windows("new")));
    EXPECT_FALSE(CreateDirectory(m_folder.Windows("new")));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // A missing parent is not created along the way, so the call fails with PATH_NOT_FOUND.
    EXPECT_FALSE(CreateDirectory(m_folder.Windows("gone\\deeper")));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    m_folder.WriteFile("new/inside", "x");
    EXPECT_FALSE(RemoveDirectory(m_folder.Windows("new")));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // RemoveDirectory on a file gives ERROR_DIRECTORY, and DeleteFile on a folder gives
    // ACCESS_DENIED.
    EXPECT_FALSE(RemoveDirectory(m_folder.Windows("a.txt")));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(DeleteFile(m_folder.Windows("new")));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(DeleteFile(m_folder.Windows("new\\inside")));
    EXPECT_TRUE(RemoveDirectory(m_folder.Windows("new")));
    // Once the folder is removed, its former file fails on the missing parent, not on the missing
    // name.
    EXPECT_FALSE(DeleteFile(m_folder.Windows("new\\inside")));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // MoveFile without flags does not replace, so ro.txt keeps "fixed".
    EXPECT_FALSE(MoveFile(m_folder.Windows("a.txt"), m_folder.Windows("ro.txt")));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(m_folder.ReadFile("ro.txt"), "fixed");
    EXPECT_TRUE(MoveFile(m_folder.Windows("a.txt"), m_folder.Windows("sub\\b.txt")));
    EXPECT_EQ(m_folder.ReadFile("sub/b.txt"), "hello");
    EXPECT_FALSE(MoveFile(m_folder.Windows("a.txt"), m_folder.Windows("c.txt")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The source exists but the target folder does not, so PATH_NOT_FOUND takes precedence here.
    EXPECT_FALSE(MoveFile(m_folder.Windows("ro.txt"), m_folder.Windows("gone\\c.txt")));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileSystemTest, CopiesKeepModeAndTimeAndReplaceOnlyWhenAsked) {
    std::filesystem::permissions(m_folder.Posix("a.txt"), std::filesystem::perms(0750));
    std::filesystem::last_write_time(m_folder.Posix("a.txt"),
                                     std::filesystem::file_time_type(std::chrono::seconds(1700000000)));
    // The third argument 1 makes the copy fail when the target exists. The checks that follow show
    // the mode and the modification time are carried over.
    EXPECT_TRUE(CopyFile(m_folder.Windows("a.txt"), m_folder.Windows("sub\\c.txt"), 1));
    EXPECT_EQ(m_folder.ReadFile("sub/c.txt"), "hello");
    struct stat st;
    ASSERT_EQ(::stat(m_folder.Posix("sub/c.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    EXPECT_EQ(std::filesystem::last_write_time(m_folder.Posix("sub/c.txt")),
              std::filesystem::last_write_time(m_folder.Posix("a.txt")));

    // c.txt now exists, so the copy with 1 is refused with FILE_EXISTS, and the copy with 0
    // replaces it.
    EXPECT_FALSE(CopyFile(m_folder.Windows("ro.txt"), m_folder.Windows("sub\\c.txt"), 1));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_TRUE(CopyFile(m_folder.Windows("ro.txt"), m_folder.Windows("sub\\c.txt"), 0));
    EXPECT_EQ(m_folder.ReadFile("sub/c.txt"), "fixed");
    // A folder cannot be a copy source.
    EXPECT_FALSE(CopyFile(m_folder.Windows("sub"), m_folder.Windows("d.txt"), 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CopyFile(m_folder.Windows("gone.txt"), m_folder.Windows("d.txt"), 0));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // With MOVEFILE_REPLACE_EXISTING the move takes the place of a.txt, which now holds the text
    // of ro.txt's copy.
    EXPECT_TRUE(MoveFileEx(m_folder.Windows("sub\\c.txt"), m_folder.Windows("a.txt"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(m_folder.ReadFile("a.txt"), "fixed");
}

TEST_F(FileSystemTest, AReplacedFileKeepsItsPermissionsAndANewOneIsItsOwners) {
    // Whatever the process's mask would give a new file.
    const mode_t savedMask = ::umask(0);
    const struct {
        const char* name;
        int before;  // -1: no file yet
        mode_t after;
        bool replaced;  // a read-only file refuses writes, a replacement too
    } cases[] = {
        {"private", 0600, 0600, true}, {"group", 0640, 0640, true}, {"everyone", 0644, 0644, true},
        {"new", -1, 0600, true},       {"read-only", 0400, 0400, false},
    };
    for (const auto& test : cases) {
        if (test.before >= 0) {
            m_folder.WriteFile(test.name, "old");
            ASSERT_EQ(::chmod(m_folder.Posix(test.name).c_str(), static_cast<mode_t>(test.before)), 0);
        }
        EXPECT_EQ(ReplaceFileContents(m_folder.Windows(test.name), "new text"), test.replaced) << test.name;
        struct stat st;
        ASSERT_EQ(::stat(m_folder.Posix(test.name).c_str(), &st), 0) << test.name;
        EXPECT_EQ(st.st_mode & 07777, test.after) << test.name;
        // The replaced file belongs to the process's effective user in every case, including ones
        // that existed before.
        EXPECT_EQ(st.st_uid, ::geteuid()) << test.name;
        EXPECT_EQ(m_folder.ReadFile(test.name), test.replaced ? "new text" : "old") << test.name;
        // A file named with ".tmp" appended must not be left behind, whether the replacement
        // succeeded or was refused.
        EXPECT_FALSE(std::filesystem::exists(m_folder.Posix(std::string(test.name) + ".tmp"))) << test.name;
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Nor is a file replaced while a handle holds it without sharing deletion.
    const HANDLE held = CreateFile(m_folder.Windows("private"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReplaceFileContents(m_folder.Windows("private"), "held"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(CloseHandle(held));
    EXPECT_EQ(m_folder.ReadFile("private"), "new text");
    // A temporary that a crash left, open to everyone, is not the one written.
    m_folder.WriteFile("left.tmp", "stale");
    ASSERT_EQ(::chmod(m_folder.Posix("left.tmp").c_str(), 0666), 0);
    // The replacement succeeds although a world-writable "left.tmp" already exists, and the result
    // has mode 0600 rather than that file's 0666.
    EXPECT_TRUE(ReplaceFileContents(m_folder.Windows("left"), "fresh"));
    struct stat st;
    ASSERT_EQ(::stat(m_folder.Posix("left").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ::umask(savedMask);
    // Another user's file stays that user's where the process may give it away.
    if (::geteuid() == 0) {
        m_folder.WriteFile("theirs", "old");
        ASSERT_EQ(::chown(m_folder.Posix("theirs").c_str(), 4321, 4321), 0);
        EXPECT_TRUE(ReplaceFileContents(m_folder.Windows("theirs"), "new"));
        ASSERT_EQ(::stat(m_folder.Posix("theirs").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4321u);
    }

    // A name that a folder holds: nothing is replaced and nothing left behind.
    EXPECT_FALSE(ReplaceFileContents(m_folder.Windows("sub"), "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.Posix("sub")));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Posix("sub.tmp")));
}

TEST_F(FileSystemTest, HandlesCreateOpenAndWriteAtAnOffset) {
    std::string path = m_folder.Windows("data.bin");
    HANDLE file = CreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    EXPECT_TRUE(WriteFile(file, "0123456789", 10, &count));
    EXPECT_EQ(count, 10u);
    EXPECT_TRUE(CloseHandle(file));

    // CREATE_NEW on an existing file fails and leaves its 10 bytes in place.
    EXPECT_EQ(CreateFile(path, GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

    // Opening for writing keeps the contents; a write past the end leaves zeros between.
    file = CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::int64_t position = 0;
    // Writing "ab" at offset 4 gives "0123ab6789".
    EXPECT_TRUE(SetFilePointerEx(file, 4, &position, FILE_BEGIN));
    EXPECT_EQ(position, 4);
    EXPECT_TRUE(WriteFile(file, "ab", 2, &count));
    // Two bytes past the end of the 10-byte file is offset 12. Writing "Z" there makes 13 bytes,
    // with zeros at offsets 10 and 11.
    EXPECT_TRUE(SetFilePointerEx(file, 2, &position, FILE_END));
    EXPECT_TRUE(WriteFile(file, "Z", 1, &count));
    // From position 13, moving back 100 would go below zero, so the pointer does not move and
    // ERROR_NEGATIVE_SEEK is set.
    EXPECT_FALSE(SetFilePointerEx(file, -100, &position, FILE_CURRENT));
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    std::int64_t size = 0;
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size, 13);
    CloseHandle(file);
    EXPECT_EQ(m_folder.ReadFile("data.bin"), std::string("0123ab6789\0\0Z", 13));

    file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    char buffer[32];
    // The 32-byte buffer receives all 13 bytes. The next read, at the end, gives 0 bytes but still
    // succeeds.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &count));
    EXPECT_EQ(count, 13u);
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &count));
    EXPECT_EQ(count, 0u);
    // The handle was opened for reading only, so a write fails.
    EXPECT_FALSE(WriteFile(file, "x", 1, &count));
    CloseHandle(file);

    // CREATE_ALWAYS empties the existing file.
    file = CreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size, 0);
    CloseHandle(file);

    // OPEN_ALWAYS creates a file that is missing.
    file = CreateFile(m_folder.Windows("new.bin"), GENERIC_WRITE, 0, OPEN_ALWAYS);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

TEST_F(FileSystemTest, APrivateFileIsMadeForItsOwnerAndAnExistingOneKeepsItsMode) {
    // Whatever the process's mask would give a new file.
    const mode_t savedMask = ::umask(0);
    const struct {
        const char* name;
        int before;  // -1: no file yet
        mode_t after;
    } cases[] = {{"new", -1, 0600}, {"group", 0640, 0640}, {"everyone", 0644, 0644}};
    for (const auto& test : cases) {
        if (test.before >= 0) {
            m_folder.WriteFile(test.name, "old");
            ASSERT_EQ(::chmod(m_folder.Posix(test.name).c_str(), static_cast<mode_t>(test.before)), 0);
        }
        const HANDLE file = CreatePrivateFile(m_folder.Windows(test.name), GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << test.name;
        EXPECT_TRUE(CloseHandle(file));
        struct stat st;
        ASSERT_EQ(::stat(m_folder.Posix(test.name).c_str(), &st), 0) << test.name;
        EXPECT_EQ(st.st_mode & 07777, test.after) << test.name;
        EXPECT_EQ(m_folder.ReadFile(test.name), test.before >= 0 ? "old" : "") << test.name;
    }
    // CreateFile itself makes files as the mask allows.
    const HANDLE file = CreateFile(m_folder.Windows("shared"), GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
    EXPECT_TRUE(CloseHandle(file));
    struct stat st;
    ASSERT_EQ(::stat(m_folder.Posix("shared").c_str(), &st), 0);
    // Under a zero mask, a plain CreateFile creates 0666, unlike CreatePrivateFile.
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    ::umask(savedMask);
}

struct SharingCase {
    const char* what;
    // These are the first handle's access and share, then the second open's access and share.
    DWORD heldAccess, heldShare, access, share;
    bool opens;
};

TEST_F(FileSystemTest, SharingModesHoldBetweenTheHandlesOfTheProcess) {
    constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = R | W;
    constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = SR | SW;
    // A second open succeeds only when the held handle shares every access the second one asks
    // for, and the second one shares every access the held handle has. In "a writer is refused by
    // a reader that it would not share with", the reader shares everything, but the writer shares
    // only writing while the reader holds reading.
    const SharingCase cases[] = {
        {"an upload's handle refuses a download", RW, 0, R, SRW, false},
        {"an upload's handle refuses a second upload", RW, 0, RW, 0, false},
        {"an upload's handle refuses a resumed upload", RW, 0, W, SRW, false},
        {"a reader denying writes refuses a writer", R, SR, W, SRW, false},
        {"a reader denying writes lets a reader in", R, SR, R, SRW, true},
        {"a writer is refused by a reader that it would not share with", R, SRW, W, SW, false},
        {"a reader sharing nothing refuses another reader", R, 0, R, SRW, false},
        {"a reader denying reads lets a writer in", R, SW, W, SRW, true},
        {"two handles that share everything", RW, SRW, RW, SRW, true},
        {"two downloads", R, SRW, R, SRW, true},
        {"an open with no access checks nothing", RW, 0, 0, 0, true},
        {"a handle with no access holds nothing", 0, 0, RW, 0, true},
    };
    const std::string path = m_folder.Windows("shared.bin");
    m_folder.WriteFile("shared.bin", "kept");
    // Both handles are closed at the end of each case, so the next case starts with the file free.
    for (const SharingCase& c : cases) {
        HANDLE held = CreateFile(path, c.heldAccess, c.heldShare, OPEN_EXISTING);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.what;
        HANDLE second = CreateFile(path, c.access, c.share, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens) << c.what;
        if (second == INVALID_HANDLE_VALUE)
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << c.what;
        else
            CloseHandle(second);
        CloseHandle(held);
    }
}

TEST_F(FileSystemTest, ARefusedOpenLeavesTheFileAndAClosedHandleFreesIt) {
    const std::string path = m_folder.Windows("upload.bin");
    HANDLE upload = CreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(upload, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(upload, "first", 5, &count));

    // The second creation neither empties the file nor takes it.
    EXPECT_EQ(CreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ErrorText(ERROR_SHARING_VIOLATION),
              "The process cannot access the file because it is being used by another process");
    EXPECT_EQ(m_folder.ReadFile("upload.bin"), "first");
    // Another name of the same file is the same file; another file is free.
    ASSERT_EQ(::link(m_folder.Posix("upload.bin").c_str(), m_folder.Posix("alias.bin").c_str()), 0);
    // The open is refused although it shares reading and writing, because the held upload handle
    // shares nothing.
    EXPECT_EQ(CreateFile(m_folder.Windows("alias.bin"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    // Only the file that is held is blocked, and a different file opens freely.
    HANDLE other = CreateFile(m_folder.Windows("other.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_NE(other, INVALID_HANDLE_VALUE);
    CloseHandle(other);

    EXPECT_TRUE(CloseHandle(upload));
    HANDLE again = CreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    // A descriptor closed without CloseHandle holds the file no longer.
    ::close(static_cast<int>(again));
    // Had the descriptor closed with ::close still counted, this open would be refused like the
    // one through the alias.
    again = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

// The file calls that take a file away from its name, or write it whole, each checked
// against a handle that holds it.
struct NameOperation {
    const char* what;
    // A plain function pointer: the lambdas below capture nothing, so they convert to it.
    BOOL (*run)(const std::string& held, const std::string& other);
};

// Delete and rename remove the held name. "replace" moves the other file onto it, and "copy onto"
// writes over it. "copy from" only reads it, into other.new, and fails if that file exists.
const NameOperation kNameOperations[] = {
    {"delete", [](const std::string& held, const std::string&) { return DeleteFile(held); }},
    {"rename", [](const std::string& held, const std::string& other) { return MoveFile(held, other + ".new"); }},
    {"replace", [](const std::string& held, const std::string& other) {
         return MoveFileEx(other, held, MOVEFILE_REPLACE_EXISTING);
     }},
    {"copy onto", [](const std::string& held, const std::string& other) { return CopyFile(other, held, 0); }},
    {"copy from", [](const std::string& held, const std::string& other) { return CopyFile(held, other + ".new", 1); }},
};

struct HeldCase {
    const char* what;
    DWORD access, share;
    bool removable;   // deleted, renamed, replaced
    bool copiedFrom;  // a copy reads sharing with other readers only
};

TEST_F(FileSystemTest, AHeldFileIsNeitherDeletedRenamedNorReplaced) {
    constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = R | W;
    constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = SR | SW, SD = FILE_SHARE_DELETE;
    // For "a download" (reading, sharing reading and writing), delete, rename and replace are
    // refused because it does not share deletion. "copy onto" is refused because its access is not
    // 0, and "copy from" is allowed.
    const HeldCase cases[] = {
        {"an upload", RW, 0, false, false},
        {"a resumed upload", W, SR, false, false},
        {"a download", R, SRW, false, true},
        {"a reader that shares deletion", R, SRW | SD, true, true},
        {"a handle with no access", 0, 0, true, true},
    };
    const std::string held = m_folder.Windows("held.bin");
    const std::string other = m_folder.Windows("other.bin");
    for (const HeldCase& c : cases) {
        for (const NameOperation& operation : kNameOperations) {
            SCOPED_TRACE(std::string(c.what) + ", " + operation.what);
            m_folder.WriteFile("held.bin", "kept");
            m_folder.WriteFile("other.bin", "other");
            HANDLE handle = CreateFile(held, c.access, c.share, OPEN_EXISTING);
            ASSERT_NE(handle, INVALID_HANDLE_VALUE);
            const bool copyFrom = std::string(operation.what) == "copy from";
            const bool copyOnto = std::string(operation.what) == "copy onto";
            // Picks the expectation for this operation from the case's columns.
            const bool allowed = copyFrom ? c.copiedFrom : copyOnto ? c.access == 0 : c.removable;
            EXPECT_EQ(operation.run(held, other) != 0, allowed);
            if (!allowed) {
                EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
                // On refusal, neither file may have been changed.
                EXPECT_EQ(m_folder.ReadFile("held.bin"), "kept");
                EXPECT_EQ(m_folder.ReadFile("other.bin"), "other");
            }
            CloseHandle(handle);
            // other.bin.new, made by rename or "copy from", is removed so that the next "copy
            // from", which fails if the target exists, is not refused for that reason.
            std::filesystem::remove(m_folder.Posix("other.bin.new"));
        }
    }
    // Once closed, the file is free for all of them.
    for (const NameOperation& operation : kNameOperations) {
        // Both files are rewritten because the previous operation may have deleted, moved or
        // overwritten them.
        m_folder.WriteFile("held.bin", "kept");
        m_folder.WriteFile("other.bin", "other");
        EXPECT_TRUE(operation.run(held, other)) << operation.what;
        std::filesystem::remove(m_folder.Posix("other.bin.new"));
    }
}

TEST_F(FileSystemTest, AFolderHoldingAHeldFileIsNotRenamed) {
    m_folder.WriteFile("sub/deep.bin", "kept");
    HANDLE handle = CreateFile(m_folder.Windows("sub\\deep.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // The held file lies inside sub/, so renaming the folder is refused as well.
    EXPECT_FALSE(MoveFile(m_folder.Windows("sub"), m_folder.Windows("moved")));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // CheckRemovable reports the same refusal without changing anything.
    EXPECT_FALSE(CheckRemovable(m_folder.Windows("sub")));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(CheckRemovable(m_folder.Windows("a.txt")));
    CloseHandle(handle);
    EXPECT_TRUE(CheckRemovable(m_folder.Windows("sub")));
    EXPECT_TRUE(MoveFile(m_folder.Windows("sub"), m_folder.Windows("moved")));
}

// Whoever runs the program, the superuser included: the owner's write bit is the file's
// read-only attribute, and the file calls keep to it.
TEST_F(FileSystemTest, AReadOnlyFileRefusesWritesWhoeverRunsTheProgram) {
    const std::string readOnly = m_folder.Windows("ro.txt");
    const std::string other = m_folder.Windows("a.txt");
    // Every disposition that asks for writing is refused, CREATE_ALWAYS and TRUNCATE_EXISTING
    // included, so nothing is emptied.
    for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
        EXPECT_EQ(CreateFile(readOnly, GENERIC_READ | GENERIC_WRITE, 0, disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << disposition;
    }
    EXPECT_FALSE(DeleteFile(readOnly));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CheckRemovable(readOnly));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Replacing or copying onto a read-only file is refused like a write, and both files keep
    // their text.
    EXPECT_FALSE(MoveFileEx(other, readOnly, MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CopyFile(other, readOnly, 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(m_folder.ReadFile("ro.txt"), "fixed");
    EXPECT_EQ(m_folder.ReadFile("a.txt"), "hello");

    // A link to it is a file of its own.
    ASSERT_EQ(::symlink(m_folder.Posix("ro.txt").c_str(), m_folder.Posix("link.txt").c_str()), 0);
    // The link is removable even though its target is read-only.
    EXPECT_TRUE(CheckRemovable(m_folder.Windows("link.txt")));
    EXPECT_TRUE(DeleteFile(m_folder.Windows("link.txt")));

    // It is read, copied and renamed as any other file.
    HANDLE reader = CreateFile(readOnly, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    EXPECT_TRUE(CopyFile(readOnly, m_folder.Windows("copy.txt"), 1));
    // A rename is allowed although deletion was refused. The file keeps its contents under the new
    // name.
    EXPECT_TRUE(MoveFile(readOnly, m_folder.Windows("renamed.txt")));
    EXPECT_EQ(m_folder.ReadFile("renamed.txt"), "fixed");
}

TEST_F(FileSystemTest, OnlyPlainFilesOpen) {
    EXPECT_EQ(CreateFile(m_folder.Windows("missing"), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CreateFile(m_folder.Windows("sub"), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A pipe with no writer: opening it must neither block nor succeed.
    ASSERT_EQ(::mkfifo(m_folder.Posix("pipe").c_str(), 0666), 0);
    // A FIFO with no writer is refused rather than opened, and the open does not block.
    EXPECT_EQ(CreateFile(m_folder.Windows("pipe"), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreateFile(m_folder.Windows("pipe"), GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    // A FIFO is reported with the SYSTEM attribute alone.
    EXPECT_EQ(GetFileAttributes(m_folder.Windows("pipe")), FILE_ATTRIBUTE_SYSTEM);
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// An open given the real path its rights were decided on opens the file there, or none:
// a folder on the way swapped for a link since then makes it fail before anything is
// read, emptied or made.
TEST_F(FileSystemTest, AnOpenAtADecidedRealPathReachesNoOtherFile) {
    namespace fs = std::filesystem;
    fs::create_directory(m_folder.Posix("docs"));
    fs::create_directory(m_folder.Posix("outside"));
    m_folder.WriteFile("docs/a.txt", "inside");
    m_folder.WriteFile("outside/a.txt", "outside");
    const std::string path = m_folder.Windows("docs\\a.txt");
    const std::string newPath = m_folder.Windows("docs\\new.txt");
    // RealPath gives the path the opens below are bound to, computed while docs/ is still a real
    // folder.
    const std::string decided = RealPath(path);
    const std::string decidedNew = RealPath(newPath);
    for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS, OPEN_ALWAYS}) {
        // While the path still leads to the decided place, each disposition opens the file.
        HANDLE file = CreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, disposition, decided);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << disposition;
        EXPECT_TRUE(CloseHandle(file));
    }
    HANDLE made = CreateFile(newPath, GENERIC_WRITE, 0, CREATE_ALWAYS, decidedNew);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(made));

    fs::rename(m_folder.Posix("docs"), m_folder.Posix("docs-was"));
    fs::create_directory_symlink(m_folder.Posix("outside"), m_folder.Posix("docs"));
    // docs/ is now a link to outside/. Every disposition is refused with ACCESS_DENIED, so
    // outside/a.txt is neither opened nor emptied.
    for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS, TRUNCATE_EXISTING, OPEN_ALWAYS}) {
        EXPECT_EQ(CreateFile(path, GENERIC_WRITE, 0, disposition, decided), INVALID_HANDLE_VALUE) << disposition;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << disposition;
        // The same holds for the name that would be created, so nothing appears in outside/.
        EXPECT_EQ(CreateFile(newPath, GENERIC_WRITE, 0, disposition, decidedNew), INVALID_HANDLE_VALUE) << disposition;
    }
    EXPECT_EQ(m_folder.ReadFile("outside/a.txt"), "outside");
    EXPECT_FALSE(fs::exists(m_folder.Posix("outside/new.txt")));
    // Without a decided path, the open goes where the path leads now.
    HANDLE plain = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(plain, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(plain));
}

TEST_F(FileSystemTest, DiskSpaceIsThatOfTheFolder) {
    std::uint64_t available = 0, total = 0, free = 0;
    ASSERT_TRUE(GetDiskFreeSpaceEx(m_folder.Windows("sub"), &available, &total, &free));
    const std::filesystem::space_info space = std::filesystem::space(m_folder.Posix("sub"));
    // The total matches the file system's capacity exactly, while the available figure is compared
    // with a margin below.
    EXPECT_EQ(total, space.capacity);
    EXPECT_LE(available, free);
    EXPECT_LE(free, total);
    // Other writers may change the figure between the two looks; a megabyte is plenty.
    const std::uint64_t seen = space.available;
    EXPECT_LT(available > seen ? available - seen : seen - available, 1u << 20);
    // Null outputs for total and free are accepted when only the available space is wanted.
    EXPECT_TRUE(GetDiskFreeSpaceEx(m_folder.Windows(), &available, nullptr, nullptr));
    // A path whose folders are missing gives PATH_NOT_FOUND.
    EXPECT_FALSE(GetDiskFreeSpaceEx(m_folder.Windows("missing\\deeper"), &available, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FileSystemErrorTest, ErrorTextsAreReadable) {
    EXPECT_EQ(ErrorText(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified");
    EXPECT_EQ(ErrorText(ERROR_DISK_FULL), "There is not enough space on the disk");
    // A code with no text of its own falls back to "System error" followed by the number.
    EXPECT_EQ(ErrorText(99999), "System error 99999");
}

struct DosCase {
    unsigned year, month, day, hour, minute, second;
};

WORD DosDate(const DosCase& c) {
    // The year since 1980 goes in bits 9 to 15, the month in bits 5 to 8 and the day in bits 0 to
    // 4. For 2021-03-05 that is (41 << 9) | (3 << 5) | 5 = 21093.
    return static_cast<WORD>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
}

WORD DosTime(const DosCase& c) {
    // The hour goes in bits 11 to 15, the minute in bits 5 to 10 and half the seconds in bits 0 to
    // 4, so only even seconds survive. For 09:07:30 that is (9 << 11) | (7 << 5) | 15 = 18671.
    return static_cast<WORD>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
}

TEST(FileTimeTest, DosDateTimeRoundTrips) {
    // The cases cover both ends of the 7-bit year field (1980 and 2107), a leap day in 2000, and
    // even seconds only, since the format has two-second steps.
    const DosCase cases[] = {
        {1980, 1, 1, 0, 0, 0},   {1999, 12, 31, 23, 59, 58}, {2000, 2, 29, 12, 30, 14},
        {2021, 3, 5, 9, 7, 30},  {2050, 6, 15, 1, 2, 4},     {2107, 12, 31, 23, 59, 58},
    };
    for (const DosCase& c : cases) {
        FILETIME time;
        ASSERT_TRUE(DosDateTimeToFileTime(DosDate(c), DosTime(c), &time)) << c.year;
        SYSTEMTIME system;
        FileTimeToSystemTime(&time, &system);
        EXPECT_EQ(system.wYear, c.year);
        EXPECT_EQ(system.wMonth, c.month);
        EXPECT_EQ(system.wDay, c.day);
        EXPECT_EQ(system.wHour, c.hour);
        EXPECT_EQ(system.wMinute, c.minute);
        EXPECT_EQ(system.wSecond, c.second);
        WORD date = 0;
        WORD clock = 0;
        EXPECT_TRUE(FileTimeToDosDateTime(&time, &date, &clock));
        EXPECT_EQ(date, DosDate(c)) << c.year;
        EXPECT_EQ(clock, DosTime(c)) << c.year;
    }
}

TEST(FileTimeTest, ImpossibleAndUnrepresentableDatesAreRefused) {
    // Among these are month 0 and month 13, 29 February in 2001 (not a leap year), 31 April, day
    // 0, hour 24 and minute 60. Each fits the bit fields but names no real time.
    const DosCase impossible[] = {
        {2001, 0, 1, 0, 0, 0}, {2001, 13, 1, 0, 0, 0}, {2001, 2, 29, 0, 0, 0},
        {2000, 4, 31, 0, 0, 0}, {2001, 1, 0, 0, 0, 0}, {2001, 1, 1, 24, 0, 0}, {2001, 1, 1, 0, 60, 0},
    };
    FILETIME time;
    for (const DosCase& c : impossible)
        EXPECT_FALSE(DosDateTimeToFileTime(DosDate(c), DosTime(c), &time)) << c.month << "/" << c.day;

    // 1970 and 2200 lie outside the DOS range: refused, with the nearest value given.
    WORD date = 0;
    WORD clock = 0;
    // FILETIME counts 100-nanosecond units from 1601. This is the number of seconds from then to
    // 1970, and multiplying by 10000000 converts it to those units.
    const std::uint64_t secondsTo1970 = 11644473600ull;
    std::uint64_t value = secondsTo1970 * 10000000ull;
    // The 64-bit count is split into its low and high 32-bit halves.
    time = {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
    EXPECT_FALSE(FileTimeToDosDateTime(&time, &date, &clock));
    // A time before the range is refused, and the outputs are set to the earliest DOS value,
    // 1980-01-01 at midnight.
    EXPECT_EQ(date, DosDate({1980, 1, 1, 0, 0, 0}));
    EXPECT_EQ(clock, 0);
    value = (secondsTo1970 + 7258118400ull) * 10000000ull;  // 2200-01-01
    time = {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
    EXPECT_FALSE(FileTimeToDosDateTime(&time, &date, &clock));
    EXPECT_EQ(date, DosDate({2107, 12, 31, 0, 0, 0}));
    // A time past the range is set to the latest DOS value, 2107-12-31 at 23:59:58.
    EXPECT_EQ(clock, DosTime({0, 0, 0, 23, 59, 58}));
}

}  // namespace
