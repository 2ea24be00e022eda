// The cost of counting one transfer in "FileCount.log" when many files are counted
// already, in a temporary folder:
//   build/bench/filecount_bench [FILES]   (default 10000)
// Prints one table: the loop's share of a count (a file that has its line, a new file),
// the write of the whole file, and, for comparison, a count as every transfer
// once paid it: the list searched line by line, then the whole file written and flushed.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "server/Accounts.h"
#include "server/FieldUtils.h"
#include "server/FileCountLog.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A path as long as the usual ones: "C:\ftp\user042\reports\2024\file-000123.txt".
std::string FilePath(int i) {
    char path[96];
    std::snprintf(path, sizeof path, "C:\\ftp\\user%03d\\reports\\2024\\file-%06d.txt", i % 500, i);
    return path;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    char pattern[] = "/tmp/vantor-filecount-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) return 1;
    const std::string folder = made;
    const std::string fileName = win::ToWindowsPath(folder + "/FileCount.log");
    std::mt19937 random(42);
    std::vector<double> existing, added, writes;
    {
        TFileCountLog log(fileName);
        for (int i = 0; i < files; ++i) log.CountAccess(FilePath(i), tdSent);
        log.Flush();
        for (int round = 0; round < 5; ++round) {
            // Downloads of files that have their line.
            constexpr int kCounts = 100000;
            std::vector<std::string> paths;
            for (int i = 0; i < kCounts; ++i) paths.push_back(FilePath(static_cast<int>(random() % files)));
            auto start = Clock::now();
            for (const std::string& path : paths) log.CountAccess(path, tdReceived);
            existing.push_back(Seconds(start) / kCounts);
            // Uploads of new files, the list growing by a hundredth.
            const int fresh = std::max(1, files / 100);
            const int first = files + round * fresh;
            paths.clear();
            for (int i = 0; i < fresh; ++i) paths.push_back(FilePath(first + i));
            start = Clock::now();
            for (const std::string& path : paths) log.CountAccess(path, tdReceived);
            added.push_back(Seconds(start) / fresh);
            // The write of the whole file, made here (the loop leaves it to the pool).
            start = Clock::now();
            log.Flush();
            writes.push_back(Seconds(start));
        }
    }
    const auto fileSize = std::filesystem::file_size(folder + "/FileCount.log");

    // A count as each transfer paid it before: searched line by line, then written whole.
    std::vector<std::string> lines;
    for (int i = 0; i < files; ++i) lines.push_back(FilePath(i) + "|1|0");
    std::vector<double> rewrites;
    for (int i = 0; i < 50; ++i) {
        const std::string wanted = win::AnsiUpperCase(FilePath(static_cast<int>(random() % files)));
        const auto start = Clock::now();
        const auto line = std::find_if(lines.begin(), lines.end(), [&wanted](const std::string& text) {
            return win::AnsiUpperCase(Trim(GetDelimitedField(1, text, '|'))) == wanted;
        });
        *line = SetDelimitedField(3, *line, "1", '|');
        std::string text;
        for (const std::string& each : lines) text += each + "\r\n";
        SaveRecordText(text, fileName);
        rewrites.push_back(Seconds(start));
    }
    std::filesystem::remove_all(folder);

    std::printf("| %d files counted (file of %.0f KB) | median of 5 rounds |\n|---|---|\n", files,
                static_cast<double>(fileSize) / 1024);
    std::printf("| loop: a count of a file that has its line | %.2f us |\n", Median(existing) * 1e6);
    std::printf("| loop: a count of a new file | %.2f us |\n", Median(added) * 1e6);
    std::printf("| worker: the whole file written, flushed and renamed into place | %.2f ms |\n", Median(writes) * 1e3);
    std::printf("| before: a count searched line by line and the whole file written at once (50 counts) | %.2f ms |\n",
                Median(rewrites) * 1e3);
    return 0;
}
