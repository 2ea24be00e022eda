/*
 * Tests the event-driven socket class by running its sockets through the thread's message loop,
 * using PumpUntil and PumpPending, and watching its On... handlers. LoopbackPair supplies a
 * listener on loopback, a client connected to it and the server socket it accepted, and
 * CollectInto attaches a handler that appends every byte received. Behaviour is checked end to
 * end: bulk transfer, the order and count of the OnDataSent and OnSessionClosed notices, raising
 * versus returning -1 when OnError is set, port and address resolution, asynchronous look-ups,
 * file sending after queued data, read fairness and error texts.
 */
#include "engine/WSocket.h"

#include <gtest/gtest.h>

#include "engine/FtpLimits.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "tests/support/LoopPump.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/TempFolder.h"

using testing_support::PumpPending;
using testing_support::PumpUntil;

namespace {

// Exposes the resolved port of the address record.
class ProbeSocket : public TWSocket {
public:
    using TWSocket::TWSocket;
    // ntohs turns the stored network-order port back into a number, so SetPort("ftp") reads back
    // as 21.
    int ResolvedPort() const { return win::ntohs(m_sin.sin_port); }
};

// A fixed seed gives the same bytes on every run, and the callers pass different seeds so that
// data sent in the wrong direction would not match. Each char keeps the low 8 bits of a 32-bit
// draw.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

// Collects everything a socket receives.
void CollectInto(TWSocket& socket, std::string& received) {
    // The handler keeps references, so both the socket and the string must outlive every later
    // notice. It takes at most 64 KiB per notice.
    socket.OnDataAvailable = [&socket, &received](TObject*, win::WORD) {
        char buffer[65536];
        int got = socket.Receive(buffer, sizeof buffer);
        if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
    };
}

// A listener on an ephemeral loopback port and the connection pair it accepts.
class LoopbackPair : public testing_support::LoopbackListener {
public:
    LoopbackPair() {
        // The initial -1 tells apart "handler not run yet" from a successful connect, which
        // reports 0.
        client.OnSessionConnected = [this](TObject*, win::WORD error) { connectError = error; };
    }

    bool Connect() { return LoopbackListener::Connect(client); }

    TWSocket client{nullptr};
    int connectError = -1;
};

TEST(WSocketTest, TenMegabytesMoveBothWaysIntact) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.Connect());
    EXPECT_EQ(pair.connectError, 0);
    EXPECT_EQ(pair.listener.State(), wsListening);
    EXPECT_EQ(pair.server->PeerAddressText(), "127.0.0.1");

    // Ten million bytes in each direction is far more than the system buffers hold, so most of it
    // is queued in the socket and drained through the loop.
    const std::string up = RandomBytes(10 * 1000 * 1000, 1);
    const std::string down = RandomBytes(10 * 1000 * 1000, 2);
    std::string atServer, atClient;
    CollectInto(*pair.server, atServer);
    CollectInto(pair.client, atClient);
    // Send reports the whole size even though little leaves at once; the rest stays queued, and
    // AllSent later checks that it was drained.
    EXPECT_EQ(pair.client.Send(up.data(), static_cast<int>(up.size())), static_cast<int>(up.size()));
    EXPECT_EQ(pair.server->SendText(down), static_cast<int>(down.size()));
    // Both ends read as data comes, so the two large sends cannot block each other; 60 seconds
    // allows for a slow machine.
    ASSERT_TRUE(PumpUntil([&] { return atServer.size() >= up.size() && atClient.size() >= down.size(); },
                          60000));
    // EXPECT_TRUE on == keeps gtest from printing ten megabytes on a mismatch.
    EXPECT_TRUE(atServer == up);
    EXPECT_TRUE(atClient == down);
    EXPECT_EQ(pair.server->ReadCount(), static_cast<long long>(up.size()));
    EXPECT_TRUE(pair.client.AllSent());
}

