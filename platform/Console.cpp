#include "platform/Console.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/CodePage.h"
#include "platform/PlatformLimits.h"
#include "platform/Signals.h"

namespace win {

namespace {

// Writes all of Text to fd, waiting as long as the reader makes it wait; a reader that
// went away loses it.
void WriteAll(int fd, const std::string& Text) {
    std::size_t done = 0;
    while (done < Text.size()) {
        const ssize_t written = ::write(fd, Text.data() + done, Text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

// Standard output's lines on their way. Adding a line takes the lock for a moment and
// never waits for the reader; the writer thread holds no lock while it writes. A line
// wakes the writer only when it is idle; once awake it lets the lines of the moment
// gather and writes them at once, so a server logging several lines per transfer does not
// pay a thread's wake-up for each.
class TOutputQueue {
public:
    TOutputQueue() {
        // A closed standard output (a pager that quit) must not end the server.
        IgnoreBrokenPipeSignal();
        std::thread([this] { Run(); }).detach();
        // Lines given before the end reach the reader, unless it stopped reading.
        std::atexit([] { DrainConsoleOutput(kConsoleDrainTimeout); });
    }

    void Add(std::string Text) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Once lines are dropped, the queue takes lines again only when the reader has
            // taken half of it: one notice for the whole stretch, not one per short line
            // that would still fit between long ones.
            const bool full = m_dropped > 0 ? m_bytes > kConsoleQueueBytes / 2
                                            : m_bytes + Text.size() > kConsoleQueueBytes;
            if (full) {
                ++m_dropped;
                return;
            }
            // The lines that went are told of where they would have been.
            if (m_dropped > 0) Push(DroppedConsoleLinesText(std::exchange(m_dropped, 0)) + "\n");
            Push(std::move(Text));
            wake = m_idleWriter;
        }
        if (wake) m_wake.notify_one();
    }

    bool Drain(std::chrono::milliseconds Timeout) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_idle.wait_for(lock, Timeout, [this] { return m_lines.empty() && !m_writing && m_dropped == 0; });
    }

private:
    void Push(std::string Text) {
        m_bytes += Text.size();
        m_lines.push_back(std::move(Text));
    }

    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_idleWriter = true;
            m_wake.wait(lock, [this] { return !m_lines.empty() || m_dropped > 0; });
            m_idleWriter = false;
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(kConsoleGatherTime));
            lock.lock();
            // All written and lines were dropped since: said now, with no line to wait for.
            if (m_lines.empty()) Push(DroppedConsoleLinesText(std::exchange(m_dropped, 0)) + "\n");
            std::string text;
            for (const std::string& line : m_lines) text += line;
            m_lines.clear();
            m_writing = true;
            lock.unlock();
            WriteAll(STDOUT_FILENO, text);
            lock.lock();
            m_writing = false;
            m_bytes -= text.size();
            if (m_lines.empty() && m_dropped == 0) m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::string> m_lines;
    std::size_t m_bytes = 0;  // of the lines waiting or being written
    std::uint64_t m_dropped = 0;
    bool m_writing = false;
    bool m_idleWriter = false;  // waiting for a line, to be woken by the next one
};

TOutputQueue& OutputQueue() {
    // Never freed: its thread may still wait for a reader while the program ends.
    static TOutputQueue& queue = *new TOutputQueue;
    return queue;
}

}  // namespace

void WriteConsoleLine(TStandardStream Stream, const std::string& Line) {
    WriteConsoleUtf8Line(Stream, Utf8FromAnsi(Line));
}

void WriteConsoleUtf8Line(TStandardStream Stream, const std::string& Line) {
    if (Stream == TStandardStream::Output) {
        OutputQueue().Add(Line + "\n");
        return;
    }
    static const bool s_brokenPipeIgnored = (IgnoreBrokenPipeSignal(), true);
    (void)s_brokenPipeIgnored;
    WriteAll(STDERR_FILENO, Line + "\n");
}

bool DrainConsoleOutput(unsigned Milliseconds) {
    return OutputQueue().Drain(std::chrono::milliseconds(Milliseconds));
}

std::string DroppedConsoleLinesText(std::uint64_t Count) {
    return std::to_string(Count) + (Count == 1 ? " line of output was" : " lines of output were") +
           " dropped here: standard output was not being read";
}

}  // namespace win
