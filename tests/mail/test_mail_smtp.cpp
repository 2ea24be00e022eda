// The SMTP client and its socket against loopback servers: Python's own SMTP server
// for a whole message, scripted servers for the dialogue's turns and failures.
#include <gtest/gtest.h>

#include <memory>

#include "MailTestSupport.h"
#include "mail/msmsg.h"
#include "mail/mssmtp.h"
#include "platform/WinSock.h"

namespace {

// Wires one message into the client, with a sender, a subject, one recipient and a one-line body,
// and gives both the same owner. Tests then add to the message or point the client at a server.
struct SmtpFixture : ::testing::Test {
    TComponent owner{nullptr};
    TmxSMTP* smtp = new TmxSMTP(&owner);
    TmxMessage* message = new TmxMessage(&owner);

    SmtpFixture() {
        smtp->SetWinsockLoaded(true);
        // Long enough for the Python helpers to start answering, while a silent server still ends
        // the test.
        smtp->SetTimeOut(15);
        smtp->SetMailMessage(message);
        message->Sender().SetName("Mail Tester");
        message->Sender().SetAddress("tester@example.com");
        message->SetSubject("Loopback test");
        // The comma in the display name makes the To header quote it, which the sink test checks.
        message->Recipients().AddAddress("john@example.com", "Doe, John");
        message->Body().Add("Hello");
    }

    // The port goes in as a suffix of Server, which the socket takes before any service name.
    void UseServer(int port) { smtp->SetServer("127.0.0.1:" + std::to_string(port)); }
};

// Makes repeatable bytes from an index and a seed; masking with 0xFF keeps each value within one
// byte.
std::string Bytes(std::size_t count, unsigned seed) {
    std::string data(count, '\0');
    for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 3)) & 0xFF);
    return data;
}

// Python's SMTP sink reports the envelope, headers, body lines and attachments, and compares each
// attachment with the file whose path it was given. The test checks every recipient, the BCC one
// too, reaches RCPT, Bcc never appears as a header, dot lines survive and Send leaves the
// connection closed.
TEST_F(SmtpFixture, RealServerGetsEveryRecipientAndEveryAttachmentIntact) {
    ScratchFolder folder;
    std::string binary = Bytes(5000, 1);
    // Puts CR LF followed by a dot at offset 100, so the raw bytes hold a line that starts with a
    // dot.
    binary.replace(100, 3, "\r\n.");  // a line of the binary that starts with a dot
    WriteFileBytes(folder.File("photo.bin"), binary);
    // A text attachment with a lone-dot line, which would end the DATA section if it reached the
    // wire unencoded and unstuffed.
    WriteFileBytes(folder.File("notes.txt"), "First line\r\n.\r\n.starts with a dot\r\nLast line\r\n");
    message->CC().AddAddress("cc@example.com", "");
    message->BCC().AddAddress("hidden@example.com", "Hidden Reader");
    message->Body().Add(".");
    message->Body().Add(".hidden unless stuffed");
    message->Attachments().AddFile(folder.File("photo.bin"));
    message->Attachments().AddFile(folder.File("notes.txt"));

    PythonHelper server("smtp_sink.py", folder.File("photo.bin") + " " + folder.File("notes.txt"));
    UseServer(server.Port());
    smtp->Send();
    std::vector<std::string> report = server.Report();

    EXPECT_TRUE(Contains(report, "FROM tester@example.com"));
    EXPECT_TRUE(Contains(report, "RCPT john@example.com"));
    EXPECT_TRUE(Contains(report, "RCPT cc@example.com"));
    EXPECT_TRUE(Contains(report, "RCPT hidden@example.com"));
    EXPECT_TRUE(Contains(report, "HEADER To: \"Doe, John\" <john@example.com>"));
    EXPECT_TRUE(Contains(report, "HEADER Cc: cc@example.com"));
    EXPECT_TRUE(Contains(report, "HEADER Subject: Loopback test"));
    // Every report line is checked, so a Bcc header anywhere fails the test.
    for (const std::string& line : report) EXPECT_EQ(line.find("HEADER Bcc"), std::string::npos) << line;
    EXPECT_TRUE(Contains(report, "BODY Hello"));
    EXPECT_TRUE(Contains(report, "BODY ."));
    EXPECT_TRUE(Contains(report, "BODY .hidden unless stuffed"));
    EXPECT_TRUE(Contains(report, "ATTACHMENT photo.bin MATCH"));
    EXPECT_TRUE(Contains(report, "ATTACHMENT notes.txt MATCH"));
    EXPECT_FALSE(smtp->Connected());
}

