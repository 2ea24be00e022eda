// "FileCount.log" written off the loop, on the work pool: counts in memory at once, the
// file coalesced, whole, and complete at the end, also when the end comes while a write
// is under way; a failed write said once on the loop and tried again.
#include "server/FileCountLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/LoopPump.h"
#include "tests/support/TempFolder.h"
#include "ui/SysUtils.h"

namespace {

using namespace std::chrono_literals;

class FileCountLogTest : public ::testing::Test {
protected:
    void TearDown() override { win::WorkPool::Instance().Stop(); }
};

// Waits (bounded) for the pool to have made the file what Wanted says.
bool FileBecomes(const testing_support::TempFolder& Folder, const std::string& Name, const std::string& Wanted) {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
        if (Folder.ReadFile(Name) == Wanted) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST_F(FileCountLogTest, CountsAreWrittenTogetherAndAllAtTheEnd) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    folder.WriteFile("FileCount.log", "C:\\old|1|0\r\n");
    {
        // A period longer than the test: only the first write, a flush and the end write.
        TFileCountLog log(folder.Windows("FileCount.log"), 1h);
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

TEST_F(FileCountLogTest, ALongListIsWrittenWholeInItsSlices) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    std::string text;
    for (int i = 0; i < 3 * kFileCountLinesPerSlice + 7; ++i) text += "C:\\f" + std::to_string(i) + "|1|0\r\n";
    folder.WriteFile("FileCount.log", text);
    TFileCountLog log(folder.Windows("FileCount.log"), 1h);
    log.CountAccess("C:\\f0", tdReceived);
    log.CountAccess("C:\\last", tdSent);
    log.Flush();
    EXPECT_EQ(folder.ReadFile("FileCount.log"),
              "C:\\f0|1|1\r\n" + text.substr(text.find('\n') + 1) + "C:\\last|1|0\r\n");
}

TEST_F(FileCountLogTest, AFailedWriteIsSaidAndTriedAgain) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    TFileCountLog log(folder.Windows("logs\\FileCount.log"), 1h);
    log.CountAccess("C:\\a", tdSent);
    log.Flush();
    EXPECT_NE(log.WriteFailure().find("FileCount.log"), std::string::npos) << log.WriteFailure();
    // Possible again: the counts that failed go with the next write.
    std::filesystem::create_directory(folder.Posix("logs"));
    log.Flush();
    EXPECT_EQ(log.WriteFailure(), "");
    EXPECT_EQ(folder.ReadFile("logs/FileCount.log"), "C:\\a|1|0\r\n");
}

TEST_F(FileCountLogTest, ClearingDeletesTheFileAndCountingStartsAgain) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    TFileCountLog log(folder.Windows("FileCount.log"), 1h);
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

// Each write goes to the pool as soon as the period allows, and the end comes while one
// may still be under way: it waits for that write, and writes every count there is.
TEST_F(FileCountLogTest, TheEndWaitsForTheWriteUnderWayAndWritesTheRest) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    std::vector<std::string> expected;
    for (int round = 0; round < 20; ++round) {
        TFileCountLog log(folder.Windows("FileCount.log"), 0ms);
        const std::string name = "C:\\r" + std::to_string(round);
        for (int i = 0; i < 50; ++i) {
            log.CountAccess(name, tdSent);
            testing_support::PumpPending();
        }
        expected.push_back(name + "|50|0");
    }
    std::vector<std::string> lines;
    std::istringstream written(folder.ReadFile("FileCount.log"));
    for (std::string line; std::getline(written, line);) lines.push_back(Trim(line));
    EXPECT_EQ(lines, expected);
}

// A failure of the write on the pool is told on the loop, and once only, however often
// the writes fail, until one succeeds.
TEST_F(FileCountLogTest, AFailedWriteIsToldOnTheLoopOnceUntilOneSucceeds) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    TFileCountLog log(folder.Windows("logs\\FileCount.log"), 1h);
    std::vector<std::string> told;
    log.OnWriteFailed = [&](const std::string& failure) { told.push_back(failure); };
    // The first count goes to the pool at once.
    log.CountAccess("C:\\a", tdSent);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !told.empty(); }));
    EXPECT_NE(told[0].find("FileCount.log"), std::string::npos) << told[0];
    log.CountAccess("C:\\b", tdSent);
    log.Flush();
    EXPECT_EQ(told.size(), 1u) << "said once";
    std::filesystem::create_directory(folder.Posix("logs"));
    log.Flush();
    EXPECT_EQ(log.WriteFailure(), "");
    EXPECT_EQ(folder.ReadFile("logs/FileCount.log"), "C:\\a|1|0\r\nC:\\b|1|0\r\n");
    std::filesystem::remove_all(folder.Posix("logs"));
    log.CountAccess("C:\\c", tdSent);
    log.Flush();
    EXPECT_EQ(told.size(), 2u) << "said again after a success";
}

}  // namespace
