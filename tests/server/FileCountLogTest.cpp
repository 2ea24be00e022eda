// "FileCount.log" written off the loop: counts in memory at once, the file coalesced,
// whole, and complete at the end; a failed write said and tried again.
#include "server/FileCountLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

// Waits (bounded) for the worker to have made the file what Wanted says.
bool FileBecomes(const testing_support::TempFolder& Folder, const std::string& Name, const std::string& Wanted) {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
        if (Folder.ReadFile(Name) == Wanted) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(FileCountLogTest, CountsAreWrittenTogetherAndAllAtTheEnd) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    folder.WriteFile("FileCount.log", "C:\\old|1|0\r\n");
    {
        // A period longer than the test: only the first write, a flush and the end write.
        TFileCountLog log(folder.Windows("FileCount.log"), 0, 1h);
        EXPECT_EQ(log.Counts().Line(0), "C:\\old|1|0");
        log.CountAccess("C:\\a", tdSent);
        EXPECT_EQ(log.Counts().Count(), 2) << "counted at once, on the caller's thread";
        // The first count after a quiet time goes to disk at once.
        EXPECT_TRUE(FileBecomes(folder, "FileCount.log", "C:\\old|1|0\r\nC:\\a|1|0\r\n"));
        // The next ones wait for the period's end: none of them is written yet.
        log.CountAccess("C:\\a", tdSent);
        log.CountAccess("C:\\a", tdSent);
        log.CountAccess("C:\\b", tdReceived);
        EXPECT_EQ(folder.ReadFile("FileCount.log"), "C:\\old|1|0\r\nC:\\a|1|0\r\n");
        log.Flush();
        EXPECT_EQ(folder.ReadFile("FileCount.log"), "C:\\old|1|0\r\nC:\\a|3|0   \r\nC:\\b|0|1\r\n");
        log.CountAccess("C:\\c", tdSent);
    }
    // The end writes what was left, and no temporary stays.
    EXPECT_EQ(folder.ReadFile("FileCount.log"), "C:\\old|1|0\r\nC:\\a|3|0   \r\nC:\\b|0|1\r\nC:\\c|1|0\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder.Posix("FileCount.log.tmp")));
}

TEST(FileCountLogTest, ALongListIsWrittenWholeInItsSlices) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    std::string text;
    for (int i = 0; i < 3 * kFileCountLinesPerSlice + 7; ++i) text += "C:\\f" + std::to_string(i) + "|1|0\r\n";
    folder.WriteFile("FileCount.log", text);
    TFileCountLog log(folder.Windows("FileCount.log"), 0, 1h);
    log.CountAccess("C:\\f0", tdReceived);
    log.CountAccess("C:\\last", tdSent);
    log.Flush();
    EXPECT_EQ(folder.ReadFile("FileCount.log"),
              "C:\\f0|1|1\r\n" + text.substr(text.find('\n') + 1) + "C:\\last|1|0\r\n");
}

TEST(FileCountLogTest, AFailedWriteIsSaidAndTriedAgain) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    TFileCountLog log(folder.Windows("logs\\FileCount.log"), 0, 1h);
    log.CountAccess("C:\\a", tdSent);
    log.Flush();
    EXPECT_NE(log.WriteFailure().find("FileCount.log"), std::string::npos) << log.WriteFailure();
    // Possible again: the counts that failed go with the next write.
    std::filesystem::create_directory(folder.Posix("logs"));
    log.Flush();
    EXPECT_EQ(log.WriteFailure(), "");
    EXPECT_EQ(folder.ReadFile("logs/FileCount.log"), "C:\\a|1|0\r\n");
}

TEST(FileCountLogTest, ClearingDeletesTheFileAndCountingStartsAgain) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    TFileCountLog log(folder.Windows("FileCount.log"), 0, 1h);
    log.CountAccess("C:\\a", tdSent);
    log.CountAccess("C:\\b", tdSent);
    EXPECT_TRUE(log.Clear());
    EXPECT_EQ(log.Counts().Count(), 0);
    log.Flush();
    EXPECT_FALSE(std::filesystem::exists(folder.Posix("FileCount.log"))) << "nothing counted before comes back";
    log.CountAccess("C:\\b", tdSent);
    log.Flush();
    EXPECT_EQ(folder.ReadFile("FileCount.log"), "C:\\b|1|0\r\n");
}

}  // namespace
