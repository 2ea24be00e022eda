#include "server/FileCountLog.h"

#include <algorithm>
#include <utility>

#include "platform/Messages.h"
#include "server/Accounts.h"
#include "ui/Classes.h"
#include "ui/FileUtils.h"

TFileCountLog::TFileCountLog(std::string FileName, win::HWND Window, std::chrono::milliseconds WritePeriod)
    : m_fileName(std::move(FileName)),
      m_window(Window),
      m_period(WritePeriod),
      // As if written a period ago: the first count goes to disk at once.
      m_lastWrite(std::chrono::steady_clock::now() - WritePeriod) {
    if (FileExists(m_fileName)) {
        TStringList lines;
        LoadRecordFile(lines, m_fileName);
        m_counts.SetText(lines.Text());
    }
    m_worker = std::thread([this] { Run(); });
}

TFileCountLog::~TFileCountLog() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void TFileCountLog::CountAccess(const std::string& Path, TTransferDirection Direction) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_counts.CountAccess(Path, Direction);
        m_unwritten = true;
    }
    m_wake.notify_one();
}

void TFileCountLog::Flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The write under way, and the next one when counts wait for it.
    const unsigned long long wanted = m_writesStarted + (m_unwritten ? 1 : 0);
    if (m_writesEnded >= wanted) return;
    m_flushWanted = true;
    m_wake.notify_one();
    m_written.wait(lock, [this, wanted] { return m_writesEnded >= wanted; });
}

bool TFileCountLog::Clear() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_written.wait(lock, [this] { return !m_writing; });
    // The worker takes the lock before it writes again: the file stays gone.
    if (FileExists(m_fileName) && !DeleteFile(m_fileName)) return false;
    m_counts.Clear();
    m_unwritten = false;
    return true;
}

std::string TFileCountLog::WriteFailure() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failure;
}

void TFileCountLog::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_unwritten; });
        // Counts that come within a period of the last write wait for its end, and go
        // with every other count of that time in one write.
        if (!m_stopping && !m_flushWanted)
            m_wake.wait_until(lock, m_lastWrite + m_period, [this] { return m_stopping || m_flushWanted; });
        if (!m_unwritten) {  // cleared meanwhile
            if (m_stopping) return;
            continue;
        }
        const bool last = m_stopping;
        m_unwritten = false;
        m_flushWanted = false;
        m_writing = true;
        ++m_writesStarted;
        // The lines are taken a slice at a time, the lock let go in between, so that a
        // count never waits for more than one slice's copy; a line counted behind the
        // taking goes with the next write. The disk is waited for without the lock.
        std::string text;
        for (int first = 0;;) {
            const int end = std::min(first + kFileCountLinesPerSlice, m_counts.Count());
            m_counts.AppendLines(first, end, text);
            first = end;
            if (first == m_counts.Count()) break;
            lock.unlock();
            lock.lock();
        }
        lock.unlock();
        std::string failure;
        try {
            SaveRecordText(text, m_fileName);
        } catch (const Exception& error) {
            failure = error.Message();
        }
        lock.lock();
        m_writing = false;
        ++m_writesEnded;
        m_lastWrite = std::chrono::steady_clock::now();
        // Tried again a period later, and once more at the end.
        if (!failure.empty()) m_unwritten = true;
        const bool newFailure = !failure.empty() && m_failure.empty();
        m_failure = failure;
        if (newFailure && m_window) win::PostMessage(m_window, WM_FILECOUNT_FAILED, 0, 0);
        m_written.notify_all();
        if (last) return;
    }
}
