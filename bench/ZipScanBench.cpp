// Time and reads of the archive entry scan on a sparse "archive": a small stored entry,
// then GiB of nothing up to a last byte, as a client makes one with REST and one byte.
//   build/bench/zip_scan_bench [GiB...]   (default: 0.2 2)
// Prints one row per size: the size, the best and the median of five scans of the file
// on disk (through the page cache), and the reads the scan asked of the file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/ZipArchScan.h"
#include "platform/Paths.h"

namespace {

// The local header of one stored entry "a.txt" holding "a", without its central
// directory: the scan lists it and walks on through the rest.
std::string FirstEntry() {
    const unsigned char header[] = {'P', 'K', 3, 4, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x43, 0xBE, 0xB7, 0xE8,
                                    1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0};
    return std::string(reinterpret_cast<const char*>(header), sizeof header) + "a.txta";
}

// The file's stream, counting the reads the scan asks for.
class CountingStream : public TFileStream {
public:
    using TFileStream::TFileStream;
    std::size_t Read(void* buffer, std::size_t count) override {
        ++reads;
        return TFileStream::Read(buffer, count);
    }
    long reads = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<double> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atof(argv[i]));
    if (sizes.empty()) sizes = {0.2, 2};
    char folder[] = "/tmp/zip-scan-bench-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    const std::string path = std::string(folder) + "/sparse.zip";
    std::printf("| file | best | median of 5 | reads |\n|---|---|---|---|\n");
    for (double gib : sizes) {
        const auto size = static_cast<off_t>(gib * (1 << 30));
        const int file = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        const std::string head = FirstEntry();
        if (file < 0 || ::write(file, head.data(), head.size()) != static_cast<ssize_t>(head.size()) ||
            ::pwrite(file, "x", 1, size - 1) != 1 || ::close(file) != 0)
            return 1;
        std::vector<double> runs;
        long reads = 0;
        for (int round = 0; round < 5; ++round) {
            CountingStream archive(win::ToWindowsPath(path), fmOpenRead | fmShareDenyWrite);
            std::atomic<bool> stop{false};
            ZipEntryList entries;
            std::int64_t firstHeader = 0;
            const auto start = std::chrono::steady_clock::now();
            try {
                ScanZipEntries(archive, 0, stop, entries, firstHeader);
            } catch (const EStreamError&) {
                // The file ends without a next header, as expected.
            }
            runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            reads = archive.reads;
        }
        std::sort(runs.begin(), runs.end());
        std::printf("| %.1f GiB | %.3f s | %.3f s | %ld |\n", gib, runs.front(), runs[2], reads);
        std::fflush(stdout);
    }
    ::unlink(path.c_str());
    ::rmdir(folder);
    return 0;
}
