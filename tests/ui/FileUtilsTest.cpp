/*
 * Tests a Windows-style file layer over a POSIX folder. FindFirst, FindNext and FindClose
 * enumerate entries filtered by attribute bits, and the search record carries name, size,
 * attributes and a packed DOS date and time. Names starting with a dot count as hidden, and names
 * are matched with case. A second group splits Windows file names into path, directory, name and
 * extension.
 */
#include "ui/FileUtils.h"

#include <utime.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

using testing_support::TempFolder;

namespace {

// Collects every name of one search; FindClose is called only after FindFirst returned 0, since a
// failed FindFirst leaves the handle invalid.
std::set<std::string> Found(const std::string& path, int attr) {
    std::set<std::string> names;
    TSearchRec entry;
    if (FindFirst(path, attr, entry) == 0) {
        do names.insert(entry.Name);
        while (FindNext(entry) == 0);
        FindClose(entry);
    }
    return names;
}

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every later path lies inside the temporary folder, so the test stops here if it could
        // not be made.
        ASSERT_TRUE(m_folder.Made());
        // One plain and one dot-named entry of each kind: sub and a.txt are plain, .git and
        // .profile hidden.
        std::filesystem::create_directory(m_folder.Posix("sub"));
        std::filesystem::create_directory(m_folder.Posix(".git"));
        m_folder.WriteFile("a.txt", "hello");
        m_folder.WriteFile(".profile", "");
    }
    TempFolder m_folder;
};