// In the scripted servers' logs, "C:" lines are commands from the client and "D:" lines are data
// lines. Here the server refuses HELO with a name; the client retries with bare HELO and carries
// the send through to QUIT.
TEST_F(SmtpFixture, RefusedHeloWithNameFallsBackToHeloAlone) {
    PythonHelper server("smtp_script.py", "helo_fallback");
    UseServer(server.Port());
    smtp->Send();
    std::vector<std::string> log = server.Report();
    EXPECT_TRUE(Contains(log, "C: HELO " + smtp->LocalName()));
    EXPECT_TRUE(Contains(log, "C: HELO"));
    EXPECT_TRUE(Contains(log, "C: DATA"));
    EXPECT_TRUE(Contains(log, "C: QUIT"));
}

// With no OnAddressRejected handler, a refused recipient raises EServerError with the server's
// reply line, DATA is never sent, and the client still says QUIT.
TEST_F(SmtpFixture, RefusedRecipientFailsTheSendWithTheServersLine) {
    message->CC().AddAddress("refused@example.net", "");
    PythonHelper server("smtp_script.py", "refused_rcpt");
    UseServer(server.Port());
    try {
        smtp->Send();
        FAIL() << "a refused recipient must fail the send";
    } catch (const EServerError& error) {
        EXPECT_EQ(error.Message(), "550 No such user here");
    }
    std::vector<std::string> log = server.Report();
    EXPECT_FALSE(Contains(log, "C: DATA"));
    EXPECT_TRUE(Contains(log, "C: QUIT"));
}

// The handler is given the address and the server's reply. Setting proceed lets the remaining
// recipients and the message itself go through.
TEST_F(SmtpFixture, RefusedRecipientWithProceedStillDeliversToTheOthers) {
    message->CC().AddAddress("refused@example.net", "");
    message->BCC().AddAddress("later@example.com", "");
    std::vector<std::string> rejected;
    smtp->OnAddressRejected = [&](TObject*, const std::string& address, const std::string& reply, bool& proceed) {
        rejected.push_back(address + " / " + reply);
        proceed = true;
    };
    PythonHelper server("smtp_script.py", "refused_rcpt");
    UseServer(server.Port());
    smtp->Send();
    std::vector<std::string> log = server.Report();
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0], "refused@example.net / 550 No such user here");
    EXPECT_TRUE(Contains(log, "C: RCPT TO:<later@example.com>"));
    EXPECT_TRUE(Contains(log, "C: DATA"));
    EXPECT_TRUE(Contains(log, "D: Hello"));
}

// DATA answered with 250 instead of a go-ahead fails with that reply, sends no body and still ends
// with QUIT.
TEST_F(SmtpFixture, DataAnsweredWithoutGoAheadFailsWithThatReply) {
    PythonHelper server("smtp_script.py", "bad_data");
    UseServer(server.Port());
    try {
        smtp->Send();
        FAIL() << "DATA answered 250 must fail the send";
    } catch (const EServerError& error) {
        EXPECT_EQ(error.Message(), "250 Not what you expected");
    }
    std::vector<std::string> log = server.Report();
    EXPECT_FALSE(Contains(log, "D: Hello"));
    EXPECT_TRUE(Contains(log, "C: QUIT"));
}

// Connect, SendMessage and Disconnect are called one by one here. LastReply is the final line of a
// multi-line reply, even when all of its lines arrive in one segment.
TEST_F(SmtpFixture, MultiLineRepliesInOneSegmentAreReadWhole) {
    PythonHelper server("smtp_script.py", "multiline");
    UseServer(server.Port());
    smtp->Connect();
    EXPECT_EQ(smtp->LastReply(), "250 last line");
    smtp->SendMessage();
    EXPECT_EQ(smtp->LastReply(), "250 Message accepted");
    smtp->Disconnect();
    std::vector<std::string> log = server.Report();
    EXPECT_TRUE(Contains(log, "C: MAIL FROM:<tester@example.com>"));
    EXPECT_TRUE(Contains(log, "C: QUIT"));
}