TEST(WSocketTest, DataSentFiresFromTheLoopNeverInsideSend) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.Connect());
    // Consumes the FD_WRITE that a new connection gets, so it is not taken for the notice of the
    // send below.
    PumpPending();  // the connection's own first FD_WRITE
    bool inSend = false;
    int sentEvents = 0;
    pair.client.OnDataSent = [&](TObject*, win::WORD error) {
        EXPECT_FALSE(inSend);
        EXPECT_EQ(error, 0);
        ++sentEvents;
    };
    // inSend is true only during SendText, so a handler called from inside the send fails the
    // expectation; the data fits at once, yet the notice still waits for the loop.
    inSend = true;
    pair.client.SendText("small enough to leave at once");
    inSend = false;
    EXPECT_EQ(sentEvents, 0);
    ASSERT_TRUE(PumpUntil([&] { return sentEvents == 1; }));
}

// A reset is seen either by the read side (FD_CLOSE with an error) or by the next send
// (TryToSend meets 10054); either way the socket closes once and says so once.
TEST(WSocketTest, PeerResetClosesOnceAndReportsTheCloseOnce) {
    // false: the reset is noticed by the read side first; true: a send meets it before any notice
    // is served.
    for (bool sendBeforeNotice : {false, true}) {
        LoopbackPair pair;
        ASSERT_TRUE(pair.Connect());
        PumpPending();
        int closedEvents = 0;
        pair.client.OnSessionClosed = [&](TObject*, win::WORD) { ++closedEvents; };
        std::string ignored;
        CollectInto(pair.client, ignored);
        // The default linger (on, no time-out) makes a close send a reset.
        ASSERT_EQ(pair.server->LingerOnOff(), wsLingerOn);
        // With linger on and no time-out, this close sends a reset rather than a graceful end.
        pair.server->CloseNoShutdown();
        if (sendBeforeNotice) pair.client.SendText("into a reset connection");
        ASSERT_TRUE(PumpUntil([&] { return pair.client.State() == wsClosed; })) << sendBeforeNotice;
        // Serves any late notices so that a second close report would be counted.
        PumpPending();
        EXPECT_EQ(closedEvents, 1) << sendBeforeNotice;
        EXPECT_EQ(pair.client.HSocket(), win::INVALID_SOCKET);
    }
}

TEST(WSocketTest, BindFailureNamesTheErrorTheFunctionAndItsText) {
    TWSocket first(nullptr);
    first.SetAddr("127.0.0.1");
    first.SetPort("0");
    // Port 0 lets the system pick a free port, which LocalPortText then reads back.
    first.Listen();
    TWSocket second(nullptr);
    second.SetAddr("127.0.0.1");
    second.SetPort(first.LocalPortText());
    try {
        // With no OnError handler the failure raises; the message is "Error <code> in function
        // <name>", then CRLF and the code's text.
        second.Listen();
        FAIL() << "the port is taken";
    } catch (const ESocketException& e) {
        EXPECT_EQ(e.Message(), "Error 10048 in function Bind\r\nAddress already in use");
    }
    // A failed bind leaves no half-open socket behind.
    EXPECT_EQ(second.State(), wsClosed);
    EXPECT_EQ(second.HSocket(), win::INVALID_SOCKET);
}

// Unlike a close of an open socket, a failed bind leaves Port and Addr assigned: once the
// port is free, the same Listen is simply tried again.
TEST(WSocketTest, AfterAFailedBindListenRetriesWithTheSamePort) {
    auto first = std::make_unique<TWSocket>(nullptr);
    first->SetAddr("127.0.0.1");
    first->SetPort("0");
    first->Listen();
    const std::string port = first->LocalPortText();
    TWSocket second(nullptr);
    int errors = 0;
    second.OnError = [&](TObject*) { ++errors; };
    second.SetAddr("127.0.0.1");
    second.SetPort(port);
    // Setting OnError changes failure from an exception into a -1 result plus one call of the
    // handler.
    EXPECT_EQ(second.Listen(), -1);
    EXPECT_EQ(errors, 1);
    // Freeing the first socket releases the port.
    first.reset();
    // No SetPort in between: the port kept from the failed attempt is used.
    EXPECT_EQ(second.Listen(), 0);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(second.State(), wsListening);
    EXPECT_EQ(second.LocalPortText(), port);
}

