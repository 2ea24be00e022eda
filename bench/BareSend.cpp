// bare_send FILE: the bound for a server that moves a file in 2048-byte blocks: read the
// file in blocks of that size and send each on a loopback socket whose other end a
// thread drains. Prints MB/s. No event loop, no queue: one read and one send a block.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_send FILE\n");
        return 2;
    }
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("listen");
        return 1;
    }
    std::thread drain([listener] {
        int peer = accept(listener, nullptr, nullptr);
        std::vector<char> buffer(1 << 20);
        while (recv(peer, buffer.data(), buffer.size(), 0) > 0) {
        }
        close(peer);
    });
    int sender = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        return 1;
    }
    int file = open(argv[1], O_RDONLY);
    if (file < 0) {
        std::perror(argv[1]);
        return 1;
    }
    char block[2048];
    long long total = 0;
    auto start = std::chrono::steady_clock::now();
    for (ssize_t n; (n = read(file, block, sizeof block)) > 0; total += n)
        for (ssize_t sent = 0; sent < n;) {
            ssize_t s = send(sender, block + sent, static_cast<size_t>(n - sent), 0);
            if (s <= 0) return 1;
            sent += s;
        }
    close(sender);
    drain.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.0f MB/s\n", total / seconds / 1e6);
    return 0;
}
