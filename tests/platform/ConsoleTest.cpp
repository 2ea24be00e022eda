// Lines on the standard streams: code page 1252 text arrives as UTF-8, and a reader that
// went away ends nothing (the process would otherwise die of a broken pipe).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "platform/Console.h"

namespace {

TEST(Console, ALineArrivesWholeAsUtf8AndABrokenPipeIsHarmless) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_GE(::dup2(pipeEnds[1], STDOUT_FILENO), 0);
    ::close(pipeEnds[1]);

    win::WriteConsoleLine(win::TStandardStream::Output, "caf\xe9 \x80 5");
    char buffer[64] = {};
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    ::close(pipeEnds[0]);
    win::WriteConsoleLine(win::TStandardStream::Output, "nobody reads this");

    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ASSERT_GT(got, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "caf\xc3\xa9 \xe2\x82\xac 5\n");
}

}  // namespace
