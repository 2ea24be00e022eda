// "FileCount.log" as the server keeps it: the counts in memory (TFileCounts), changed on
// the loop at each transfer that starts, and the file written off the loop, on the work
// pool. The loop's share of a count is a look-up and one changed line. A write takes the
// lines a slice at a time, writes them as a new file and renames it into place
// (SaveRecordText): at once after a quiet write period, else when the period since the
// last write ends (a timer on the loop), and once more at the end. A burst of transfers
// so costs one write, the loop waits for the disk only at the end and when the counts are
// cleared, and the file on disk is always whole; a crash loses at most the counts of the
// last period. A write that fails is told (OnWriteFailed), once until a write succeeds
// again, and tried again a period later.
//
// The main window owns it; its destruction writes what is still unwritten. Every call
// belongs to the loop's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/WinTypes.h"
#include "platform/WorkPool.h"
#include "server/ServerLimits.h"
#include "server/TransferLogs.h"

class TFileCountLog {
public:
    // The counts start from FileName when it exists; one that cannot be read (a pipe, a
    // file without read rights) leaves them empty, and ReadFailure says why.
    explicit TFileCountLog(std::string FileName,
                           std::chrono::milliseconds WritePeriod = std::chrono::milliseconds(kFileCountWritePeriod));
    ~TFileCountLog();
    TFileCountLog(const TFileCountLog&) = delete;
    TFileCountLog& operator=(const TFileCountLog&) = delete;

    const TFileCounts& Counts() const;
    void CountAccess(const std::string& Path, TTransferDirection Direction);
    // Writes what is unwritten now, on this thread, and returns once that write has ended
    // (written, or failed: WriteFailure says why).
    void Flush();
    // Deletes the file and empties the counts; false when the file stays (the counts
    // then stay too). Waits for a write under way, which would bring the file back.
    bool Clear();
    // Why the last write failed; "" after a success.
    std::string WriteFailure() const;
    // Why the file could not be read at the start; "" when it was, or was missing.
    const std::string& ReadFailure() const { return m_readFailure; }

    // Told on the loop, with the reason, when a write fails after one that succeeded.
    std::function<void(const std::string& Failure)> OnWriteFailed;

private:
    // The counts and the state of the writes, shared with a write on the pool: one that
    // was taken back may still look at them after the log is gone.
    struct TShared;

    static win::LRESULT WindowProc(win::HWND Window, win::UINT Message, win::WPARAM WParam, win::LPARAM LParam);
    // One write of the counts, on a pool thread (Stop: its token) or on the loop (none).
    // Waits for a write under way first; writes nothing when every count is on disk, or
    // when Stop says that the loop has taken the write back.
    static void Write(TShared& Shared, const win::WorkPool::StopToken* Stop);
    // Counts wait: written at once when the last write is a period ago, else at the
    // period's end. A write queued or under way takes care of them when it ends.
    void WriteSoon();
    void StartWrite();
    // On the loop after each write: its failure told, counts it left behind written soon.
    void WriteEnded();
    // The write of the pool taken back, and the counts written here and now.
    void WriteHere();
    void StopTimer();

    std::shared_ptr<TShared> m_shared;
    const std::chrono::milliseconds m_period;
    // The window whose timer ends a write period.
    win::HWND m_window = 0;
    bool m_timerSet = false;
    // The write queued or under way on the pool; 0 when none.
    win::WorkPool::Ticket m_write = 0;
    std::chrono::steady_clock::time_point m_lastWrite;
    bool m_failureTold = false;
    std::string m_readFailure;
};
