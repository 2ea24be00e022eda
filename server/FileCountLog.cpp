#include "server/FileCountLog.h"

#include <algorithm>
#include <utility>

#include "platform/Messages.h"
#include "server/Accounts.h"
#include "ui/Classes.h"
#include "ui/FileUtils.h"

namespace {

constexpr win::UINT_PTR kPeriodTimer = 1;

}  // namespace

struct TFileCountLog::TShared {
    explicit TShared(std::string Name) : FileName(std::move(Name)) {}

    const std::string FileName;
    mutable std::mutex Mutex;  // guards the counts (which only the loop changes) and what follows
    std::condition_variable WriteEnded;
    TFileCounts Counts;
    bool Unwritten = false;  // the counts changed since a write last took them
    bool Writing = false;    // a write is taking the lines or writing them
    std::string Failure;
};

TFileCountLog::TFileCountLog(std::string FileName, std::chrono::milliseconds WritePeriod)
    : m_shared(std::make_shared<TShared>(std::move(FileName))),
      m_period(WritePeriod),
      // As if written a period ago: the first count goes to disk at once.
      m_lastWrite(std::chrono::steady_clock::now() - WritePeriod) {
    if (FileExists(m_shared->FileName)) {
        // A server does not stop for its counts: one that cannot be read (a pipe, which
        // is refused without waiting for a writer) starts them anew, and the first write
        // puts a regular file in its place.
        try {
            TStringList lines;
            LoadRecordFile(lines, m_shared->FileName);
            m_shared->Counts.SetText(lines.Text());
        } catch (const std::exception& error) {
            m_readFailure = error.what();
        }
    }
    m_window = win::CreateObjectWindow("TFileCountLogWindow", WindowProc, this);
}

TFileCountLog::~TFileCountLog() {
    // Whoever listens is going too.
    OnWriteFailed = nullptr;
    WriteHere();
    // A failed last write asks for another one: it stays undone.
    if (m_write) win::WorkPool::Instance().Cancel(m_write);
    StopTimer();
    win::DestroyWindow(m_window);
}

const TFileCounts& TFileCountLog::Counts() const {
    return m_shared->Counts;
}

void TFileCountLog::CountAccess(const std::string& Path, TTransferDirection Direction) {
    {
        std::lock_guard<std::mutex> lock(m_shared->Mutex);
        m_shared->Counts.CountAccess(Path, Direction);
        m_shared->Unwritten = true;
    }
    WriteSoon();
}

void TFileCountLog::Flush() {
    WriteHere();
}

bool TFileCountLog::Clear() {
    if (m_write) win::WorkPool::Instance().Cancel(std::exchange(m_write, 0));
    bool cleared = false;
    {
        std::unique_lock<std::mutex> lock(m_shared->Mutex);
        m_shared->WriteEnded.wait(lock, [this] { return !m_shared->Writing; });
        // The write taken back looks at its stop before it writes: the file stays gone.
        if (!FileExists(m_shared->FileName) || DeleteFile(m_shared->FileName)) {
            m_shared->Counts.Clear();
            m_shared->Unwritten = false;
            cleared = true;
        }
    }
    // The counts that were to be written still are.
    if (!cleared) WriteSoon();
    return cleared;
}

std::string TFileCountLog::WriteFailure() const {
    std::lock_guard<std::mutex> lock(m_shared->Mutex);
    return m_shared->Failure;
}

win::LRESULT TFileCountLog::WindowProc(win::HWND Window, win::UINT Message, win::WPARAM WParam, win::LPARAM LParam) {
    auto* log = static_cast<TFileCountLog*>(win::WindowObject(Window));
    if (!log || Message != win::WM_TIMER || WParam != kPeriodTimer)
        return win::DefWindowProc(Window, Message, WParam, LParam);
    log->StopTimer();
    log->WriteSoon();
    return 0;
}

void TFileCountLog::WriteSoon() {
    if (m_write || m_timerSet) return;
    const auto now = std::chrono::steady_clock::now();
    const auto due = m_lastWrite + m_period;
    if (now >= due) {
        StartWrite();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
    m_timerSet = win::SetTimer(m_window, kPeriodTimer, static_cast<win::UINT>(wait.count()), nullptr) != 0;
}

void TFileCountLog::StartWrite() {
    m_lastWrite = std::chrono::steady_clock::now();
    // Write keeps its failure in the shared state. A work that found no thread to run
    // on wrote nothing: its counts are still unwritten, and go with the next try.
    m_write = win::WorkPool::Instance().Submit(
        [shared = m_shared](const win::WorkPool::StopToken& stop) { Write(*shared, &stop); },
        [this](std::exception_ptr) {
            m_write = 0;
            WriteEnded();
        });
}

void TFileCountLog::WriteEnded() {
    const std::string failure = WriteFailure();
    if (failure.empty()) {
        m_failureTold = false;
    } else if (!m_failureTold) {
        m_failureTold = true;
        if (OnWriteFailed) OnWriteFailed(failure);
    }
    bool unwritten = false;
    {
        std::lock_guard<std::mutex> lock(m_shared->Mutex);
        unwritten = m_shared->Unwritten;
    }
    if (unwritten) WriteSoon();
}

void TFileCountLog::WriteHere() {
    // One queued is dropped; one under way ends first (Write waits for it).
    if (m_write) win::WorkPool::Instance().Cancel(std::exchange(m_write, 0));
    StopTimer();
    m_lastWrite = std::chrono::steady_clock::now();
    Write(*m_shared, nullptr);
    WriteEnded();
}

void TFileCountLog::StopTimer() {
    if (!m_timerSet) return;
    win::KillTimer(m_window, kPeriodTimer);
    m_timerSet = false;
}

void TFileCountLog::Write(TShared& Shared, const win::WorkPool::StopToken* Stop) {
    std::unique_lock<std::mutex> lock(Shared.Mutex);
    Shared.WriteEnded.wait(lock, [&Shared] { return !Shared.Writing; });
    if ((Stop && Stop->Requested()) || !Shared.Unwritten) return;
    Shared.Unwritten = false;
    Shared.Writing = true;
    std::string failure;
    try {
        // The lines are taken a slice at a time, the lock let go in between, so that a
        // count never waits for more than one slice's copy; a line counted behind the
        // taking goes with the next write. The disk is waited for without the lock.
        std::string text;
        for (int first = 0;;) {
            const int end = std::min(first + kFileCountLinesPerSlice, Shared.Counts.Count());
            Shared.Counts.AppendLines(first, end, text);
            first = end;
            if (first == Shared.Counts.Count()) break;
            lock.unlock();
            lock.lock();
        }
        lock.unlock();
        SaveRecordText(text, Shared.FileName);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!lock.owns_lock()) lock.lock();
    Shared.Writing = false;
    // Tried again a period later, and once more at the end.
    if (!failure.empty()) Shared.Unwritten = true;
    Shared.Failure = failure;
    Shared.WriteEnded.notify_all();
}