// Strings(1) is the first added line, after "Hello": stuffing is done only on the wire, and the
// message keeps its text.
TEST_F(SmtpFixture, BodyLinesThatBeginWithADotAreStuffedOnTheWire) {
    message->Body().Add(".");
    message->Body().Add(".x");
    PythonHelper server("smtp_script.py", "normal");
    UseServer(server.Port());
    smtp->Send();
    std::vector<std::string> log = server.Report();
    EXPECT_TRUE(Contains(log, "D: .."));
    EXPECT_TRUE(Contains(log, "D: ..x"));
    EXPECT_EQ(message->Body().Strings(1), ".");  // the message itself is unchanged
}

// OnError is called once with the message before ETimedOutError is raised, and the socket is
// closed by then.
TEST_F(SmtpFixture, SilentServerTimesOutAfterOnErrorAndClosesTheSocket) {
    smtp->SetTimeOut(1);
    std::vector<std::string> errors;
    smtp->OnError = [&](TObject*, std::string& msg) { errors.push_back(msg); };
    PythonHelper server("smtp_script.py", "silent");
    UseServer(server.Port());
    try {
        smtp->Send();
        FAIL() << "a silent server must time out";
    } catch (const ETimedOutError& error) {
        EXPECT_EQ(error.Message(), "Operation timed out");
    }
    EXPECT_EQ(errors, std::vector<std::string>{"Operation timed out"});
    EXPECT_FALSE(smtp->Connected());
    server.Report();
}