TEST(WSocketTest, WithOnErrorFailuresReturnInsteadOfRaising) {
    TWSocket socket(nullptr);
    int errors = 0;
    socket.OnError = [&](TObject*) { ++errors; };
    // Neither call has what it needs, with no port for Listen and no connection for Send, and each
    // failure goes to OnError once.
    EXPECT_EQ(socket.Listen(), -1);  // no port assigned
    EXPECT_EQ(socket.Send("x", 1), -1);
    EXPECT_EQ(errors, 2);
    // A failed Send queues nothing, so the buffer still counts as fully sent.
    EXPECT_TRUE(socket.AllSent()) << "nothing queued";
}

TEST(WSocketTest, RefusedConnectReports10061AndCloses) {
    int port;
    {
        // The probe is closed when this block ends, leaving a port that nothing listens on, so the
        // connect is refused.
        TWSocket probe(nullptr);
        probe.SetAddr("127.0.0.1");
        probe.SetPort("0");
        probe.Listen();
        port = std::stoi(probe.LocalPortText());
    }
    TWSocket client(nullptr);
    client.SetAddr("127.0.0.1");
    client.SetPort(std::to_string(port));
    int error = -1;
    client.OnSessionConnected = [&](TObject*, win::WORD e) { error = e; };
    client.Connect();
    // Connect returns at once; its result comes later through OnSessionConnected.
    EXPECT_EQ(client.State(), wsConnecting);
    ASSERT_TRUE(PumpUntil([&] { return error != -1; }));
    // A refusal is reported to the connect handler as 10061 and leaves the socket closed.
    EXPECT_EQ(error, win::WSAECONNREFUSED);
    EXPECT_EQ(client.State(), wsClosed);
}

TEST(WSocketTest, PortTextsResolve) {
    struct Case {
        const char* text;
        int port;
    } cases[] = {{" 21", 21}, {"21", 21}, {"ftp", 21}, {"ftp-data", 20}, {"2121abc", 2121}};
    for (const Case& c : cases) {
        ProbeSocket socket(nullptr);
        socket.SetPort(c.text);
        EXPECT_EQ(socket.ResolvedPort(), c.port) << c.text;
    }
    // An unknown service and a number above 65535 both raise.
    for (const char* bad : {"no-such-service", "70000"}) {
        ProbeSocket socket(nullptr);
        try {
            socket.SetPort(bad);
            ADD_FAILURE() << bad;
        } catch (const ESocketException& e) {
            EXPECT_EQ(e.Message(), std::string("SetPort: Cannot convert port '") + bad + "'");
        }
    }
}

TEST(WSocketTest, SendOnAClosedSocketFailsWith10057) {
    TWSocket socket(nullptr);
    try {
        // A socket that never connected has no OnError handler here, so the send raises 10057.
        socket.SendText("x");
        FAIL();
    } catch (const ESocketException& e) {
        EXPECT_EQ(e.Message(), "Error 10057 in function Send\r\nSocket is not connected");
    }
}

TEST(WSocketTest, PortIsFixedWhileListeningAndMustBeAssignedAgainAfterClose) {
    TWSocket socket(nullptr);
    socket.SetAddr("127.0.0.1");
    socket.SetPort("0");
    socket.Listen();
    try {
        // The port cannot change while the socket listens.
        socket.SetPort("1");
        FAIL();
    } catch (const ESocketException& e) {
        EXPECT_EQ(e.Message(), "Cannot change Port if not closed");
    }
    // Close clears the port, so the next Listen fails with 10022 until SetPort is called again.
    socket.Close();
    EXPECT_EQ(socket.State(), wsClosed);
    try {
        socket.Listen();
        FAIL();
    } catch (const ESocketException& e) {
        EXPECT_EQ(e.Message(), "Error 10022 in function listen: port not assigned\r\nInvalid argument");
    }
    // With both assigned again, Listen succeeds and returns 0.
    socket.SetPort("0");
    socket.SetAddr("127.0.0.1");
    EXPECT_EQ(socket.Listen(), 0);
}

