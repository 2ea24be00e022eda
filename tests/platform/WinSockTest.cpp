/*
 * Exercises the sockets layer over real loopback connections and checks the Windows notification
 * rules it reproduces on top of the event loop. Sockets registered with WSAAsyncSelect post
 * kSocketMessage to the fixture's window, and NoticeProc appends each notice to the global
 * g_notices. Tests run the loop with PumpUntil or PumpPending, then count notices with CountOf and
 * Find. SetUp starts sockets, creates the window and clears g_notices; TearDown closes every
 * socket in m_open, so a test that closes a socket itself must remove it from that list. Other
 * tests cover file sending, option values, lookups and descriptors the event loop cannot watch.
 */
#include "platform/WinSock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/FileSystem.h"
#include "platform/Messages.h"
#include "tests/support/LoopPump.h"
#include "tests/support/TempFolder.h"

using namespace win;
using testing_support::PumpPending;
using testing_support::PumpUntil;

namespace {

// Host lookup replies use kSocketMessage + 1, which NoticeProc does not record.
constexpr UINT kSocketMessage = WM_USER + 1;

// One decoded notification: the event and the error are the low and high words of the message's
// lParam.
struct Notice {
    SOCKET socket;
    WORD event;
    WORD error;
};

// This is global because the window procedure gets no test context; SetUp clears it so counts
// start at zero in each test.
std::vector<Notice> g_notices;

LRESULT NoticeProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kSocketMessage)
        g_notices.push_back({static_cast<SOCKET>(wParam), WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam)});
    return 0;
}

int CountOf(SOCKET s, long event) {
    int n = 0;
    for (const Notice& notice : g_notices)
        if (notice.socket == s && notice.event == event) ++n;
    return n;
}

// Returns the first match. The pointer is valid only until another notice is appended, because a
// push_back can move the vector's storage.
const Notice* Find(SOCKET s, long event) {
    for (const Notice& notice : g_notices)
        if (notice.socket == s && notice.event == event) return &notice;
    return nullptr;
}

// Builds an IPv4 loopback address; port 0 lets bind pick any free port.
sockaddr_in Loopback(u_short port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    return a;
}

