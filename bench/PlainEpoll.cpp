/*
 * Moves totalBytes over a loopback connection in one thread: both ends are non-blocking and
 * registered level-triggered in one epoll set, the writer written whenever it can take data and
 * the reader read whenever it has some, until the reader has counted totalBytes; then the rate is
 * printed in MiB/s.
 */
#include "bench/PlainEpoll.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

void PlainEpollTransfer(long long totalBytes, int ioSize) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    // The address was bound to port 0, so getsockname fills in the port the system chose before
    // the connect below uses it.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    listen(listener, 1);
    int writer = socket(AF_INET, SOCK_STREAM, 0);
    connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The blocking connect completes against the listen backlog before accept runs, which lets one
    // thread make both ends.
    int reader = accept(listener, nullptr, nullptr);
    fcntl(writer, F_SETFL, O_NONBLOCK);
    fcntl(reader, F_SETFL, O_NONBLOCK);
    int epoll = epoll_create1(0);
    epoll_event ev{};
    ev.events = EPOLLOUT;
    ev.data.fd = writer;
    epoll_ctl(epoll, EPOLL_CTL_ADD, writer, &ev);
    ev.events = EPOLLIN;
    ev.data.fd = reader;
    epoll_ctl(epoll, EPOLL_CTL_ADD, reader, &ev);
    std::vector<char> buffer(static_cast<std::size_t>(ioSize), 'x');
    long long sent = 0, received = 0;
    auto start = std::chrono::steady_clock::now();
    while (received < totalBytes) {
        epoll_event events[2];
        int n = epoll_wait(epoll, events, 2, -1);
        for (int i = 0; i < n; ++i) {
            // Once sent reaches totalBytes, the writable writer is still reported at each wait but
            // skipped.
            if (events[i].data.fd == writer && sent < totalBytes) {
                ssize_t w = write(writer, buffer.data(), buffer.size());
                if (w > 0) sent += w;
            } else if (events[i].data.fd == reader) {
                ssize_t r = read(reader, buffer.data(), buffer.size());
                if (r > 0) received += r;
            }
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("plain epoll, %5d-byte writes and reads:   %7.1f MiB/s\n", ioSize,
                totalBytes / seconds / (1 << 20));
    close(epoll);
    close(reader);
    close(writer);
    close(listener);
}

