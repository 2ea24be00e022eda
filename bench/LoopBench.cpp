// Throughput of the message loop and of the event-driven socket on loopback, with a
// plain epoll transfer in the same process as the bound.
//
//   loop_bench [MiB]     (default 1024)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/PlainEpoll.h"
#include "engine/WSocket.h"
#include "platform/Messages.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock seconds since start, taken from the steady clock so that a change of the system clock
// cannot skew a rate.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns once done() is true; it is checked before each message and WaitMessage sleeps until one
// arrives, so done must turn true through the work a dispatched message does.
void Pump(const std::function<bool()>& done) {
    win::MSG msg;
    while (!done()) {
        if (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE))
            win::DispatchMessage(&msg);
        else
            win::WaitMessage();
    }
}

// Incremented by each call of CountingProc; PostedMessages divides it by the elapsed seconds to
// get its rate.
long long g_dispatched = 0;

win::LRESULT CountingProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM) {
    ++g_dispatched;
    return 0;
}

void PostedMessages() {
    win::WNDCLASS c;
    c.lpfnWndProc = CountingProc;
    c.lpszClassName = "BenchCounter";
    win::RegisterClass(c);
    win::HWND window = win::CreateWindowEx(0, "BenchCounter", "", 0, 0, 0, 0, 0, 0, 0);
    const long long total = 10'000'000;
    const long long batch = 1000;  // posted, then served, as a busy loop would see them
    auto start = Clock::now();
    // Ten thousand rounds of 1000 posts each, with the queue drained after every round, so it
    // never holds more than one batch of these messages.
    for (long long posted = 0; posted < total; posted += batch) {
        for (long long i = 0; i < batch; ++i) win::PostMessage(window, win::WM_USER, 0, 0);
        win::MSG msg;
        while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
    }
    double seconds = SecondsSince(start);
    std::printf("posted messages: %.1f million per second (post + peek + dispatch)\n",
                g_dispatched / seconds / 1e6);
    win::DestroyWindow(window);
}

// A sender that feeds blockSize bytes per Send whenever the queue drains, as a download
// does, and a receiver that reads readSize bytes per Receive, as an upload does.
void SocketTransfer(long long totalBytes, int blockSize, int readSize) {
    TWSocket listener(nullptr);
    std::unique_ptr<TWSocket> server;
    listener.SetAddr("127.0.0.1");
    // Port 0 lets the system pick a free port, which the client reads back through LocalPortText.
    listener.SetPort("0");
    listener.OnSessionAvailable = [&](TObject*, win::WORD) {
        // The server socket exists only after this handler has run inside Pump, so the wait below
        // must see it before its OnDataAvailable is set.
        server = std::make_unique<TWSocket>(nullptr);
        server->SetHSocket(listener.Accept());
    };
    listener.Listen();
    TWSocket client(nullptr);
    client.SetAddr("127.0.0.1");
    client.SetPort(listener.LocalPortText());
    client.Connect();
    Pump([&] { return server && client.State() == wsConnected; });

    std::vector<char> block(static_cast<std::size_t>(blockSize), 'x');
    std::vector<char> readBuffer(static_cast<std::size_t>(readSize));
    long long sent = 0, received = 0;
    // Sends whole blocks only, so sent can pass totalBytes by less than one block; feed runs again
    // from OnDataSent until the total is reached.
    auto feed = [&] {
        if (sent >= totalBytes) return;
        client.Send(block.data(), blockSize);
        sent += blockSize;
    };
    client.OnDataSent = [&](TObject*, win::WORD) { feed(); };
    server->OnDataAvailable = [&](TObject*, win::WORD) {
        int got = server->Receive(readBuffer.data(), readSize);
        if (got > 0) received += got;
    };
    auto start = Clock::now();
    // Only the first block is sent here; every later one comes from OnDataSent.
    feed();
    Pump([&] { return received >= totalBytes; });
    double seconds = SecondsSince(start);
    std::printf("sockets, %5d-byte sends, %5d-byte reads: %7.1f MiB/s\n", blockSize, readSize,
                totalBytes / seconds / (1 << 20));
}

}  // namespace

int main(int argc, char** argv) {
    long long mebibytes = argc > 1 ? std::atoll(argv[1]) : 1024;
    // MiB to bytes: the default 1024 << 20 is 1,073,741,824.
    long long total = mebibytes << 20;
    std::printf("transfers of %lld MiB on 127.0.0.1\n", mebibytes);
    PostedMessages();
    SocketTransfer(total, 2048, 2048);
    SocketTransfer(total, 65536, 65536);
    PlainEpollTransfer(total, 2048);
    PlainEpollTransfer(total, 65536);
    return 0;
}
