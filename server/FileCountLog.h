// "FileCount.log" as the server keeps it: the counts in memory (TFileCounts), changed on
// the loop at each transfer that starts, and the file written by a worker thread of its
// own. The loop's share of a count is a look-up and one changed line. The worker takes
// the lines a slice at a time, writes them as a new file and renames it into place
// (SaveRecordText): at once after a quiet write period, else when the period since its
// last write ends, and once more at the end. A burst of transfers so costs one write,
// the loop never waits for the disk, and the file on disk is always whole; a crash loses
// at most the counts of the last period. A write that fails is told to the window with
// WM_FILECOUNT_FAILED, once until a write succeeds again.
//
// The main window owns it; its destructor writes what is still unwritten and waits for
// the worker. Every call belongs to the loop's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/WinTypes.h"
#include "server/ServerLimits.h"
#include "server/TransferLogs.h"

constexpr win::UINT WM_FILECOUNT_FAILED = win::WM_USER + 20;

class TFileCountLog {
public:
    // The counts start from FileName when it exists (raises when it cannot be read).
    // Window, when not 0, is told of failed writes.
    TFileCountLog(std::string FileName, win::HWND Window,
                  std::chrono::milliseconds WritePeriod = std::chrono::milliseconds(kFileCountWritePeriod));
    ~TFileCountLog();
    TFileCountLog(const TFileCountLog&) = delete;
    TFileCountLog& operator=(const TFileCountLog&) = delete;

    const TFileCounts& Counts() const { return m_counts; }
    void CountAccess(const std::string& Path, TTransferDirection Direction);
    // Writes what is unwritten now, and returns once that write has ended (written, or
    // failed: WriteFailure says why).
    void Flush();
    // Deletes the file and empties the counts; false when the file stays (the counts
    // then stay too). Waits for a write under way, which would bring the file back.
    bool Clear();
    // Why the last write failed; "" after a success.
    std::string WriteFailure() const;

private:
    void Run();

    const std::string m_fileName;
    const win::HWND m_window;
    const std::chrono::milliseconds m_period;
    mutable std::mutex m_mutex;  // guards the counts (which only the loop changes) and what follows
    std::condition_variable m_wake;     // for the worker: counts to write, a flush, the end
    std::condition_variable m_written;  // for the loop: a write has ended
    TFileCounts m_counts;
    bool m_unwritten = false;     // the counts changed since the worker last took them
    bool m_writing = false;       // the worker is taking the lines or writing them
    bool m_flushWanted = false;   // write without waiting for the period's end
    bool m_stopping = false;
    unsigned long long m_writesStarted = 0;
    unsigned long long m_writesEnded = 0;
    std::chrono::steady_clock::time_point m_lastWrite;
    std::string m_failure;
    std::thread m_worker;
};
