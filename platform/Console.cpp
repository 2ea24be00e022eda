#include "platform/Console.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/CodePage.h"

namespace win {

void WriteConsoleLine(TStandardStream Stream, const std::string& Line) {
    WriteConsoleUtf8Line(Stream, Utf8FromAnsi(Line));
}

void WriteConsoleUtf8Line(TStandardStream Stream, const std::string& Line) {
    // Sockets already send without the signal; children get the default back at start.
    static const bool s_brokenPipeIgnored = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)s_brokenPipeIgnored;
    const int fd = Stream == TStandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
    const std::string text = Line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace win
