#include "platform/Console.h"

#include <unistd.h>

#include <cerrno>

#include "platform/CodePage.h"
#include "platform/Signals.h"

namespace win {

void WriteConsoleLine(TStandardStream Stream, const std::string& Line) {
    WriteConsoleUtf8Line(Stream, Utf8FromAnsi(Line));
}

void WriteConsoleUtf8Line(TStandardStream Stream, const std::string& Line) {
    // A closed standard output (a pager that quit) must not end the server.
    static const bool s_brokenPipeIgnored = (IgnoreBrokenPipeSignal(), true);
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