class WinSockTest : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(0x0101, &data), 0);
        WNDCLASS c;
        c.lpfnWndProc = NoticeProc;
        c.lpszClassName = "SocketNotices";
        RegisterClass(c);
        m_window = CreateWindowEx(0, "SocketNotices", "", 0, 0, 0, 0, 0, 0, 0);
        g_notices.clear();
    }

    void TearDown() override {
        for (SOCKET s : m_open) closesocket(s);
        // Pending messages are pumped after the closes and before the window is destroyed, so work
        // the closes queue is handled while the window and the started sockets layer still exist.
        PumpPending();
        DestroyWindow(m_window);
        WSACleanup();
    }

    SOCKET Open() {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        EXPECT_NE(s, INVALID_SOCKET);
        // Recording the socket here lets TearDown close it even when an assertion ends the test
        // early.
        m_open.push_back(s);
        return s;
    }

    // A listener on an ephemeral loopback port; returns its port.
    u_short Listen(SOCKET s) {
        sockaddr_in a = Loopback(0);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(listen(s, 5), 0);
        int length = sizeof a;
        // The bound port is read back, because binding to port 0 lets the system choose it.
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
        return ntohs(a.sin_port);
    }

    // A connected pair made with blocking calls: the sender (returned) and, in receiver,
    // its peer, which does not block.
    SOCKET ConnectedPair(SOCKET& receiver) {
        SOCKET listener = Open();
        sockaddr_in a = Loopback(Listen(listener));
        SOCKET sender = Open();
        EXPECT_EQ(connect(sender, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // The accepted peer does not come from Open, so it is added to m_open here by hand.
        receiver = accept(listener, nullptr, nullptr);
        m_open.push_back(receiver);
        win::u_long on = 1;
        // The receiver is made non-blocking so ReceiveWaiting's loop stops when no data is left
        // instead of waiting.
        EXPECT_EQ(ioctlsocket(receiver, FIONBIO, &on), 0);
        return sender;
    }

    SOCKET ConnectTo(u_short port) {
        SOCKET c = Open();
        // WSAAsyncSelect also makes the socket non-blocking, so connect cannot finish at once: it
        // reports WSAEWOULDBLOCK, and completion comes later as FD_CONNECT.
        EXPECT_EQ(WSAAsyncSelect(c, m_window, kSocketMessage, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE), 0);
        sockaddr_in a = Loopback(port);
        EXPECT_EQ(connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        return c;
    }

    HWND m_window = 0;
    std::vector<SOCKET> m_open;
};

TEST_F(WinSockTest, ConnectAcceptAndReadNotificationsFollowTheReenablingRules) {
    SOCKET listener = Open();
    u_short port = Listen(listener);
    ASSERT_EQ(WSAAsyncSelect(listener, m_window, kSocketMessage, FD_ACCEPT), 0);
    SOCKET client = ConnectTo(port);
    // The client's connect completion and the listener's accept notice must both arrive; the order
    // between them is not fixed.
    ASSERT_TRUE(PumpUntil([&] { return Find(client, FD_CONNECT) && Find(listener, FD_ACCEPT); }));
    EXPECT_EQ(Find(client, FD_CONNECT)->error, 0);

    SOCKET server = accept(listener, nullptr, nullptr);
    ASSERT_NE(server, INVALID_SOCKET);
    m_open.push_back(server);
    ASSERT_EQ(WSAAsyncSelect(server, m_window, kSocketMessage, FD_READ | FD_WRITE | FD_CLOSE), 0);
    // Each end gets a first FD_WRITE once it is selected while connected, showing that it can
    // send.
    ASSERT_TRUE(PumpUntil([&] { return Find(server, FD_WRITE) && Find(client, FD_WRITE); }));

    ASSERT_EQ(send(client, "0123456789", 10, 0), 10);
    ASSERT_TRUE(PumpUntil([&] { return CountOf(server, FD_READ) == 1; }));
    // PumpPending drains anything still queued, so a second FD_READ, if one were posted, would
    // show in the count below.
    PumpPending();
    EXPECT_EQ(CountOf(server, FD_READ), 1) << "no second FD_READ before a receive";

    char buffer[16];
    // Reading 4 of the 10 bytes re-enables FD_READ, and because 6 bytes remain, a new notice is
    // due.
    ASSERT_EQ(recv(server, buffer, 4, 0), 4);
    ASSERT_TRUE(PumpUntil([&] { return CountOf(server, FD_READ) == 2; })) << "data remains: FD_READ again";
    win::u_long waiting = 0;
    ASSERT_EQ(ioctlsocket(server, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 6u);
    ASSERT_EQ(recv(server, buffer, sizeof buffer, 0), 6);
    PumpPending();
    EXPECT_EQ(CountOf(server, FD_READ), 2) << "nothing left: no FD_READ";

    closesocket(client);
    // Removing the client from m_open keeps TearDown from closing the same handle a second time.
    m_open.erase(std::find(m_open.begin(), m_open.end(), client));
    ASSERT_TRUE(PumpUntil([&] { return Find(server, FD_CLOSE) != nullptr; }));
    // A graceful close carries error 0, and FD_CLOSE is posted only once.
    EXPECT_EQ(Find(server, FD_CLOSE)->error, 0);
    PumpPending();
    EXPECT_EQ(CountOf(server, FD_CLOSE), 1);
}

TEST_F(WinSockTest, CloseIsReportedOnlyAfterTheDataBeforeIt) {
    SOCKET listener = Open();
    u_short port = Listen(listener);
    SOCKET client = Open();
    sockaddr_in a = Loopback(port);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);  // blocking
    SOCKET server = accept(listener, nullptr, nullptr);
    m_open.push_back(server);
    // The data and the close both happen before the server is selected, so both conditions already
    // hold when WSAAsyncSelect is called.
    ASSERT_EQ(send(client, "abc", 3, 0), 3);
    closesocket(client);
    m_open.erase(std::find(m_open.begin(), m_open.end(), client));
    ASSERT_EQ(WSAAsyncSelect(server, m_window, kSocketMessage, FD_READ | FD_CLOSE), 0);
    ASSERT_TRUE(PumpUntil([&] { return Find(server, FD_READ) != nullptr; }));
    PumpPending();
    // FD_CLOSE is held back while the three bytes are unread; draining them with recv is what
    // releases it.
    EXPECT_EQ(Find(server, FD_CLOSE), nullptr);
    char buffer[8];
    ASSERT_EQ(recv(server, buffer, sizeof buffer, 0), 3);
    ASSERT_TRUE(PumpUntil([&] { return Find(server, FD_CLOSE) != nullptr; }));
}

TEST_F(WinSockTest, AcceptIsAnnouncedAgainWhileConnectionsWait) {
    SOCKET listener = Open();
    u_short port = Listen(listener);
    ASSERT_EQ(WSAAsyncSelect(listener, m_window, kSocketMessage, FD_ACCEPT), 0);
    // Two connections queue on the listener, and ConnectTo keeps both client sockets in m_open.
    ConnectTo(port);
    ConnectTo(port);
    ASSERT_TRUE(PumpUntil([&] { return CountOf(listener, FD_ACCEPT) == 1; }));
    PumpPending();
    // One notice covers both waiting connections until an accept re-enables it. After the first
    // accept, one connection still waits, so a second notice follows; after the second accept,
    // none does.
    EXPECT_EQ(CountOf(listener, FD_ACCEPT), 1);
    m_open.push_back(accept(listener, nullptr, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return CountOf(listener, FD_ACCEPT) == 2; }));
    m_open.push_back(accept(listener, nullptr, nullptr));
    PumpPending();
    EXPECT_EQ(CountOf(listener, FD_ACCEPT), 2);
}

TEST_F(WinSockTest, AWaitingConnectionCanBeProbedWithoutTakingIt) {
    SOCKET listener = Open();
    u_short port = Listen(listener);
    ASSERT_EQ(WSAAsyncSelect(listener, m_window, kSocketMessage, FD_ACCEPT), 0);
    EXPECT_FALSE(ConnectionWaiting(listener));
    ConnectTo(port);
    // ConnectionWaiting is polled inside PumpUntil because the connection reaches the listener
    // only after the loop has run.
    ASSERT_TRUE(PumpUntil([&] { return ConnectionWaiting(listener); }));
    EXPECT_TRUE(ConnectionWaiting(listener));  // probing takes nothing
    SOCKET accepted = accept(listener, nullptr, nullptr);
    ASSERT_NE(accepted, INVALID_SOCKET);
    m_open.push_back(accepted);
    EXPECT_FALSE(ConnectionWaiting(listener));
    EXPECT_FALSE(ConnectionWaiting(accepted));  // only a listener has connections waiting
}

TEST_F(WinSockTest, RefusedConnectArrivesAsConnectWithError10061) {
    SOCKET probe = Open();
    // Listening on a free port and then closing at once leaves a port number with no listener.
    u_short port = Listen(probe);
    closesocket(probe);  // nothing listens there now
    // The probe was the only entry in m_open and is already closed, so clearing the list keeps
    // TearDown from closing it again.
    m_open.clear();
    SOCKET client = ConnectTo(port);
    ASSERT_TRUE(PumpUntil([&] { return Find(client, FD_CONNECT) != nullptr; }));
    EXPECT_EQ(Find(client, FD_CONNECT)->error, WSAECONNREFUSED);
    PumpPending();
    EXPECT_EQ(CountOf(client, FD_CONNECT), 1);
    // A refused connect gives exactly one FD_CONNECT carrying WSAECONNREFUSED, and no FD_WRITE,
    // because the socket never became writable.
    EXPECT_EQ(Find(client, FD_WRITE), nullptr);
}

TEST_F(WinSockTest, BindToATakenPortFailsWith10048) {
    SOCKET first = Open();
    u_short port = Listen(first);
    SOCKET second = Open();
    sockaddr_in a = Loopback(port);
    // first is still bound and listening on the port, and second set no option before binding, so
    // the address is in use.
    EXPECT_EQ(bind(second, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
}

// A listener shut down reports a hang-up that no accept clears; it must not keep the
// loop busy.
TEST_F(WinSockTest, ShutDownListenerLeavesTheLoopIdle) {
    SOCKET listener = Open();
    Listen(listener);
    ASSERT_EQ(WSAAsyncSelect(listener, m_window, kSocketMessage, FD_ACCEPT), 0);
    shutdown(listener, SD_BOTH);
    // Two passes give the loop a chance to react to the hang-up and then to show whether it
    // returns.
    PumpPending();
    PumpPending();
    // With a zero timeout, poll returns 0 only if the loop's descriptor has nothing ready, meaning
    // the hang-up no longer wakes it.
    pollfd p{MessageLoopFd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);
    // A how value outside the known shutdown modes is refused with WSAEINVAL.
    EXPECT_EQ(shutdown(listener, 7), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// Everything the receiver has now, appended to into.
void ReceiveWaiting(SOCKET receiver, std::string& into) {
    char buffer[65536];
    // The loop ends on 0 or on SOCKET_ERROR, which on the non-blocking receiver includes
    // WSAEWOULDBLOCK once nothing is waiting; on a blocking socket it would wait instead.
    for (int got; (got = recv(receiver, buffer, sizeof buffer, 0)) > 0;) into.append(buffer, static_cast<std::size_t>(got));
}

TEST_F(WinSockTest, GatheringSendTakesTheBuffersInOrderInOneCall) {
    SOCKET receiver;
    SOCKET sender = ConnectedPair(receiver);
    // Each array holds a terminator, so the lengths 4, 0 and 5 send only the letters. The empty
    // middle buffer adds nothing, for 9 bytes in all.
    char one[] = "one,", two[] = "", three[] = "three";
    WSABUF buffers[] = {{4, one}, {0, two}, {5, three}};
    DWORD sent = 0;
    ASSERT_EQ(WSASend(sender, buffers, 3, &sent, 0), 0);
    EXPECT_EQ(sent, 9u);
    std::string got;
    ASSERT_TRUE(PumpUntil([&] {
        ReceiveWaiting(receiver, got);
        return got.size() >= 9;
    }));
    EXPECT_EQ(got, "one,three");
    EXPECT_EQ(WSASend(sender, buffers, kMaxSendBuffers + 1, &sent, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// The kernel takes a file until the network is full, says so with WSAEWOULDBLOCK, has
// FD_WRITE follow once the receiver has taken data, and ends with 0 at the end of the file.
TEST_F(WinSockTest, FileSendFillsTheNetworkAndGoesOnWhenItEmpties) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    // 48 MiB filled with a pattern that depends on position: large enough that the network fills
    // before the file ends, and varied enough that lost or reordered bytes would fail the final
    // comparison.
    std::string content(48 << 20, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 2654435761u) >> 24);
    folder.WriteFile("big.bin", content);
    HANDLE file = CreateFile(folder.Windows("big.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SOCKET receiver;
    SOCKET sender = ConnectedPair(receiver);
    ASSERT_EQ(WSAAsyncSelect(sender, m_window, kSocketMessage, FD_WRITE), 0);
    // The first FD_WRITE is awaited before sending, so a count of 1 is the baseline and any later
    // FD_WRITE means room came back.
    ASSERT_TRUE(PumpUntil([&] { return CountOf(sender, FD_WRITE) == 1; }));

    long long sent = 0;
    int result;
    while ((result = SendFile(sender, file, 1 << 20)) > 0) sent += result;
    ASSERT_EQ(result, SOCKET_ERROR) << "the receiver reads nothing: the network fills first";
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_LT(sent, static_cast<long long>(content.size()));
    PumpPending();
    EXPECT_EQ(CountOf(sender, FD_WRITE), 1) << "no room yet";

    std::string got;
    int notices = 1;
    // Each round drains the receiver until a new FD_WRITE appears, then sends until the network is
    // full again (WSAEWOULDBLOCK) or the file ends (0).
    for (;;) {
        ASSERT_TRUE(PumpUntil([&] {
            ReceiveWaiting(receiver, got);
            return CountOf(sender, FD_WRITE) > notices;
        })) << "room again brings FD_WRITE";
        // The count is taken again so the next round waits for an FD_WRITE newer than any seen so
        // far.
        notices = CountOf(sender, FD_WRITE);
        while ((result = SendFile(sender, file, 1 << 20)) > 0) sent += result;
        if (result == 0) break;
        ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    }
    EXPECT_EQ(sent, static_cast<long long>(content.size()));
    ASSERT_TRUE(PumpUntil([&] {
        ReceiveWaiting(receiver, got);
        return got.size() >= content.size();
    }));
    EXPECT_TRUE(got == content);
    std::int64_t position = -1;
    // The file pointer ends at the file's size, showing that SendFile advances it by what it sent.
    SetFilePointerEx(file, 0, &position, FILE_CURRENT);
    EXPECT_EQ(position, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(SendFile(sender, INVALID_HANDLE_VALUE, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    CloseHandle(file);
}

// As a program that starts sockets: with the broken-pipe signal's default action, it
// sends a file and a few bytes to a connection that its peer has reset. The first send
// after the reset reports it; the later ones meet a broken pipe. Exits 0 when every
// failure came back as an error.
[[noreturn]] void SendToAResetConnection(const std::string& fileName) {
    // With the default action, a raised SIGPIPE would kill this process, so the exit code could
    // not be 0.
    signal(SIGPIPE, SIG_DFL);
    WSADATA data;
    // Exit codes 2 and 3 mark set-up failures, kept apart from 4, which means the sends did not
    // fail as expected.
    if (WSAStartup(0x0101, &data) != 0) std::_Exit(2);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = Loopback(0);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    int length = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    SOCKET sender = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (connect(sender, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::_Exit(3);
    SOCKET peer = accept(listener, nullptr, nullptr);
    // Linger on with a zero timeout makes closesocket reset the connection instead of closing it
    // gracefully.
    linger reset{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&reset), sizeof reset);
    closesocket(peer);
    HANDLE file = CreateFile(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    int failures = 0;
    for (int i = 0; i < 100 && failures < 4; ++i) {
        // The file is rewound each round so SendFile always has data to send instead of reaching
        // the end.
        SetFilePointerEx(file, 0, nullptr, FILE_BEGIN);
        // WSAEWOULDBLOCK is not counted, since a full buffer is not the reset; the loop stops
        // after four real failures or 100 rounds.
        if (SendFile(sender, file, 1 << 16) == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) ++failures;
        if (send(sender, "x", 1, 0) == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) ++failures;
    }
    // Success needs four failures with the last error still WSAECONNRESET; std::_Exit ends the
    // process without running destructors or exit handlers.
    std::_Exit(failures >= 4 && WSAGetLastError() == WSAECONNRESET ? 0 : 4);
}

// A peer's reset never ends the program, also when it sends a file (which no flag keeps
// from raising the signal).
TEST(BrokenPipeTest, SendsToAResetConnectionFailAndTheProgramLives) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    folder.WriteFile("part.bin", std::string(1 << 16, 'x'));
    // EXPECT_EXIT runs the function in a separate process, so a signal that kills it fails the
    // test instead of ending the test program.
    EXPECT_EXIT(SendToAResetConnection(folder.Windows("part.bin")), ::testing::ExitedWithCode(0), "");
}

TEST_F(WinSockTest, ASocketTheLoopCannotWatchFailsItsSelectAndTheOthersGoOn) {
    SOCKET receiver = INVALID_SOCKET;
    const SOCKET sender = ConnectedPair(receiver);
    // The kernel's limit of watched descriptors is reached (ENOSPC).
    EventLoop::Instance().SetWatchRefusal([](int) { return ENOSPC; });
    const int selected = WSAAsyncSelect(receiver, m_window, kSocketMessage, FD_READ | FD_CLOSE);
    // The error is read right after the failed call, before SetWatchRefusal is called again.
    const int error = WSAGetLastError();
    EventLoop::Instance().SetWatchRefusal(nullptr);
    EXPECT_EQ(selected, SOCKET_ERROR);
    // ENOSPC from the watch is reported as WSAENOBUFS.
    EXPECT_EQ(error, WSAENOBUFS);
    // Told of nothing, and the next select, with room again, is watched as any other.
    ASSERT_EQ(send(sender, "x", 1, 0), 1);
    PumpPending();
    EXPECT_EQ(Find(receiver, FD_READ), nullptr);
    // Selecting again with the hook removed succeeds, and the byte already waiting is then
    // reported.
    EXPECT_EQ(WSAAsyncSelect(receiver, m_window, kSocketMessage, FD_READ | FD_CLOSE), 0);
    EXPECT_TRUE(PumpUntil([&] { return Find(receiver, FD_READ) != nullptr; }));
}

TEST(EventLoopTest, ADescriptorTheSystemRefusesIsNotWatchedAndTheLoopGoesOn) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    folder.WriteFile("plain.txt", "x");
    // A plain file cannot be watched: the system's own refusal.
    const int fd = ::open(folder.Posix("plain.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    bool called = false;
    // errno is cleared first, so an EPERM seen below can only come from Watch.
    errno = 0;
    // Watch returns 0 when the descriptor could not be added.
    EXPECT_EQ(EventLoop::Instance().Watch(fd, EPOLLIN, [&called](std::uint32_t) { called = true; }), 0u);
    EXPECT_EQ(errno, EPERM);
    // A zero timeout runs one pass without waiting, and the refused descriptor's callback must not
    // run in it.
    EventLoop::Instance().Wait(0);
    EXPECT_FALSE(called);
    ::close(fd);
}

TEST_F(WinSockTest, AnEmptyDatagramIsDataNotAClose) {
    SOCKET receiver = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    m_open.push_back(receiver);
    m_open.push_back(sender);
    sockaddr_in a = Loopback(0);
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    int length = sizeof a;
    getsockname(receiver, reinterpret_cast<sockaddr*>(&a), &length);
    ASSERT_EQ(WSAAsyncSelect(receiver, m_window, kSocketMessage, FD_READ | FD_CLOSE), 0);
    // A zero-length datagram gives a receive of 0 bytes, which on a stream would mean the peer
    // closed; here it must still count as FD_READ.
    ASSERT_EQ(sendto(sender, "", 0, 0, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_TRUE(PumpUntil([&] { return Find(receiver, FD_READ) != nullptr; }));
    EXPECT_EQ(Find(receiver, FD_CLOSE), nullptr);
}

TEST_F(WinSockTest, OptionsTakeTheirWindowsValues) {
    SOCKET s = Open();
    linger l{1, 7};
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&l), sizeof l), 0);
    linger back{};
    int length = sizeof back;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&back), &length), 0);
    EXPECT_EQ(back.l_onoff, 1);
    EXPECT_EQ(back.l_linger, 7);
    int on = 1;
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<char*>(&on), sizeof on), 0);
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<char*>(&on), sizeof on), 0);
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_OOBINLINE, reinterpret_cast<char*>(&on), sizeof on), 0);
    int oobInline = 0;
    length = sizeof oobInline;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_OOBINLINE, reinterpret_cast<char*>(&oobInline), &length), 0);
    EXPECT_NE(oobInline, 0);
    // An option number outside the known SOL_SOCKET set fails with WSAENOPROTOOPT.
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, 0x7777, reinterpret_cast<char*>(&on), sizeof on), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
}