TEST(WSocketTest, AddressesThatDoNotResolveRaise) {
    TWSocket socket(nullptr);
    // SetAddr resolves a name at once, so an unresolvable one raises there, naming the host.
    socket.SetAddr("localhost");
    try {
        socket.SetAddr("no-such-host.invalid");
        FAIL();
    } catch (const ESocketException& e) {
        EXPECT_EQ(e.Message(), "SetAddr: Cannot convert host address 'no-such-host.invalid'");
    }
}

TEST(WSocketTest, DnsLookupOfDottedEmptyAndNamedHosts) {
    TWSocket socket(nullptr);
    std::vector<int> done;
    socket.OnDnsLookupDone = [&](TObject*, win::WORD error) { done.push_back(error); };
    // A dotted address needs no look-up, and the done handler runs before StartDnsLookup returns.
    socket.StartDnsLookup("10.1.2.3");
    ASSERT_EQ(done.size(), 1u);  // answered at once
    EXPECT_EQ(done[0], 0);
    EXPECT_EQ(socket.DnsResult(), "10.1.2.3");

    // With OnError set, an empty name does not raise and is reported at once as WSAEINVAL.
    socket.OnError = [](TObject*) {};
    socket.StartDnsLookup("");
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1], win::WSAEINVAL);

    // A name goes through an asynchronous look-up, so nothing is reported until the loop serves
    // the reply.
    socket.StartDnsLookup("localhost");
    EXPECT_EQ(done.size(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return done.size() == 3; }));
    EXPECT_EQ(done[2], 0);
    EXPECT_EQ(socket.DnsResult(), "127.0.0.1");
    EXPECT_GE(socket.DnsResultList().Count(), 1);
}

// An abort either cancels the look-up (10004) or comes too late and is reported; either
// way no result arrives afterwards.
TEST(WSocketTest, AbortedLookupNeverCompletesAfterwards) {
    TWSocket socket(nullptr);
    std::vector<int> done;
    int reported = 0;
    socket.OnDnsLookupDone = [&](TObject*, win::WORD error) { done.push_back(error); };
    socket.OnError = [&](TObject*) { ++reported; };
    socket.StartDnsLookup("localhost");
    socket.AbortDnsLookup();
    // No report means the abort cancelled the look-up and said so at once with 10004; otherwise
    // the look-up had already finished and only OnError was called.
    if (reported == 0) {
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0], win::WSAEINTR);
    }
    // The condition is never true, so this pumps for the full 200 ms to let any stray completion
    // arrive.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(done.size(), reported == 0 ? 1u : 0u);
}

// A socket freed after its look-up finished but before the reply was served.
TEST(WSocketTest, FreedWithAFinishedLookupPendingIsQuiet) {
    auto socket = std::make_unique<TWSocket>(nullptr);
    socket->StartDnsLookup("localhost");
    win::MSG msg;
    win::HWND window = socket->WindowHandle();
    // PM_NOREMOVE waits until the look-up reply sits in the socket's window queue without serving
    // it.
    ASSERT_TRUE(PumpUntil([&] {
        return win::PeekMessage(&msg, window, WM_ASYNCGETHOSTBYNAME, WM_ASYNCGETHOSTBYNAME, win::PM_NOREMOVE);
    }));
    // The socket is destroyed while its reply is still queued.
    socket.reset();  // must not raise
    // Serving the queue now delivers the reply for a window that is gone; it must do nothing.
    PumpPending();
}

TEST(WSocketTest, AnEmptySendStillEndsInDataSent) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.Connect());
    PumpPending();
    int sentEvents = 0;
    pair.client.OnDataSent = [&](TObject*, win::WORD) { ++sentEvents; };
    // An empty send queues nothing and returns 0, yet the loop still reports it once through
    // OnDataSent.
    EXPECT_EQ(pair.client.SendText(""), 0);
    EXPECT_TRUE(pair.client.AllSent());
    ASSERT_TRUE(PumpUntil([&] { return sentEvents == 1; }));
}

