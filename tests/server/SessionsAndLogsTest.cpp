// The session table's slots and the records of "Complete.log" and "FileCount.log".
#include <gtest/gtest.h>

#include "server/Sessions.h"
#include "server/TransferLogs.h"

namespace {

// ResetSessions leaves Rights and SiteRights both as ten dashes, while FreeSession (checked below)
// sets SiteRights to eleven zeros instead, so the two ways of emptying a slot are told apart here.
TEST(SessionsTest, SlotsAreTakenInOrderThenShared) {
    TSessionTable table;
    ResetSessions(table);
    EXPECT_EQ(table[0].Rights, "----------");
    EXPECT_EQ(table[0].SiteRights, "----------");
    // A slot counts as taken by any UserIndex other than kFreeSession, user 0 included, so the
    // search returns the lowest slot still free: 0 at first, then 2 once slots 0 and 1 hold users
    // 3 and 1.
    EXPECT_EQ(FindFreeSession(table), 0);
    table[0].UserIndex = 3;
    table[1].UserIndex = 1;
    EXPECT_EQ(FindFreeSession(table), 2);
    // Every slot below kSharedSessionSlot is filled with user 0, so the search can only land on
    // the shared slot.
    for (int slot = 0; slot < kSharedSessionSlot; ++slot) table[static_cast<std::size_t>(slot)].UserIndex = 0;
    EXPECT_EQ(FindFreeSession(table), kSharedSessionSlot);
    table[kSharedSessionSlot].UserIndex = 0;
    // Even with the shared slot taken, the search still returns it rather than failing.
    EXPECT_EQ(FindFreeSession(table), kSharedSessionSlot);  // shared by every further login

    table[5].HomeDir = "C:\\ftp";
    table[5].Rights = "rwxrwxrwxr";
    // FreeSession resets UserIndex and both rights strings but leaves HomeDir as it was; the freed
    // slot 5 is then the lowest free one again.
    FreeSession(table[5]);
    EXPECT_EQ(table[5].UserIndex, kFreeSession);
    EXPECT_EQ(table[5].Rights, "----------");
    EXPECT_EQ(table[5].SiteRights, "00000000000");
    EXPECT_EQ(table[5].HomeDir, "C:\\ftp");
    EXPECT_EQ(FindFreeSession(table), 5);
}

TEST(TransferLogsTest, CompleteLogLines) {
    const TDateTime when = EncodeDate(2024, 5, 1) + EncodeTime(13, 5, 9, 0);
    EXPECT_EQ(LogDateTimeText(when), "2024-05-01 13:05:09");
    // The 999 milliseconds are dropped, not rounded, so 23:59:59.999 stays on the last day of
    // 1999.
    EXPECT_EQ(LogDateTimeText(EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 999)), "1999-12-31 23:59:59");
    EXPECT_EQ(LogDateTimeText(EncodeDate(2000, 1, 1)), "2000-01-01 00:00:00");
    // The name is padded to 20 columns and the direction to 8 ("Sent" plus four blanks, "Received"
    // as is), each followed by one blank: "bob" plus 17 blanks, then a blank.
    EXPECT_EQ(CompleteLogLine(when, "bob", tdSent, "C:\\ftp\\a.txt"),
              "2024-05-01 13:05:09: bob                  Sent     C:\\ftp\\a.txt");
    EXPECT_EQ(CompleteLogLine(when, "anonymous", tdReceived, "C:\\x"),
              "2024-05-01 13:05:09: anonymous            Received C:\\x");
    // A name longer than the column is kept whole, followed by one blank.
    EXPECT_EQ(CompleteLogLine(when, std::string(25, 'n'), tdSent, "p"),
              "2024-05-01 13:05:09: " + std::string(25, 'n') + " Sent     p");
}

TEST(TransferLogsTest, NamesAreLoggedSoThatNoneForgesAFieldOrALine) {
    const struct {
        std::string name;
        std::string logged;
        std::string shown;  // by the log viewer
    } cases[] = {
        {"C:\\ftp\\evil|424242|31337", "C:\\ftp\\evil%7C424242%7C31337", "C:\\ftp\\evil|424242|31337"},
        {"a\r\nb\x7f", "a%0D%0Ab%7F", "a%0D%0Ab%7F"},
        {"100%", "100%25", "100%"},
        {"%7C%25", "%257C%2525", "%7C%25"},
        {"caf\xE9 au lait.txt", "caf\xE9 au lait.txt", "caf\xE9 au lait.txt"},
    };
    // LoggedName percent-escapes '|', CR, LF, DEL and '%' and keeps other bytes, including those
    // above 0x7F; ShownLoggedName turns back only %7C and %25, so escaped control bytes stay
    // visible in the viewer.
    for (const auto& test : cases) {
        EXPECT_EQ(LoggedName(test.name), test.logged) << test.name;
        EXPECT_EQ(ShownLoggedName(test.logged), test.shown) << test.name;
    }

    // Counts are kept per raw name: "100|" and "100%7C" are two files, and in the text they become
    // "100%7C" and "100%257C", so neither line can be read as the other.
    TFileCounts counts;
    counts.CountAccess("C:\\ftp\\evil", tdSent);
    counts.CountAccess("C:\\ftp\\evil|424242|31337", tdSent);
    counts.CountAccess("C:\\ftp\\a\r\nC:\\ftp\\evil|7|7", tdReceived);
    counts.CountAccess("C:\\ftp\\100|", tdSent);
    counts.CountAccess("C:\\ftp\\100%7C", tdSent);
    EXPECT_EQ(counts.Text(), "C:\\ftp\\evil|1|0\r\n"
                             "C:\\ftp\\evil%7C424242%7C31337|1|0\r\n"
                             "C:\\ftp\\a%0D%0AC:\\ftp\\evil%7C7%7C7|0|1\r\n"
                             "C:\\ftp\\100%7C|1|0\r\n"
                             "C:\\ftp\\100%257C|1|0\r\n");
    // Lookup takes the raw, unescaped name and finds the entry at index 1.
    EXPECT_EQ(counts.FindFileCountEntry("C:\\ftp\\evil|424242|31337"), 1);

    const TDateTime when = EncodeDate(2024, 5, 1) + EncodeTime(13, 5, 9, 0);
    EXPECT_EQ(CompleteLogLine(when, "b|o\nb", tdSent, "C:\\x\r\n2024-05-01 13:05:09: root Sent C:\\y"),
              "2024-05-01 13:05:09: b%7Co%0Ab" + std::string(11, ' ') +
                  " Sent     C:\\x%0D%0A2024-05-01 13:05:09: root Sent C:\\y");
}