TEST_F(WinSockTest, HandlesAreNotReusedAndStaleOnesAreRefused) {
    // first is closed at once and never added to m_open, so its handle is stale for the rest of
    // the test.
    SOCKET first = socket(AF_INET, SOCK_STREAM, 0);
    closesocket(first);
    SOCKET second = Open();
    // The next socket must get a different handle, so a stale handle cannot reach a new socket.
    EXPECT_NE(first, second);
    char c;
    EXPECT_EQ(recv(first, &c, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinSockTest, StartupIsCounted) {
    // SetUp has already made one WSAStartup, so before includes it.
    int before = WSAStartupCount();
    WSADATA data;
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
    EXPECT_EQ(WSAStartupCount(), before + 1);
    // Two cleanups undo both this start-up and SetUp's, leaving the layer stopped, so socket fails
    // with WSANOTINITIALISED.
    WSACleanup();
    WSACleanup();  // the fixture's own start-up
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    // Starting again gives TearDown's WSACleanup a start-up to undo.
    WSAStartup(0x0101, &data);  // for TearDown
}

TEST_F(WinSockTest, ServiceProtocolAndAddressLookups) {
    // Ports come back in network byte order, hence ntohs; the null protocol below matches any
    // protocol.
    servent* ftp = getservbyname("ftp", "tcp");
    ASSERT_NE(ftp, nullptr);
    EXPECT_EQ(ntohs(static_cast<u_short>(ftp->s_port)), 21);
    servent* data = getservbyname("ftp-data", nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(ntohs(static_cast<u_short>(data->s_port)), 20);
    EXPECT_EQ(getservbyname("no-such-service", "tcp"), nullptr);
    protoent* udp = getprotobyname("udp");
    ASSERT_NE(udp, nullptr);
    EXPECT_EQ(udp->p_proto, 17);
    // inet_addr returns network byte order, so it equals htonl of the host-order value, and text
    // it cannot parse gives INADDR_NONE.
    EXPECT_EQ(inet_addr("127.0.0.1"), htonl(0x7F000001));
    EXPECT_EQ(inet_addr("not an address"), INADDR_NONE);
    EXPECT_STREQ(inet_ntoa(in_addr{htonl(0xC0A80001)}), "192.168.0.1");
    hostent* local = gethostbyname("localhost");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(std::memcmp(local->h_addr_list[0], "\x7F\x00\x00\x01", 4), 0);
}

TEST_F(WinSockTest, AsyncHostLookupPostsItsResultIntoTheBuffer) {
    char buffer[1024];
    // The reply is posted as kSocketMessage + 1, apart from socket notices, and a nonzero task
    // handle means the request started.
    HANDLE task = WSAAsyncGetHostByName(m_window, kSocketMessage + 1, "localhost", buffer, sizeof buffer);
    ASSERT_NE(task, 0u);
    bool done = false;
    LPARAM reply = 0;
    MSG msg;
    ASSERT_TRUE(PumpUntil([&] {
        // PeekMessage takes only the reply message; its wParam carries the task handle and its
        // lParam the error.
        if (PeekMessage(&msg, m_window, kSocketMessage + 1, kSocketMessage + 1, PM_REMOVE)) {
            EXPECT_EQ(msg.wParam, task);
            reply = msg.lParam;
            done = true;
        }
        return done;
    }));
    EXPECT_EQ(WSAGETASYNCERROR(reply), 0);
    // The hostent and the data it points to are laid out inside the caller's buffer.
    auto* host = reinterpret_cast<hostent*>(buffer);
    ASSERT_NE(host->h_addr_list[0], nullptr);
    EXPECT_EQ(std::memcmp(host->h_addr_list[0], "\x7F\x00\x00\x01", 4), 0);
    // A request that has already finished can no longer be cancelled, so the call fails.
    EXPECT_EQ(WSACancelAsyncRequest(task), SOCKET_ERROR);  // finished already
}

}  // namespace