// After a send meets a reset and closes the socket, the close is the last word.
TEST(WSocketTest, NoDataSentAfterTheResetClose) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.Connect());
    PumpPending();
    std::vector<std::string> events;
    pair.client.OnDataSent = [&](TObject*, win::WORD) { events.push_back("sent"); };
    pair.client.OnSessionClosed = [&](TObject*, win::WORD) { events.push_back("closed"); };
    pair.server->CloseNoShutdown();  // default linger: a reset
    // The server has already reset the connection, so this send fails and closes the client.
    pair.client.SendText("into a reset connection");
    // Pumps the full 200 ms so that any OnDataSent arriving after the close would be recorded.
    PumpUntil([] { return false; }, 200);
    ASSERT_FALSE(events.empty());
    // Whatever came before, the close must be the last notice.
    EXPECT_EQ(events.back(), "closed");
}

// A file sent by the kernel comes after what was queued before it, step by step, each
// step ending in OnDataSent from the loop.
TEST(WSocketTest, AFileGoesAfterWhatIsQueuedAndEachStepEndsInDataSent) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    const std::string content = RandomBytes(6 << 20, 3);
    folder.WriteFile("file.bin", content);
    win::HANDLE file = win::CreateFile(folder.Windows("file.bin"), win::GENERIC_READ, win::FILE_SHARE_READ,
                                       win::OPEN_EXISTING);
    ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
    LoopbackPair pair;
    ASSERT_TRUE(pair.Connect());
    PumpPending();

    // The peer reads nothing until the loop runs, so most of this stays queued.
    const std::string head = RandomBytes(24 << 20, 4);
    pair.client.SendText(head);
    ASSERT_FALSE(pair.client.AllSent());
    // SendFile refuses with -1 while earlier data is still queued, so the file can only follow it.
    EXPECT_EQ(pair.client.SendFile(file, 1 << 20), -1) << "what is queued goes first";

    bool inSendFile = false, atEnd = false;
    long long fromFile = 0;
    // Each OnDataSent sends up to 1 MiB more of the file: a positive result adds to the count and
    // 0 means the file is finished. inSendFile proves the notice never comes from inside SendFile.
    pair.client.OnDataSent = [&](TObject*, win::WORD) {
        EXPECT_FALSE(inSendFile);
        inSendFile = true;
        const int sent = pair.client.SendFile(file, 1 << 20);
        inSendFile = false;
        if (sent > 0) fromFile += sent;
        if (sent == 0) atEnd = true;
    };
    std::string received;
    CollectInto(*pair.server, received);
    ASSERT_TRUE(PumpUntil([&] { return atEnd && received.size() >= head.size() + content.size(); }, 60000));
    EXPECT_EQ(fromFile, static_cast<long long>(content.size()));
    // The bytes arrive in order: all of the head first, then the whole file.
    EXPECT_TRUE(received == head + content);
    win::CloseHandle(file);
}

// However much is waiting, one FD_READ runs the handler for one step at most, so that a
// sender faster than the reader never keeps the loop from the other sockets.
TEST(WSocketTest, OneReadNoticeTakesOneStepAtMost) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.Connect());
    PumpPending();
    const std::string sent = RandomBytes(16 << 20, 5);
    std::string received;
    constexpr int kReadSize = 64 * 1024;
    // Each call takes at most 64 KiB, so a notice that received more must have read several times.
    pair.server->OnDataAvailable = [&](TObject*, win::WORD) {
        static char buffer[kReadSize];
        int got = pair.server->Receive(buffer, kReadSize);
        if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
    };
    // Much more than a step waits in the system's buffers before the first notice.
    pair.client.SendText(sent);
    // A hand-written loop instead of PumpUntil, so the bytes received by each dispatched message
    // can be measured.
    std::size_t mostInOneDispatch = 0;
    const win::DWORD deadline = win::GetTickCount() + 30000;
    // The deadline is compared through a signed difference, which stays right when the tick count
    // wraps around.
    while (received.size() < sent.size() && static_cast<int>(deadline - win::GetTickCount()) > 0) {
        win::MSG msg;
        if (!win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
            // Blocks until a message comes, rather than spinning.
            win::WaitMessage();
            continue;
        }
        const std::size_t before = received.size();
        win::DispatchMessage(&msg);
        mostInOneDispatch = std::max(mostInOneDispatch, received.size() - before);
    }
    EXPECT_TRUE(received == sent);
    // Above one read: the notice keeps reading while reads come back full. Below kReadStep plus
    // one read: it stops once a step is done, with at most one read over.
    EXPECT_GT(mostInOneDispatch, static_cast<std::size_t>(kReadSize)) << "a notice reads on while reads come back full";
    EXPECT_LT(mostInOneDispatch, static_cast<std::size_t>(kReadStep + kReadSize));
}

