/*
 * Turns SIGTERM and SIGINT into loop events: the handler writes one byte into a non-blocking pipe,
 * and the loop's watcher on the pipe's read end drains it and calls the stored request. SIGPIPE is
 * set to be ignored only while it still has its default action.
 */
#include "platform/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/EventLoop.h"

namespace win {

namespace {

int g_pipe[2] = {-1, -1};
std::function<void()> g_onRequest;

void OnSignal(int) {
    // Only what is safe in a signal handler: one write, errno kept.
    const int saved = errno;
    const char byte = 1;
    if (write(g_pipe[1], &byte, 1) < 0) {
        // The pipe is full: a request is already waiting.
    }
    errno = saved;
}

}  // namespace

void WatchTerminationSignals(std::function<void()> onRequest) {
    g_onRequest = std::move(onRequest);
    // A second call only replaces the callback; the pipe, the watch and the handlers are set up
    // once.
    if (g_pipe[0] >= 0) return;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    EventLoop::Instance().Watch(g_pipe[0], EPOLLIN, [](std::uint32_t) {
        char buffer[64];
        // Draining every byte lets signals that arrived before the loop woke run the request just
        // once.
        while (read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        if (g_onRequest) g_onRequest();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts are restarted instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void IgnoreBrokenPipeSignal() {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace win