TEST(TransferLogsTest, CountsPerFile) {
    TFileCounts counts;
    counts.CountAccess("C:\\FTProot\\a.txt", tdSent);
    ASSERT_EQ(counts.Count(), 1);
    EXPECT_EQ(counts.Line(0), "C:\\FTProot\\a.txt|1|0");
    counts.CountAccess("C:\\FTProot\\a.txt", tdSent);
    // After the second send the line is expected with three trailing blanks; after the receive on
    // the next step it is expected without them.
    EXPECT_EQ(counts.Line(0), "C:\\FTProot\\a.txt|2|0   ");
    counts.CountAccess("c:\\ftproot\\A.TXT", tdReceived);
    EXPECT_EQ(counts.Line(0), "C:\\FTProot\\a.txt|2|1");
    counts.CountAccess("C:\\b", tdReceived);
    EXPECT_EQ(counts.Line(1), "C:\\b|0|1");
    EXPECT_EQ(counts.FindFileCountEntry("C:\\B"), 1);
    // An unknown path gives -1.
    EXPECT_EQ(counts.FindFileCountEntry("C:\\c"), -1);
}

TEST(TransferLogsTest, ALineKeepsItsLengthHoweverOftenItsFileIsSent) {
    TFileCounts counts;
    for (int sent = 0; sent < 1000; ++sent) counts.CountAccess("C:\\FTProot\\a.txt", tdSent);
    EXPECT_EQ(counts.Line(0), "C:\\FTProot\\a.txt|1000|0   ");
}

// A name that ends (or begins) with blanks is a file of its own, with one line however
// often it is counted, as read back from the file too.
TEST(TransferLogsTest, ANameWithBlanksAtItsEndsHasOneLine) {
    TFileCounts counts;
    // Blanks at either end of a name are kept, both when counting and when reading text back: "y
    // " read from the text is matched again by "y  ", while "x ", "x" and " x" are three separate
    // lines.
    counts.SetText("C:\\ftp\\y  |2|0   \r\n");
    for (const char* path : {"C:\\ftp\\x ", "C:\\ftp\\x ", "C:\\ftp\\x", "C:\\ftp\\ x", "C:\\ftp\\x ",
                             "C:\\ftp\\y  ", "C:\\ftp\\y"})
        counts.CountAccess(path, tdSent);
    EXPECT_EQ(counts.Text(), "C:\\ftp\\y  |3|0   \r\n"
                             "C:\\ftp\\x |3|0   \r\n"
                             "C:\\ftp\\x|1|0\r\n"
                             "C:\\ftp\\ x|1|0\r\n"
                             "C:\\ftp\\y|1|0\r\n");
}

TEST(TransferLogsTest, CountsGoOnFromTheFilesText) {
    // Lines as a file holds them: trailing blanks, a counter that is no number (it counts
    // as 0), a path written twice by hand (its first line counts), and another line end.
    TFileCounts counts;
    // The text mixes CRLF and bare LF line ends and has no final line end; all four lines are
    // still read.
    counts.SetText("C:\\a|2|0   \r\nC:\\b|x|1\r\nc:\\A|7|7\nC:\\d|0|1");
    ASSERT_EQ(counts.Count(), 4);
    const struct {
        std::string path;
        TTransferDirection direction;
        int line;
        std::string counted;
    } cases[] = {
        {"C:\\A", tdSent, 0, "C:\\a|3|0   "},
        {"C:\\b", tdSent, 1, "C:\\b|1|1   "},
        {"C:\\a", tdReceived, 0, "C:\\a|3|1"},
        {"C:\\d", tdReceived, 3, "C:\\d|0|2"},
        {"C:\\e", tdSent, 4, "C:\\e|1|0"},
    };
    for (const auto& test : cases) {
        counts.CountAccess(test.path, test.direction);
        EXPECT_EQ(counts.Line(test.line), test.counted) << test.path;
    }
    // The second, hand-written spelling is never matched, so its counts stay as read.
    EXPECT_EQ(counts.Line(2), "c:\\A|7|7");
    // Text writes every line back with CRLF, including the last.
    EXPECT_EQ(counts.Text(), "C:\\a|3|1\r\nC:\\b|1|1   \r\nc:\\A|7|7\r\nC:\\d|0|2\r\nC:\\e|1|0\r\n");
    counts.Clear();
    EXPECT_EQ(counts.Count(), 0);
    EXPECT_EQ(counts.FindFileCountEntry("C:\\a"), -1);
}

}  // namespace