// A non-zero TCP_NODELAY means small writes are not held back; a failed getsockopt counts as
// false.
bool SendsSmallWritesAtOnce(const TWSocket& socket) {
    int value = 0;
    int length = sizeof value;
    return win::getsockopt(socket.HSocket(), win::IPPROTO_TCP, win::TCP_NODELAY, reinterpret_cast<char*>(&value),
                           &length) == 0 &&
           value != 0;
}

// A small write waiting for the acknowledgement of the one before (which the peer delays)
// cost every reply and the command after it tens of milliseconds.
TEST(WSocketTest, BothEndsOfAConnectionSendSmallWritesAtOnce) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.Connect());
    // Checked on both ends: the connecting socket, and the accepted socket attached to the server
    // object.
    EXPECT_TRUE(SendsSmallWritesAtOnce(pair.client)) << "connected";
    EXPECT_TRUE(SendsSmallWritesAtOnce(*pair.server)) << "accepted and attached";
}

// Every code of the table by its number, so that a wrong constant shows as well as a
// wrong text; the codes between and around them are not Winsock errors.
TEST(WSocketTest, ErrorTextsCoverTheTableAndUnknownCodes) {
    const struct {
        int code;
        const char* text;
    } table[] = {
        {0, "No Error"},
        {10004, "Interrupted system call"},
        {10009, "Bad file number"},
        {10013, "Permission denied"},
        {10014, "Bad address"},
        {10022, "Invalid argument"},
        {10024, "Too many open files"},
        {10035, "Operation would block"},
        {10036, "Operation now in progress"},
        {10037, "Operation already in progress"},
        {10038, "Socket operation on non-socket"},
        {10039, "Destination address required"},
        {10040, "Message too long"},
        {10041, "Protocol wrong type for socket"},
        {10042, "Protocol not available"},
        {10043, "Protocol not supported"},
        {10044, "Socket type not supported"},
        {10045, "Operation not supported on socket"},
        {10046, "Protocol family not supported"},
        {10047, "Address family not supported by protocol family"},
        {10048, "Address already in use"},
        {10049, "Address not available"},
        {10050, "Network is down"},
        {10051, "Network is unreachable"},
        {10052, "Network dropped connection on reset"},
        {10053, "Connection aborted"},
        {10054, "Connection reset by peer"},
        {10055, "No buffer space available"},
        {10056, "Socket is already connected"},
        {10057, "Socket is not connected"},
        {10058, "Can't send after socket shutdown"},
        {10059, "Too many references: can't splice"},
        {10060, "Connection timed out"},
        {10061, "Connection refused"},
        {10062, "Too many levels of symbolic links"},
        {10063, "File name too long"},
        {10064, "Host is down"},
        {10065, "No route to host"},
        {10066, "Directory not empty"},
        {10067, "Too many processes"},
        {10068, "Too many users"},
        {10069, "Disc quota exceeded"},
        {10070, "Stale NFS file handle"},
        {10071, "Too many levels of remote in path"},
        {10091, "Network sub-system is unusable"},
        {10092, "WinSock DLL cannot support this application"},
        {10093, "WinSock not initialized"},
        {11001, "Host not found"},
        {11002, "Non-authoritative host not found"},
        {11003, "Non-recoverable error"},
        {11004, "No Data"},
    };
    // Each row fixes both the number and its text.
    for (const auto& row : table) EXPECT_EQ(SocketErrorText(row.code), row.text) << row.code;
    // Values just outside each range and in the gaps between them, 10072 to 10090 and 10094 to
    // 11000, must all give the fallback text.
    for (int unknown : {-1, 1, 10000, 10001, 10072, 10090, 10094, 11000, 11005, 12345})
        EXPECT_EQ(SocketErrorText(unknown), "Not a WinSock error") << unknown;
}

}  // namespace
