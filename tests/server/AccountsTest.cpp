// The account files: password scrambling, the notes encoding, ".dir" file names, the
// record files as bytes on disk, and the look-ups of a login.
#include "server/Accounts.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <vector>

#include "server/FieldUtils.h"
#include "tests/support/TempFolder.h"
#include "ui/Classes.h"

namespace {

const std::string kAlphabet1 =
    "Qm3Wn!Eb5Rv#Tc7Yx$Uz9Il<Ok1Pj Ah2Sg'Df4Fd(Gs6Ha+Jp8Ko,Li0Zu-Xy\xE9"
    "Ct.Vr\xDF"
    "Be/Nw\xF8Mq:\xF1=\xC7>\xFC@\xC5[\\^|&";

TEST(AccountsTest, ScramblingMirrorsEachAlphabet) {
    EXPECT_EQ(ScramblePassword(""), "");
    EXPECT_EQ(ScramblePassword("secret"), "azqlzk");
    EXPECT_EQ(ScramblePassword("Q&"), "&Q");       // both ends of the first alphabet
    EXPECT_EQ(ScramblePassword("\xE9"), "P");       // a code-page letter maps like any other
    EXPECT_EQ(ScramblePassword("}_?{"), "_}{?");    // the second alphabet
    EXPECT_EQ(ScramblePassword("*%"), "%*");        // the third
}

TEST(AccountsTest, ScramblingTwiceGivesEveryAlphabetCharacterBack) {
    const std::string all = kAlphabet1 + "}?;~)]{_" + "*%";
    ASSERT_EQ(kAlphabet1.size(), 90u);
    EXPECT_EQ(std::set<char>(all.begin(), all.end()).size(), 100u) << "no character in two alphabets";
    EXPECT_EQ(ScramblePassword(ScramblePassword(all)), all);
    EXPECT_NE(ScramblePassword(all), all);
}

TEST(AccountsTest, CharactersOutsideTheAlphabetsAreLost) {
    // '"' and '`' are the two printable ASCII characters of no alphabet.
    for (const std::string& text : {std::string("a\"b"), std::string("`"), std::string("\t"), std::string("\xE4")}) {
        const std::string stored = ScramblePassword(text);
        EXPECT_EQ(stored.size(), text.size());
        EXPECT_NE(stored.find('%'), std::string::npos);
        EXPECT_NE(ScramblePassword(stored), text);
    }
}

TEST(AccountsTest, NotesKeepTheirLineBreaksOutOfTheRecord) {
    const std::string notes = "first\r\nsecond \xDE";
    const std::string stored = EncodeNotes(notes);
    EXPECT_EQ(stored, "first\xFB\xFCsecond \xFD");
    EXPECT_EQ(DecodeNotes(stored), notes);
    // Matched without regard to case: 0xFE is the lower case of 0xDE.
    EXPECT_EQ(EncodeNotes("\xFE"), "\xFD");
}

TEST(AccountsTest, DirFileNamesReplaceSevenCharacters) {
    EXPECT_EQ(UserDirFileName("a b:c"), "a_b_c.dir");
    EXPECT_EQ(UserDirFileName("*,;?\\x"), "_____x.dir");
    EXPECT_EQ(UserDirFileName("a/b|c"), "a/b|c.dir");
}

TEST(AccountsTest, RecordFilesAreCrLfLines) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    TStringList list;
    list.Add("bob\xB7x");
    list.Add("ann\xB7y");
    SaveRecordFile(list, folder.Windows("Users.dat"));
    EXPECT_EQ(folder.ReadFile("Users.dat"), "bob\xB7x\r\nann\xB7y\r\n");
    folder.WriteFile("Groups.dat", "one\ntwo\r\nthree");
    LoadRecordFile(list, folder.Windows("Groups.dat"));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Strings(2), "three");
    EXPECT_ANY_THROW(LoadRecordFile(list, folder.Windows("missing.dat")));
}

// The file size limit of this process, lowered for the life of the object: a write past
// it fails as on a full disk (the signal it would raise is ignored meanwhile).
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    struct rlimit m_saved {};
    void (*m_signal)(int) = nullptr;
};

TEST(AccountsTest, ARecordFileIsReplacedWholeOrNotAtAll) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    const std::string old = "bob\xB7x\r\n";
    TStringList list;
    list.Add("ann\xB7" "a much longer line than the disk has room for");

    folder.WriteFile("Users.dat", old);
    {
        FullDisk full(16);
        EXPECT_ANY_THROW(SaveRecordFile(list, folder.Windows("Users.dat")));
    }
    EXPECT_EQ(folder.ReadFile("Users.dat"), old);
    EXPECT_FALSE(std::filesystem::exists(folder.Posix("Users.dat.tmp")));

    // A name that cannot be replaced (a folder): the write fails and leaves nothing behind.
    std::filesystem::create_directory(folder.Posix("Folders.dat"));
    EXPECT_ANY_THROW(SaveRecordFile(list, folder.Windows("Folders.dat")));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Posix("Folders.dat")));
    EXPECT_FALSE(std::filesystem::exists(folder.Posix("Folders.dat.tmp")));

    SaveRecordFile(list, folder.Windows("Users.dat"));
    EXPECT_EQ(folder.ReadFile("Users.dat"), list.Strings(0) + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder.Posix("Users.dat.tmp")));
}