// Binding to port 0 lets the system choose a free port. Closing the probe leaves nothing listening
// there, so the connect is refused at once.
TEST_F(SmtpFixture, RefusedConnectionIsReportedAsRefusedNotAsTimeOut) {
    // A port that was just free: nothing listens there.
    win::WSADATA data;
    win::WSAStartup(0x0101, &data);
    win::SOCKET probe = win::socket(win::AF_INET, win::SOCK_STREAM, 0);
    win::sockaddr_in address{};
    address.sin_family = win::AF_INET;
    address.sin_addr.s_addr = win::inet_addr("127.0.0.1");
    win::bind(probe, reinterpret_cast<win::sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    win::getsockname(probe, reinterpret_cast<win::sockaddr*>(&address), &length);
    win::closesocket(probe);
    win::WSACleanup();

    // A long timeout, so a refusal cannot be mistaken for a timeout in this test.
    smtp->SetTimeOut(60);
    UseServer(win::ntohs(address.sin_port));
    try {
        smtp->Send();
        FAIL() << "nothing listens there";
    } catch (const ESocketError& error) {
        EXPECT_EQ(error.Message(), "[10061] Connection refused");
    }
    EXPECT_FALSE(smtp->Connected());
}

// The sender is checked after connecting: no MAIL command is sent, but the session still ends with
// QUIT.
TEST_F(SmtpFixture, EmptySenderFailsValidationAndNoMailIsStarted) {
    message->Sender().SetAddress("");
    PythonHelper server("smtp_script.py", "normal");
    UseServer(server.Port());
    try {
        smtp->Send();
        FAIL() << "an empty sender must fail validation";
    } catch (const EMessageError& error) {
        EXPECT_EQ(error.Message(), "The address of sender is required");
    }
    std::vector<std::string> log = server.Report();
    for (const std::string& line : log) EXPECT_EQ(line.find("C: MAIL"), std::string::npos);
    EXPECT_TRUE(Contains(log, "C: QUIT"));
}

TEST_F(SmtpFixture, CancelFromProgressEndsTheSendAfterTheChunk) {
    auto item = std::make_unique<TmxAttItem>();
    item->SetFileName("big.bin");
    WriteString(item->Data(), Bytes(100000, 3));
    // release hands the item to the attachment list, which then holds it.
    message->Attachments().Add(item.release());
    int reports = 0;
    // Cancelling from the first progress report ends the send with ECanceledError; no second
    // report follows, and the socket is closed.
    smtp->OnProgress = [&](TObject*, int, int) {
        if (++reports == 1) smtp->Cancel();
    };
    PythonHelper server("smtp_script.py", "normal");
    UseServer(server.Port());
    try {
        smtp->Send();
        FAIL() << "a cancelled send must raise";
    } catch (const ECanceledError& error) {
        EXPECT_EQ(error.Message(), "Operation has been canceled");
    }
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(smtp->Connected());
    server.Report();
}

// OnError receives the message by reference, and the exception carries whatever text the handler
// leaves there.
TEST_F(SmtpFixture, OnErrorMayRewriteTheMessageOfTheSocketError) {
    smtp->SetServer("");
    smtp->OnError = [](TObject*, std::string& msg) { msg = "No server: " + msg; };
    try {
        smtp->Send();
        FAIL();
    } catch (const ESocketError& error) {
        EXPECT_EQ(error.Message(), "No server: Server property is required");
    }
}

// A client with no message fails with ESocketError, not a message error.
TEST_F(SmtpFixture, MissingMessageIsASocketError) {
    smtp->SetMailMessage(nullptr);
    PythonHelper server("smtp_script.py", "normal");
    UseServer(server.Port());
    try {
        smtp->Send();
        FAIL();
    } catch (const ESocketError& error) {
        EXPECT_EQ(error.Message(), "MailMessage property must be assigned");
    }
    server.Report();
}

// Deleting the message clears the client's pointer to it.
TEST_F(SmtpFixture, FreedMessageIsForgotten) {
    delete message;
    EXPECT_EQ(smtp->MailMessage(), nullptr);
}

// The port comes from the Server suffix when it is a number other than 0, else from
// the service name, else from DefaultPort.
TEST(TblSocket, PortFromSuffixServiceOrDefault) {
    // Open works out the address and port without connecting, which is done by ConnectSocket. So
    // these cases need no server: ":0" and a non-number fall back to the service, and an unknown
    // service falls back to DefaultPort.
    struct Case {
        const char* server;
        const char* service;
        int port;
    } cases[] = {
        {"127.0.0.1:2525", "smtp", 2525},
        {"127.0.0.1", "smtp", 25},
        {"127.0.0.1:0", "smtp", 25},
        {"127.0.0.1:abc", "smtp", 25},
        {"127.0.0.1:abc", "no-such-service-here", 4321},
    };
    for (const Case& c : cases) {
        TblSocket socket(nullptr);
        socket.SetWinsockLoaded(true);
        socket.SetServer(c.server);
        socket.SetServiceName(c.service);
        socket.SetDefaultPort(4321);
        socket.ResetState();
        socket.Open();
        EXPECT_EQ(socket.Port(), c.port) << c.server << " " << c.service;
        EXPECT_EQ(socket.RemoteAddress(), "127.0.0.1");
        socket.Close();
    }
}

// A host name in Server is resolved, so localhost yields the loopback address.
TEST(TblSocket, HostNameIsLookedUp) {
    TblSocket socket(nullptr);
    socket.SetWinsockLoaded(true);
    socket.SetServer("localhost:25");
    socket.ResetState();
    socket.Open();
    EXPECT_EQ(socket.RemoteAddress(), "127.0.0.1");
    socket.Close();
}

// A line waiting for the server's (delayed) acknowledgement of the one before cost
// every turn of the dialogue tens of milliseconds.
TEST(TblSocket, TheSocketSendsSmallWritesAtOnce) {
    // TCP_NODELAY must be on once Open has made the handle.
    TblSocket socket(nullptr);
    socket.SetWinsockLoaded(true);
    socket.SetServer("127.0.0.1:25");
    socket.ResetState();
    socket.Open();
    int noDelay = 0;
    int length = sizeof noDelay;
    ASSERT_EQ(win::getsockopt(socket.Handle(), win::IPPROTO_TCP, win::TCP_NODELAY, reinterpret_cast<char*>(&noDelay),
                              &length),
              0);
    EXPECT_NE(noDelay, 0);
    socket.Close();
}

// Fewer than three characters are fine when all are digits ("5" gives 5). Any non-digit among the
// first three, or an empty line, gives -1.
TEST(TblSocket, ReplyCodeIsTheNumberOfTheFirstThreeCharacters) {
    TblSocket socket(nullptr);
    const struct {
        const char* line;
        int code;
    } cases[] = {{"220 Ready", 220}, {"250-more", 250}, {"25", 25}, {"5", 5}, {"354", 354},
                 {"abc", -1},        {"2x0 no", -1},    {"", -1},   {"25x", -1}};
    for (const auto& c : cases) EXPECT_EQ(socket.ReplyCode(c.line), c.code) << c.line;
}

// Exposes the connection step that a mail client's login takes.
class TConnectingSocket : public TblSocket {
public:
    using TblSocket::TblSocket;
    using TblSocket::ConnectSocket;
};

// LastReply is the last line read: the final line of a whole reply, nothing of one that
// the peer cut off before its final line.
TEST(TblSocket, LastReplyOfAWholeAndOfACutOffReply) {
    // In cut_reply the peer closes before the final line: ReadReply still returns 220, but
    // LastReply stays empty.
    const struct {
        const char* scenario;
        const char* lastReply;
    } cases[] = {{"multiline", "220 server"}, {"cut_reply", ""}};
    for (const auto& c : cases) {
        PythonHelper server("smtp_script.py", c.scenario);
        TConnectingSocket socket(nullptr);
        socket.SetWinsockLoaded(true);
        socket.SetTimeOut(15);
        socket.SetServer("127.0.0.1:" + std::to_string(server.Port()));
        socket.ResetState();
        socket.Open();
        socket.ConnectSocket();
        EXPECT_EQ(socket.ReadReply(), 220) << c.scenario;
        EXPECT_EQ(socket.LastReply(), c.lastReply) << c.scenario;
        socket.Close();
        server.Report();
    }
}

// Each component holds its own load of the sockets library: a second component, made,
// loading and freed, leaves the first one's connection working to its close, and the
// library goes with its last holder.
TEST(TblSocket, ASecondSocketLeavesTheFirstOnesLibraryLoaded) {
    PythonHelper server("smtp_script.py", "normal");
    TConnectingSocket first(nullptr);
    first.SetWinsockLoaded(true);
    first.SetTimeOut(15);
    first.SetServer("127.0.0.1:" + std::to_string(server.Port()));
    first.ResetState();
    first.Open();
    first.ConnectSocket();
    EXPECT_EQ(first.ReadReply(), 220);
    {
        // Setting true twice takes a single load, and setting false gives it back, so the first
        // socket's load stays. The second socket then dies while loaded.
        TblSocket second(nullptr);
        second.SetWinsockLoaded(true);
        second.SetWinsockLoaded(true);
        second.SetWinsockLoaded(false);
        EXPECT_TRUE(first.WinsockLoaded());
        second.SetWinsockLoaded(true);
    }
    EXPECT_TRUE(first.WinsockLoaded());
    first.SendLine("QUIT");
    EXPECT_EQ(first.ReadReply(), 221);
    const win::SOCKET handle = first.Handle();
    first.Close();
    EXPECT_FALSE(first.Connected());
    // A second closesocket on the old handle fails, which shows that Close really closed it.
    EXPECT_EQ(win::closesocket(handle), win::SOCKET_ERROR) << "the socket was left open";
    EXPECT_TRUE(Contains(server.Report(), "C: QUIT"));
    // Releasing the last holder's load leaves the library unloaded.
    first.SetWinsockLoaded(false);
    EXPECT_FALSE(first.WinsockLoaded());
}

// With the library unloaded, Open fails with EWinsockDLLError before any address work.
TEST(TblSocket, UnloadedSocketsRaiseNotLoaded) {
    TblSocket socket(nullptr);
    socket.SetWinsockLoaded(false);
    socket.SetServer("127.0.0.1:25");
    try {
        socket.Open();
        FAIL();
    } catch (const EWinsockDLLError& error) {
        EXPECT_EQ(error.Message(), "Winsock is not loaded");
    }
}

// A read on a socket that has never connected raises ESocketError rather than blocking.
TEST(TblSocket, ReadingBeforeConnectingIsAnError) {
    TblSocket socket(nullptr);
    std::string line;
    try {
        socket.ReadLine(line);
        FAIL();
    } catch (const ESocketError& error) {
        EXPECT_EQ(error.Message(), "You have to connect to the server first");
    }
}

}  // namespace
