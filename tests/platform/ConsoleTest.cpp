// Lines on the standard streams: code page 1252 text arrives as UTF-8, a reader that
// went away ends nothing (the process would otherwise die of a broken pipe), and a
// reader that stops reading never holds the writer.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/PlatformLimits.h"

namespace {

// Standard output on a pipe for the life of the object; the test reads its other end.
class TStdoutPipe {
public:
    TStdoutPipe() {
        int ends[2];
        if (::pipe(ends) != 0) return;
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
        m_read = ends[0];
    }
    ~TStdoutPipe() {
        // What is still queued goes into this pipe, not into the test's own output.
        win::DrainConsoleOutput(win::kConsoleDrainTimeout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        CloseReader();
    }
    bool Made() const { return m_read >= 0; }
    int Reader() const { return m_read; }
    void CloseReader() {
        if (m_read >= 0) ::close(m_read);
        m_read = -1;
    }
    // Reads until the text read ends with Wanted, at most 10 s.
    std::string ReadThrough(const std::string& Wanted) {
        std::string text;
        while (text.size() < Wanted.size() || text.compare(text.size() - Wanted.size(), Wanted.size(), Wanted) != 0) {
            pollfd ready{m_read, POLLIN, 0};
            if (::poll(&ready, 1, 10000) != 1) break;
            char buffer[65536];
            const ssize_t got = ::read(m_read, buffer, sizeof buffer);
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

private:
    int m_saved = -1;
    int m_read = -1;
};

TEST(Console, ALineArrivesWholeAsUtf8AndABrokenPipeIsHarmless) {
    TStdoutPipe out;
    ASSERT_TRUE(out.Made());
    win::WriteConsoleLine(win::TStandardStream::Output, "caf\xe9 \x80 5");
    EXPECT_EQ(out.ReadThrough("\n"), "caf\xc3\xa9 \xe2\x82\xac 5\n");
    out.CloseReader();
    win::WriteConsoleLine(win::TStandardStream::Output, "nobody reads this");
    EXPECT_TRUE(win::DrainConsoleOutput(10000));
}

TEST(Console, AReaderThatStopsReadingCostsLinesNotTime) {
    TStdoutPipe out;
    ASSERT_TRUE(out.Made());
    // Far more than the pipe and the queue hold together. Were a write to wait for the
    // reader, this loop would never end (and the test's time-out would fail it).
    const std::string filler(999, 'x');
    const int lines = static_cast<int>(2 * (win::kConsoleQueueBytes + (1 << 20)) / 1000);
    for (int i = 0; i < lines; ++i) win::WriteConsoleLine(win::TStandardStream::Output, filler);
    // The reader comes back: the lines that waited, then how many went.
    const std::string text = out.ReadThrough("not being read\n");
    std::size_t kept = 0;
    while (text.compare(kept * 1000, 1000, filler + "\n") == 0) ++kept;
    ASSERT_GT(kept, 0u);
    ASSERT_LT(kept, static_cast<std::size_t>(lines));
    EXPECT_EQ(text.substr(kept * 1000), win::DroppedConsoleLinesText(lines - kept) + "\n");
    // And writing goes on as before.
    win::WriteConsoleLine(win::TStandardStream::Output, "after");
    EXPECT_EQ(out.ReadThrough("after\n"), "after\n");
}

}  // namespace