std::string UserLine(const std::string& login, const std::string& password, const std::string& home) {
    std::string line;
    for (const std::string& field : {login, ScramblePassword(password), std::string("g"), std::string("n"),
                                     std::string(""), std::string(""), home, std::string("rwx---rw--"),
                                     std::string("11111111111"), std::string("False")})
        line += (line.empty() ? "" : std::string(1, kRecordSeparator)) + field;
    return line;
}

TEST(AccountsTest, EveryAcceptedPasswordLogsInFromTheFileAsSet) {
    // Each character the scrambling knows, at the start, inside and at the end of a
    // password, through "Users.dat" on disk: what is accepted logs in as set, and only
    // what the file or a PASS would cut is refused.
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    const std::string all = kAlphabet1 + "}?;~)]{_" + "*%";
    TStringList written;
    std::vector<std::string> accepted, refused;
    for (char c : all) {
        const std::string one(1, c);
        for (const std::string& password : {one + "ab", "a" + one + "b", "ab" + one}) {
            if (!PasswordFault(password).empty()) {
                refused.push_back(password);
                continue;
            }
            written.Add(UserLine("u" + std::to_string(accepted.size()), password, "C:\\ftp"));
            accepted.push_back(password);
        }
    }
    SaveRecordFile(written, folder.Windows("Users.dat"));
    TStringList users;
    LoadRecordFile(users, folder.Windows("Users.dat"));
    for (std::size_t i = 0; i < accepted.size(); ++i)
        EXPECT_TRUE(CheckUserPassword(users, "u" + std::to_string(i), accepted[i])) << accepted[i];
    // The blank is cut from a PASS; 'X' is stored as a blank and cut from the file's field.
    EXPECT_EQ(refused, (std::vector<std::string>{" ab", "ab ", "Xab", "abX"}));
}

TEST(AccountsTest, PasswordFaultsSayWhatWouldBeLost) {
    const struct {
        std::string password;
        std::string fault;
    } cases[] = {
        {"secret", ""},
        {"", ""},
        {"hello world", ""},
        {"aXb", ""},
        {"X", "begin or end with the character X"},
        {"helloX", "begin or end with the character X"},
        {"XXa", "begin or end with the character X"},
        {"a\"b", "hold the character \""},
        {"p\xF6", "hold the character \xF6"},
        {"pw\t", "hold the character \t"},
        {" pw", "begin or end with a blank"},
    };
    for (const auto& test : cases) EXPECT_EQ(PasswordFault(test.password), test.fault) << test.password;
}

TEST(AccountsTest, LoginLookUps) {
    TStringList users;
    users.Add(UserLine("bob", "one", "C:\\ftp\\bob"));
    users.Add(UserLine("bob", "two", "C:\\ftp\\other"));
    users.Add(UserLine(" ann ", "pw", "C:\\ftp\\ann"));
    // Either password of a name opens it; the first line decides everything else.
    EXPECT_TRUE(CheckUserPassword(users, "bob", "one"));
    EXPECT_TRUE(CheckUserPassword(users, "bob", "two"));
    EXPECT_FALSE(CheckUserPassword(users, "bob", "three"));
    EXPECT_FALSE(CheckUserPassword(users, "Bob", "one"));  // names are compared exactly
    EXPECT_TRUE(CheckUserPassword(users, "ann", "pw"));    // fields are trimmed
    EXPECT_EQ(FindUserIndex(users, "bob"), 0);
    EXPECT_EQ(FindUserIndex(users, "BOB"), -1);
    EXPECT_EQ(GetUserHomeDir(users, "bob"), "C:\\ftp\\bob");
    EXPECT_EQ(GetUserHomeDir(users, "nobody"), "/");
}

TEST(AccountsTest, VirtualFolderListComesFromTheDirFile) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    folder.WriteFile("a_b.dir", "C:\\pub \xB7r-xr-\xB7pub\r\nC:\\data\xB7rw-rw\xB7" "data\r\n");
    const std::string users = folder.Windows() + "\\";
    EXPECT_EQ(GetVirtualFolderList(users, "a b"), "C:\\pub|C:\\data");
    EXPECT_EQ(GetVirtualFolderList(users, "nobody"), "");
    const std::vector<TUserDir> dirs = ReadUserDirs(users, "a b");
    EXPECT_EQ(JoinUserDirs(dirs, &TUserDir::Rights), "r-xr-|rw-rw");
    EXPECT_EQ(JoinUserDirs(dirs, &TUserDir::Alias), "pub|data");
}

}  // namespace
