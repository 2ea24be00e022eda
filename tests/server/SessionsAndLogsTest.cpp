// The session table's slots and the records of "Complete.log" and "FileCount.log".
#include <gtest/gtest.h>

#include "server/Sessions.h"
#include "server/TransferLogs.h"
#include "ui/Classes.h"

namespace {

TEST(SessionsTest, SlotsAreTakenInOrderThenShared) {
    TSessionTable table;
    ResetSessions(table);
    EXPECT_EQ(table[0].Rights, "----------");
    EXPECT_EQ(table[0].SiteRights, "----------");
    EXPECT_EQ(FindFreeSession(table), 0);
    table[0].UserIndex = 3;
    table[1].UserIndex = kNoAccountLine;
    EXPECT_EQ(FindFreeSession(table), 2);
    for (int slot = 0; slot < kSharedSessionSlot; ++slot) table[static_cast<std::size_t>(slot)].UserIndex = 0;
    EXPECT_EQ(FindFreeSession(table), kSharedSessionSlot);
    table[kSharedSessionSlot].UserIndex = 0;
    EXPECT_EQ(FindFreeSession(table), kSharedSessionSlot);  // shared by every further login

    table[5].HomeDir = "C:\\ftp";
    table[5].Rights = "rwxrwxrwxr";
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
    EXPECT_EQ(CompleteLogLine(when, "bob", tdSent, "C:\\ftp\\a.txt"),
              "2024-05-01 13:05:09: bob                  Sent     C:\\ftp\\a.txt");
    EXPECT_EQ(CompleteLogLine(when, "anonymous", tdReceived, "C:\\x"),
              "2024-05-01 13:05:09: anonymous            Received C:\\x");
    // A name longer than the column is kept whole, followed by one blank.
    EXPECT_EQ(CompleteLogLine(when, std::string(25, 'n'), tdSent, "p"),
              "2024-05-01 13:05:09: " + std::string(25, 'n') + " Sent     p");
}

TEST(TransferLogsTest, CountsPerFile) {
    TStringList counts;
    CountFileAccess(counts, "C:\\FTProot\\a.txt", tdSent);
    ASSERT_EQ(counts.Count(), 1);
    EXPECT_EQ(counts.Strings(0), "C:\\FTProot\\a.txt|1|0");
    CountFileAccess(counts, "C:\\FTProot\\a.txt", tdSent);
    EXPECT_EQ(counts.Strings(0), "C:\\FTProot\\a.txt|2|0   ");
    CountFileAccess(counts, "c:\\ftproot\\A.TXT", tdReceived);
    EXPECT_EQ(counts.Strings(0), "C:\\FTProot\\a.txt|2|1");
    CountFileAccess(counts, "C:\\b", tdReceived);
    EXPECT_EQ(counts.Strings(1), "C:\\b|0|1");
    EXPECT_EQ(FindFileCountEntry(counts, "C:\\B"), 1);
    EXPECT_EQ(FindFileCountEntry(counts, "C:\\c"), -1);
    // A counter that is no number counts as 0.
    counts.SetStrings(1, "C:\\b|x|1");
    CountFileAccess(counts, "C:\\b", tdSent);
    EXPECT_EQ(counts.Strings(1), "C:\\b|1|1   ");
}

}  // namespace