TEST_F(FileUtilsTest, FindFirstFindsWhatTheAttributesAskFor) {
    std::string all = m_folder.Windows("*.*");
    // Attribute 0 gives only plain files; faDirectory adds the plain folders with . and ..;
    // faHidden adds hidden files but not hidden folders; faAnyFile gives all six.
    EXPECT_EQ(Found(all, 0), (std::set<std::string>{"a.txt"}));
    EXPECT_EQ(Found(all, faDirectory), (std::set<std::string>{".", "..", "a.txt", "sub"}));
    EXPECT_EQ(Found(all, faHidden), (std::set<std::string>{".profile", "a.txt"}));
    EXPECT_EQ(Found(all, faAnyFile), (std::set<std::string>{".", "..", ".git", ".profile", "a.txt", "sub"}));

    TSearchRec entry;
    // No match gives ERROR_FILE_NOT_FOUND with an invalid handle, so there is nothing to close.
    EXPECT_EQ(FindFirst(m_folder.Windows("*.none"), faAnyFile, entry), static_cast<int>(win::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(entry.FindHandle, win::INVALID_HANDLE_VALUE);
    // Only hidden entries match: skipping them ends the search, which is then closed.
    EXPECT_EQ(FindFirst(m_folder.Windows(".p*"), 0, entry), static_cast<int>(win::ERROR_NO_MORE_FILES));
    EXPECT_EQ(entry.FindHandle, win::INVALID_HANDLE_VALUE);
}

TEST_F(FileUtilsTest, SearchRecordCarriesSizeAttributesAndLocalDosTime) {
    // 31 seconds is odd on purpose, so the halving of seconds in the packed time shows; tm_isdst
    // -1 lets mktime decide daylight saving.
    std::tm local = {};
    local.tm_year = 2021 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 7;
    local.tm_sec = 31;
    local.tm_isdst = -1;
    utimbuf times{std::mktime(&local), std::mktime(&local)};
    ASSERT_EQ(::utime(m_folder.Posix("a.txt").c_str(), &times), 0);
    // Mode 0444 takes away write permission, which the record reports as faReadOnly next to
    // faArchive.
    std::filesystem::permissions(m_folder.Posix("a.txt"), std::filesystem::perms(0444));

    TSearchRec entry;
    ASSERT_EQ(FindFirst(m_folder.Windows("a.txt"), faAnyFile, entry), 0);
    EXPECT_EQ(entry.Name, "a.txt");
    EXPECT_EQ(entry.Size, 5);
    EXPECT_EQ(entry.Attr, faReadOnly | faArchive);
    // Date in the high word, time in the low word, seconds halved.
    EXPECT_EQ(entry.Time >> 16, ((2021u - 1980u) << 9) | (3u << 5) | 5u);
    EXPECT_EQ(entry.Time & 0xFFFF, (9u << 11) | (7u << 5) | 15u);

    std::uint16_t year, month, day, hour, minute, second, msec;
    TDateTime when = FileDateToDateTime(entry.Time);
    DecodeDate(when, year, month, day);
    DecodeTime(when, hour, minute, second, msec);
    // The packed value holds 15 two-second units, so 31 seconds decodes as 30.
    EXPECT_EQ((std::vector<int>{year, month, day, hour, minute, second, msec}),
              (std::vector<int>{2021, 3, 5, 9, 7, 30, 0}));

    // A copy is a plain record: it neither continues nor ends the search.
    TSearchRec copy = entry;
    EXPECT_EQ(copy.Name, "a.txt");
    // Only the original holds the open search, so only it is closed.
    EXPECT_EQ(copy.FindHandle, win::INVALID_HANDLE_VALUE);
    EXPECT_NE(entry.FindHandle, win::INVALID_HANDLE_VALUE);
    FindClose(entry);
}

TEST(FileDateTest, PackedDatesDecodeOrRaise) {
    // Year 2050 sets the top bit of the packed value.
    std::uint32_t packed = (((2050u - 1980u) << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
    std::uint16_t year, month, day, hour, minute, second, msec;
    TDateTime when = FileDateToDateTime(packed);
    DecodeDate(when, year, month, day);
    DecodeTime(when, hour, minute, second, msec);
    // Second 29 in the packed word is two-second units, so it decodes as 58; 70 << 9 = 35840 is
    // the part of the date word at or above 0x8000.
    EXPECT_EQ((std::vector<int>{year, month, day, hour, minute, second}), (std::vector<int>{2050, 12, 31, 23, 59, 58}));
    EXPECT_THROW(FileDateToDateTime(0), EConvertError);                            // month 0
    EXPECT_THROW(FileDateToDateTime(((1u << 5) | 1u) << 16 | (24u << 11)), EConvertError);  // 24:00
}

TEST_F(FileUtilsTest, EntriesAreTestedCreatedAndRenamedCaseSensitively) {
    // FileExists is false for folders, DirectoryExists false for files, and A.TXT does not find
    // a.txt.
    EXPECT_TRUE(FileExists(m_folder.Windows("a.txt")));
    EXPECT_FALSE(FileExists(m_folder.Windows("A.TXT")));
    EXPECT_FALSE(FileExists(m_folder.Windows("sub")));
    EXPECT_TRUE(DirectoryExists(m_folder.Windows("sub")));
    EXPECT_FALSE(DirectoryExists(m_folder.Windows("a.txt")));
    EXPECT_EQ(FileGetAttr(m_folder.Windows(".git")), faDirectory | faHidden);
    // A missing entry gives -1 rather than a set of attribute bits.
    EXPECT_EQ(FileGetAttr(m_folder.Windows("none")), -1);

    // Creating a folder that exists and removing one that does not both return false rather than
    // raise.
    EXPECT_TRUE(CreateDir(m_folder.Windows("new")));
    EXPECT_FALSE(CreateDir(m_folder.Windows("new")));
    EXPECT_TRUE(RemoveDir(m_folder.Windows("new")));
    EXPECT_FALSE(RemoveDir(m_folder.Windows("new")));

    m_folder.WriteFile("b.txt", "other");
    // RenameFile refuses an existing target, and b.txt keeps its own content.
    EXPECT_FALSE(RenameFile(m_folder.Windows("a.txt"), m_folder.Windows("b.txt")));
    EXPECT_EQ(m_folder.ReadFile("b.txt"), "other");
    EXPECT_TRUE(RenameFile(m_folder.Windows("a.txt"), m_folder.Windows("c.txt")));
    EXPECT_TRUE(DeleteFile(m_folder.Windows("c.txt")));
    EXPECT_FALSE(DeleteFile(m_folder.Windows("c.txt")));
    // DeleteFile does not remove a folder.
    EXPECT_FALSE(DeleteFile(m_folder.Windows("sub")));
}

TEST(FileNameTest, PartsOfWindowsNames) {
    struct Case {
        const char* name;
        const char* path;
        const char* dir;
        const char* file;
        const char* ext;
        const char* changed;  // the extension made ".LOG"
    };
    const Case cases[] = {
        {"C:\\pub\\a.txt", "C:\\pub\\", "C:\\pub", "a.txt", ".txt", "C:\\pub\\a.LOG"},
        {"C:\\a.txt", "C:\\", "C:\\", "a.txt", ".txt", "C:\\a.LOG"},
        {"C:a.txt", "C:", "C:", "a.txt", ".txt", "C:a.LOG"},
        {"\\pub\\sub\\", "\\pub\\sub\\", "\\pub\\sub", "", "", "\\pub\\sub\\.LOG"},
        {"C:\\my.dir\\readme", "C:\\my.dir\\", "C:\\my.dir", "readme", "", "C:\\my.dir\\readme.LOG"},
        {"C:\\pub\\Report.LNK", "C:\\pub\\", "C:\\pub", "Report.LNK", ".LNK", "C:\\pub\\Report.LOG"},
        {"C:/pub/a.tar.gz", "C:/pub/", "C:/pub", "a.tar.gz", ".gz", "C:/pub/a.tar.LOG"},
        {"name", "", "", "name", "", "name.LOG"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
        EXPECT_EQ(ChangeFileExt(c.name, ".LOG"), c.changed) << c.name;
    }
    // Each trailing-backslash helper leaves a name already in the wanted form as it is.
    EXPECT_EQ(IncludeTrailingBackslash("C:\\pub"), "C:\\pub\\");
    EXPECT_EQ(IncludeTrailingBackslash("C:\\pub\\"), "C:\\pub\\");
    EXPECT_EQ(ExcludeTrailingBackslash("C:\\pub\\"), "C:\\pub");
    EXPECT_EQ(ExcludeTrailingBackslash("C:\\pub"), "C:\\pub");
}

}  // namespace
