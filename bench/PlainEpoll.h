// The bound for the socket benchmark: a loopback transfer with nothing but epoll and
// non-blocking sockets in one thread. Kept apart from the platform's socket names.
#pragma once

void PlainEpollTransfer(long long totalBytes, int ioSize);
